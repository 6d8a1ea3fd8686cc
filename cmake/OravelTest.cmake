# A GoogleTest program; LABELS "logic" marks tests that also run under the sanitizers.
#
# Each test case is a ctest test of its own, so that a long program's cases run side by side. Under
# the sanitizers each program is one ctest test instead: scripts/test runs it with its cases shuffled
# and repeated (GTEST_SHUFFLE, GTEST_REPEAT, GTEST_RANDOM_SEED), so that what one case leaves behind
# in the process meets every other case.
#
# COST, for the longest programs under the sanitizers: about the seconds the program takes there
# (three times over). A fresh tree has no timings of earlier runs, and ctest then starts tests in the
# order they were declared; the longest came last and ran on alone. With a cost they start first.
function(oravel_test name)
  cmake_parse_arguments(ARG "" "COST" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  # Whole: the isolated home is a static object that nothing refers to by name.
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} "$<LINK_LIBRARY:WHOLE_ARCHIVE,oravel_test_support>"
                                        GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE ORAVEL_SOURCE_DIR="${ORAVEL_SOURCE_DIR}"
                                             ORAVEL_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # Line tables only: a backtrace still names files and lines, at a third of the size. The test's own
  # code is optimised for debugging (-Og): most of a test file's compile time at -O2 goes to
  # optimising what gtest's macros expand to, which need not be fast; the libraries under test keep
  # the build type's -O2.
  target_compile_options(${name} PRIVATE $<$<CONFIG:RelWithDebInfo>:-g1 -Og>)
  oravel_warnings(${name})
  include(GoogleTest)
  set(properties ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  if(ARG_LABELS)
    list(APPEND properties LABELS "${ARG_LABELS}")
  endif()
  if(ORAVEL_SANITIZE)
    if(ARG_COST)
      list(APPEND properties COST ${ARG_COST})
    endif()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ${properties})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
  endif()
endfunction()
