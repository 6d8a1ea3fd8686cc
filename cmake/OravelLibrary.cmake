# A library of the project: sources given, public include root is the repository root so that
# headers are included as "engine/iris_detection.h".
#
# ORAVEL_SHARED_LIBS builds them as shared libraries (the test and sanitizer presets): each test
# program then links a few small objects instead of a copy of every library it uses, which is most
# of the link time and of the build tree's size. Elsewhere they stay static, so the program is one
# file. Build trees find the libraries through the RPATH CMake writes into each binary.
option(ORAVEL_SHARED_LIBS "Build the program's libraries as shared libraries" OFF)

# ORAVEL_UNITY_BUILD (the presets set it) compiles a library's sources a few at a time as one file:
# the Qt, standard and JSON headers they share are parsed and instantiated once a batch instead of
# once a file, which is about half of a library's compile time. Only the libraries: a test program
# is one file already, and each of oravel-inspect's files registers itself under a file-local name.
# A source whose file-local names clash with another's in its library is compiled on its own
# (SKIP_UNITY_BUILD_INCLUSION, set beside the library).
option(ORAVEL_UNITY_BUILD "Compile each library's sources in batches (unity build)" OFF)
set(ORAVEL_UNITY_BATCH_SIZE 4 CACHE STRING "Sources in one batch of a unity build")
function(oravel_unity_build target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ${ORAVEL_UNITY_BUILD}
                                             UNITY_BUILD_BATCH_SIZE ${ORAVEL_UNITY_BATCH_SIZE})
endfunction()

function(oravel_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  if(ORAVEL_SHARED_LIBS)
    add_library(${name} SHARED ${ARG_SOURCES})
  else()
    add_library(${name} STATIC ${ARG_SOURCES})
  endif()
  target_include_directories(${name} PUBLIC ${ORAVEL_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  oravel_warnings(${name})
  oravel_unity_build(${name})
endfunction()
