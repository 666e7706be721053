# Helpers shared by the folders of the tree.

# 8-bit modules: literals reach the binary in Windows-1252, the ANSI code page of the program's users.
function(qf_ansi_module target)
  target_compile_options(${target} PRIVATE -finput-charset=UTF-8 -fexec-charset=CP1252)
endfunction()

# The test programs' own sources are compiled with light optimisation: what they test is the
# libraries, compiled as the product is; the tests' long bodies of checks took longer to optimise
# than they ever run.
set(QF_TEST_OPTIMIZE -O1)

# Time limits are nets for hangs, never speed tests. Each test's limit is given here as the seconds it
# may take on a quiet machine, about three times what it takes there, and ctest multiplies every one
# by the speed factor that test.sh measured at its start (QF_TIME_PERCENT, tools/time-factor.sh;
# 100 when unset): a busy or slow machine passes, and a hang still ends within minutes. A test named
# nowhere gets the default. Every limit is given through qf_time_limit or qf_test's TIMEOUT, never
# as a TIMEOUT property of its own, which the scaled list would override (tests/smoke checks it).
set(QF_DEFAULT_TIME_LIMIT 120)

# qf_time_limit(<seconds> <test>...): the tests' time limit on a quiet machine.
function(qf_time_limit seconds)
  set_tests_properties(${ARGN} PROPERTIES TIMEOUT ${seconds})
  foreach(t IN LISTS ARGN)
    set_property(GLOBAL PROPERTY QF_TIME_LIMIT_${t} ${seconds})
  endforeach()
endfunction()

# _qf_in_tree(<folder> <property> <out>): a folder property's values (TESTS, BUILDSYSTEM_TARGETS) in
# the folder and every folder below it.
function(_qf_in_tree dir property out)
  get_property(values DIRECTORY ${dir} PROPERTY ${property})
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _qf_in_tree(${sub} ${property} more)
    list(APPEND values ${more})
  endforeach()
  set(${out} ${values} PARENT_SCOPE)
endfunction()

# Writes <build>/time_limits.cmake, which ctest reads after every test is named (tests/speed): each
# test's limit, multiplied by QF_TIME_PERCENT / 100. ctest reads a folder's list file before the
# folder's own tests, and the folders in their order: tests/speed must be the last folder and hold
# no test, or a test would go without its limit.
function(_qf_write_time_limits)
  get_property(folders DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY SUBDIRECTORIES)
  list(GET folders -1 last)
  get_property(speed_tests DIRECTORY ${CMAKE_SOURCE_DIR}/tests/speed PROPERTY TESTS)
  if(NOT last STREQUAL "${CMAKE_SOURCE_DIR}/tests/speed" OR speed_tests)
    message(FATAL_ERROR "tests/speed must be the last folder and hold no test: ctest reads the tests' "
                        "time limits there, after every test is named")
  endif()
  _qf_in_tree(${CMAKE_SOURCE_DIR} TESTS tests)
  set(names)
  set(seconds)
  foreach(t IN LISTS tests)
    get_property(limit GLOBAL PROPERTY QF_TIME_LIMIT_${t})
    if(NOT limit)
      set(limit ${QF_DEFAULT_TIME_LIMIT})
    endif()
    list(APPEND names ${t})
    list(APPEND seconds ${limit})
  endforeach()
  list(JOIN names " " names)
  list(JOIN seconds " " seconds)
  file(WRITE ${CMAKE_BINARY_DIR}/time_limits.cmake
"# Written by cmake/project.cmake: every test's time limit on a quiet machine, multiplied by the speed
# factor test.sh measured (QF_TIME_PERCENT, in per cent).
set(percent 100)
if(\"\$ENV{QF_TIME_PERCENT}\" MATCHES \"^[1-9][0-9]*$\")
  set(percent \$ENV{QF_TIME_PERCENT})
endif()
set(names ${names})
set(seconds ${seconds})
foreach(name limit IN ZIP_LISTS names seconds)
  math(EXPR limit \"(\${limit} * \${percent} + 99) / 100\")
  set_tests_properties(\${name} PROPERTIES TIMEOUT \${limit})
endforeach()
")
endfunction()

# Wine prefixes the tests name, one line each: folder, locale, Windows kind. tools/wine-session.sh
# prepares every one of them before a test runs.
set_property(GLOBAL PROPERTY QF_WINE_PREFIXES "${CMAKE_BINARY_DIR}/wineprefix de_DE win64")

# The prefix of a locale and a kind of Windows, registered for the session.
#   win64: a 64-bit Windows on which our 32-bit programs run under WOW64, as on today's machines.
#   win32: a 32-bit Windows.
# Wine keeps the user locale's settings in the prefix's registry and rewrites them whenever a
# program starts in another locale, racing with programs that read them; so every locale other
# than German runs in a prefix of its own, and so does each kind of Windows.
function(qf_wine_prefix out loc arch)
  set(dir ${CMAKE_BINARY_DIR}/wineprefix)
  if(NOT loc STREQUAL "de_DE")
    string(APPEND dir "-${loc}")
  endif()
  if(NOT arch STREQUAL "win64")
    string(APPEND dir "-${arch}")
  endif()
  get_property(known GLOBAL PROPERTY QF_WINE_PREFIXES)
  if(NOT "${dir} ${loc} ${arch}" IN_LIST known)
    set_property(GLOBAL APPEND PROPERTY QF_WINE_PREFIXES "${dir} ${loc} ${arch}")
  endif()
  set(${out} ${dir} PARENT_SCOPE)
endfunction()


# A library's sources are compiled a batch at a time, each batch as one source: the Windows and
# standard headers they all include are read, and the templates they share made, once a batch
# instead of once a file. Sources in a batch share one translation unit, so names private to a file
# must not clash with another file's of the same library.
function(_qf_batch_libraries)
  _qf_in_tree(${CMAKE_SOURCE_DIR} BUILDSYSTEM_TARGETS targets)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(NOT type STREQUAL "STATIC_LIBRARY")
      continue()
    endif()
    get_target_property(sources ${t} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH sources count)
    if(count GREATER 2)
      set_target_properties(${t} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
    endif()
  endforeach()
endfunction()

# Called at the end of the top-level list file, once every folder has made its targets and named
# its tests. Writes the Wine prefixes the tests name and the tests' time limits; each prefix also
# gets a ctest entry
# (caption_buttons, caption_buttons-en_US, ...) that asks whether its windows draw their caption
# buttons with the symbol font (tools/wine-session.sh puts it into every prefix it prepares).
function(qf_finish_targets)
  _qf_batch_libraries()
  get_property(known GLOBAL PROPERTY QF_WINE_PREFIXES)
  list(JOIN known "\n" text)
  file(WRITE ${CMAKE_BINARY_DIR}/wineprefixes.txt "${text}\n")
  foreach(line IN LISTS known)
    string(REPLACE " " ";" parts "${line}")
    list(GET parts 0 dir)
    list(GET parts 1 loc)
    list(GET parts 2 arch)
    get_filename_component(name ${dir} NAME)
    string(REPLACE "wineprefix" "caption_buttons" tname ${name})
    add_test(NAME ${tname} COMMAND window_check --caption-buttons)
    set_tests_properties(${tname} PROPERTIES
      ENVIRONMENT "LC_ALL=${loc}.UTF-8;WINEPREFIX=${dir};TEST_WINDOWS=${arch}")
  endforeach()
  _qf_write_time_limits()
endfunction()

# qf_test(<name> [SERIAL] [WIN32] SOURCES ... LIBS ... [LOCALES de_DE en_US ...])
# One GoogleTest program, one ctest entry per locale. The first locale names the plain entry; the
# German locale (decimal comma) is the default, since the program's users are German. Every entry
# runs on 64-bit Windows; WIN32: the program also runs on 32-bit Windows, in the first locale, as
# the entry <name>_win32. Tests learn the kind from TEST_WINDOWS (tests/windows_host.h).
# SERIAL: the program sends real mouse or key input, which goes to whatever window is in front, or
# checks which window holds the focus, which another test's window can take; so nothing else may
# run beside it.
# TIMEOUT: seconds the program may take on a quiet machine, about three times what it takes there
# (the default, QF_DEFAULT_TIME_LIMIT, covers programs of up to 40 seconds; see qf_time_limit).
function(qf_test name)
  cmake_parse_arguments(T "SERIAL;WIN32" "TIMEOUT" "SOURCES;LIBS;LOCALES" ${ARGN})
  if(NOT T_LOCALES)
    set(T_LOCALES de_DE)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest testmain)
  qf_ansi_module(${name})
  target_compile_options(${name} PRIVATE ${QF_TEST_OPTIMIZE})
  list(GET T_LOCALES 0 first)
  set(entries)
  foreach(loc IN LISTS T_LOCALES)
    if(loc STREQUAL first)
      list(APPEND entries "${name}|${loc}|win64")
    else()
      list(APPEND entries "${name}_${loc}|${loc}|win64")
    endif()
  endforeach()
  if(T_WIN32)
    list(APPEND entries "${name}_win32|${first}|win32")
  endif()
  foreach(entry IN LISTS entries)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 tname)
    list(GET parts 1 loc)
    list(GET parts 2 arch)
    qf_wine_prefix(prefix ${loc} ${arch})
    add_test(NAME ${tname} COMMAND ${name})
    set_tests_properties(${tname} PROPERTIES
      ENVIRONMENT "LC_ALL=${loc}.UTF-8;WINEPREFIX=${prefix};TEST_WINDOWS=${arch}")
    if(T_TIMEOUT)
      qf_time_limit(${T_TIMEOUT} ${tname})
    endif()
    if(T_SERIAL)
      set_tests_properties(${tname} PROPERTIES RUN_SERIAL TRUE)
    endif()
  endforeach()
endfunction()

# Files signed for the update tests by a publisher of the tests' own (tools/sign_for_tests.sh): one
# folder of certificates for the whole build, so that every program the tests sign as "eigen" has
# the same publisher as every other.
# qf_sign_for_tests(<signed file> <eigen|fremd> <file> [DEPENDS ...]): the signed copy as a build output.
function(qf_sign_for_tests output publisher input)
  add_custom_command(OUTPUT ${output}
    COMMAND ${PROJECT_SOURCE_DIR}/tools/sign_for_tests.sh ${PROJECT_BINARY_DIR}/testsignatur ${publisher} ${input} ${output}
    DEPENDS ${input} ${ARGN} ${PROJECT_SOURCE_DIR}/tools/sign_for_tests.sh)
endfunction()
# qf_sign_test_program(<target>): the program itself signed as "eigen" after each link, so that what
# it takes for its own publisher is the tests' publisher.
function(qf_sign_test_program target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${PROJECT_SOURCE_DIR}/tools/sign_for_tests.sh ${PROJECT_BINARY_DIR}/testsignatur eigen
      $<TARGET_FILE:${target}> $<TARGET_FILE:${target}>)
endfunction()
