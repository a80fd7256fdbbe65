# Warnings per target, never through global flags, so dependencies stay untouched.
function(vigilor_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow)
endfunction()
