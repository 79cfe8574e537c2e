# Warnings as errors only where the project's own test command and CI ask for them: a user's or a
# packager's compiler, flags or library headers may warn where ours did not, and a warning is no
# reason for their build to fail.
option(TOCKWELL_WERROR "Treat compiler warnings as errors (on in scripts/test.sh and CI)" OFF)

# For the project's own targets only; third-party code builds as it comes.
function(tockwell_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(TOCKWELL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
