# A library of the project: sources given, public include root is the repository root so that
# headers are included as "engine/iris_detection.h".
#
# ORAVEL_SHARED_LIBS builds them as shared libraries (the test and sanitizer presets): each test
# program then links a few small objects instead of a copy of every library it uses, which is most
# of the link time and of the build tree's size. Elsewhere they stay static, so the program is one
# file. Build trees find the libraries through the RPATH CMake writes into each binary.
option(ORAVEL_SHARED_LIBS "Build the program's libraries as shared libraries" OFF)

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
endfunction()
