# Helpers shared by the folders of the tree.

# 8-bit modules: literals reach the binary in Windows-1252, the ANSI code page of the program's users.
function(qf_ansi_module target)
  target_compile_options(${target} PRIVATE -finput-charset=UTF-8 -fexec-charset=CP1252)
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

# Written once every folder has named its tests (called at the end of the top-level list file).
function(qf_write_wine_prefixes)
  get_property(known GLOBAL PROPERTY QF_WINE_PREFIXES)
  list(JOIN known "\n" text)
  file(WRITE ${CMAKE_BINARY_DIR}/wineprefixes.txt "${text}\n")
endfunction()

# qf_test(<name> [SERIAL] [WIN32] SOURCES ... LIBS ... [LOCALES de_DE en_US ...])
# One GoogleTest program, one ctest entry per locale. The first locale names the plain entry; the
# German locale (decimal comma) is the default, since the program's users are German. Every entry
# runs on 64-bit Windows; WIN32: the program also runs on 32-bit Windows, in the first locale, as
# the entry <name>_win32. Tests learn the kind from TEST_WINDOWS (tests/windows_host.h).
# SERIAL: the program sends real mouse or key input, which goes to whatever window is in front, or
# checks which window holds the focus, which another test's window can take; so nothing else may
# run beside it.
function(qf_test name)
  cmake_parse_arguments(T "SERIAL;WIN32" "" "SOURCES;LIBS;LOCALES" ${ARGN})
  if(NOT T_LOCALES)
    set(T_LOCALES de_DE)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  qf_ansi_module(${name})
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
    set_tests_properties(${tname} PROPERTIES TIMEOUT 900
      ENVIRONMENT "LC_ALL=${loc}.UTF-8;WINEPREFIX=${prefix};TEST_WINDOWS=${arch}")
    if(T_SERIAL)
      set_tests_properties(${tname} PROPERTIES RUN_SERIAL TRUE)
    endif()
  endforeach()
endfunction()

# The tests of a program that match a gtest filter as a ctest entry of their own, taken out of the
# program's first entry: a long seeded run, so that neither entry comes near its time-out on a
# busy machine.
function(qf_test_run run_name program filter)
  qf_wine_prefix(prefix de_DE win64)
  set_tests_properties(${program} PROPERTIES ENVIRONMENT_MODIFICATION "GTEST_FILTER=set:-${filter}")
  add_test(NAME ${run_name} COMMAND ${program} --gtest_filter=${filter})
  set_tests_properties(${run_name} PROPERTIES TIMEOUT 300
    ENVIRONMENT "LC_ALL=de_DE.UTF-8;WINEPREFIX=${prefix};TEST_WINDOWS=win64")
  # A filter that selects no test passes in GoogleTest: the summary of an empty run fails either
  # entry, so that a renamed case cannot leave the run (or the rest) running nothing.
  set_tests_properties(${program} ${run_name} PROPERTIES
    FAIL_REGULAR_EXPRESSION "\\] 0 tests from 0 test suites ran")
endfunction()
