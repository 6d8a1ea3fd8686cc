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
