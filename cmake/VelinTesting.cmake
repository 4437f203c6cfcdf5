# GoogleTest built from source for the target; each TEST becomes one ctest entry that runs
# in a scratch folder of its own (see scripts/wine-test.sh).
set(GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(${GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
include(GoogleTest)

set(VELIN_TEST_TIMEOUT 120 CACHE STRING "Seconds one test may run")

# velin_add_gtest(<target> SOURCES ... LIBS ... [DEPENDS targets] [LOCALE <posix locale>] [TIMEOUT s]
#                 [RESOURCE_LOCK name...] [ENVIRONMENT VAR=value...] [FIXTURES_REQUIRED name...]
#                 [UNMANAGED_WINDOWS])
# LOCALE picks Wine's code page: zh_CN.UTF-8 (936) by default, C.UTF-8 for 1252.
# UNMANAGED_WINDOWS: no window manager runs under the tests, and Wine waits two seconds for one
# whenever a window that was active once is hidden; a program that opens and closes hundreds of
# windows has them left to Wine alone (a setting Wine reads when the program starts).
function(velin_add_gtest target)
  cmake_parse_arguments(arg "UNMANAGED_WINDOWS" "LOCALE;TIMEOUT" "SOURCES;LIBS;DEPENDS;RESOURCE_LOCK;ENVIRONMENT;FIXTURES_REQUIRED" ${ARGN})
  # Every test runs with the checking heap (tests/support/LifetimeCheck.cpp).
  add_executable(${target} ${arg_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/LifetimeCheck.cpp)
  target_link_libraries(${target} PRIVATE ${arg_LIBS} velin_base gtest gtest_main)
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT ${VELIN_TEST_TIMEOUT})
  endif()
  gtest_add_tests(TARGET ${target} SOURCES ${arg_SOURCES} TEST_LIST tests)
  set_tests_properties(${tests} PROPERTIES TIMEOUT ${arg_TIMEOUT})
  if(arg_RESOURCE_LOCK)
    set_tests_properties(${tests} PROPERTIES RESOURCE_LOCK "${arg_RESOURCE_LOCK}")
  endif()
  if(arg_DEPENDS)
    add_dependencies(${target} ${arg_DEPENDS})
  endif()
  set(environment ${arg_ENVIRONMENT})
  if(arg_LOCALE)
    list(APPEND environment "VELIN_TEST_LOCALE=${arg_LOCALE}")
  endif()
  if(environment)
    set_tests_properties(${tests} PROPERTIES ENVIRONMENT "${environment}")
  endif()
  if(arg_UNMANAGED_WINDOWS)
    add_test(NAME ${target}.WindowsLeftToWine COMMAND wine reg add
      "HKCU\\Software\\Wine\\AppDefaults\\${target}.exe\\X11 Driver" /v Managed /t REG_SZ /d N /f)
    set_tests_properties(${target}.WindowsLeftToWine PROPERTIES FIXTURES_SETUP ${target}_unmanaged)
    list(APPEND arg_FIXTURES_REQUIRED ${target}_unmanaged)
  endif()
  if(arg_FIXTURES_REQUIRED)
    set_tests_properties(${tests} PROPERTIES FIXTURES_REQUIRED "${arg_FIXTURES_REQUIRED}")
  endif()
endfunction()

# velin_add_dpi_test(<target> <Suite.Case> <dpi>): the case runs once more in a Wine prefix whose
# screen has that DPI (scripts/wine-env.sh copies it from the usual one on first use), as ctest test
# "<Suite.Case>.dpi<dpi>" with label "dpi<dpi>". The case finds the DPI it should see in
# VELIN_TEST_DPI. Only where tests run through Wine: elsewhere the screen has the machine's DPI.
function(velin_add_dpi_test target test dpi)
  if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    return()
  endif()
  add_test(NAME ${test}.dpi${dpi} COMMAND ${target} --gtest_filter=${test})
  set_tests_properties(${test}.dpi${dpi} PROPERTIES TIMEOUT ${VELIN_TEST_TIMEOUT}
    ENVIRONMENT "VELIN_TEST_DPI=${dpi}" LABELS dpi${dpi})
endfunction()
