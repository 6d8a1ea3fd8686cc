# Warnings for the project's own targets; third-party headers come in as SYSTEM includes.
# The fuzz build uses clang, whose warnings differ from GCC's: there they are shown, not fatal, so
# that a new clang-only warning cannot stop the fuzz run.
option(ORAVEL_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" ON)
function(oravel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(ORAVEL_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# A library of the project: sources given, public include root is the repository root so that
# headers are included as "engine/iris_detection.h".
function(oravel_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${ORAVEL_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  oravel_warnings(${name})
endfunction()

# A GoogleTest program; LABELS "logic" marks tests that also run under the sanitizers.
function(oravel_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  # Whole: the isolated home is a static object that nothing refers to by name.
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} "$<LINK_LIBRARY:WHOLE_ARCHIVE,oravel_test_support>"
                                        GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE ORAVEL_SOURCE_DIR="${ORAVEL_SOURCE_DIR}"
                                             ORAVEL_BINARY_DIR="${CMAKE_BINARY_DIR}")
  oravel_warnings(${name})
  include(GoogleTest)
  set(properties ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  if(ARG_LABELS)
    list(APPEND properties LABELS "${ARG_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()
