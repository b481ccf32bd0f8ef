# GoogleTest is built from the Debian sources in every configuration, so the
# native and the Windows build run the same framework.
if(NOT LEXSTORE_TESTS)
  return()
endif()

enable_testing()
set(GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(${GOOGLETEST_SOURCE_DIR} googletest EXCLUDE_FROM_ALL SYSTEM)

if(CMAKE_CROSSCOMPILING AND WIN32)
  # Windows tests run under Wine in a private prefix inside the build tree.
  # One wineserver is kept alive for the whole run by the wine fixture below.
  set(WINE_RUNNER ${CMAKE_SOURCE_DIR}/scripts/wine-run.sh)
  set(WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(WINE_ARCH win64)
  else()
    set(WINE_ARCH win32)
  endif()
  set(CMAKE_CROSSCOMPILING_EMULATOR ${WINE_RUNNER} ${WINE_PREFIX} ${WINE_ARCH})
  add_test(NAME wine_start COMMAND ${WINE_RUNNER} ${WINE_PREFIX} ${WINE_ARCH} --start)
  add_test(NAME wine_stop COMMAND ${WINE_RUNNER} ${WINE_PREFIX} ${WINE_ARCH} --stop)
  set_tests_properties(wine_start PROPERTIES FIXTURES_SETUP wine)
  set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP wine)
endif()

# Registers one test executable as a single ctest test: under Wine every
# process start costs seconds, so the executable runs all its cases at once.
function(lexstore_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest_main GTest::gmock)
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  if(CMAKE_CROSSCOMPILING AND WIN32)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine)
  endif()
endfunction()
