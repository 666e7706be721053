# Helpers shared by the folders of the tree.

# 8-bit modules: literals reach the binary in Windows-1252, the ANSI code page of the program's users.
function(qf_ansi_module target)
  target_compile_options(${target} PRIVATE -finput-charset=UTF-8 -fexec-charset=CP1252)
endfunction()

# qf_test(<name> [SERIAL] SOURCES ... LIBS ... [LOCALES de_DE en_US ...])
# One GoogleTest program, one ctest entry per locale. The first locale names the plain entry; the
# German locale (decimal comma) is the default, since the program's users are German. SERIAL: the
# program sends real mouse or key input, which goes to whatever window is in front, so nothing
# else may run beside it.
function(qf_test name)
  cmake_parse_arguments(T "SERIAL" "" "SOURCES;LIBS;LOCALES" ${ARGN})
  if(NOT T_LOCALES)
    set(T_LOCALES de_DE)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  qf_ansi_module(${name})
  list(GET T_LOCALES 0 first)
  foreach(loc IN LISTS T_LOCALES)
    if(loc STREQUAL first)
      set(tname ${name})
    else()
      set(tname ${name}_${loc})
    endif()
    add_test(NAME ${tname} COMMAND ${name})
    # Wine keeps the user locale's settings in the prefix's registry and rewrites them whenever a
    # program starts in another locale, racing with programs that read them; so every locale other
    # than German runs in a prefix of its own (prepared by tools/wine-session.sh).
    if(loc STREQUAL "de_DE")
      set_tests_properties(${tname} PROPERTIES ENVIRONMENT "LC_ALL=de_DE.UTF-8" TIMEOUT 300)
    else()
      set_tests_properties(${tname} PROPERTIES TIMEOUT 300
        ENVIRONMENT "LC_ALL=${loc}.UTF-8;WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix-${loc}")
    endif()
    if(T_SERIAL)
      set_tests_properties(${tname} PROPERTIES RUN_SERIAL TRUE)
    endif()
  endforeach()
endfunction()
