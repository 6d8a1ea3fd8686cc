# Faster builds where the machine has the tools, the same build where it has not: ccache in front of
# the compilers and mold as the linker, each used only when found (scripts/setup installs both when
# it runs as root). A launcher or linker chosen on the command line is left as it is.
option(ORAVEL_USE_CCACHE "Compile through ccache when it is installed" ON)
option(ORAVEL_USE_MOLD "Link with mold when it is installed" ON)

if(ORAVEL_USE_CCACHE)
  find_program(ORAVEL_CCACHE ccache)
  if(ORAVEL_CCACHE)
    foreach(lang C CXX)
      if(NOT CMAKE_${lang}_COMPILER_LAUNCHER)
        set(CMAKE_${lang}_COMPILER_LAUNCHER ${ORAVEL_CCACHE})
      endif()
    endforeach()
  endif()
endif()

if(ORAVEL_USE_MOLD AND NOT "${CMAKE_EXE_LINKER_FLAGS} ${CMAKE_SHARED_LINKER_FLAGS}" MATCHES "-fuse-ld=")
  find_program(ORAVEL_MOLD mold)
  if(ORAVEL_MOLD)
    include(CheckLinkerFlag)
    check_linker_flag(CXX -fuse-ld=mold ORAVEL_LINKS_WITH_MOLD)
    if(ORAVEL_LINKS_WITH_MOLD)
      add_link_options(-fuse-ld=mold)
    endif()
  endif()
endif()

# Debug information is most of a build tree's size: it is compressed where the toolchain can, and
# the test programs keep line tables only (see OravelTest.cmake), enough for a backtrace's files
# and lines.
include(CheckCXXCompilerFlag)
check_cxx_compiler_flag(-gz ORAVEL_COMPRESSES_DEBUG_INFO)
if(ORAVEL_COMPRESSES_DEBUG_INFO)
  add_compile_options(-gz)
  add_link_options(-gz)
endif()
