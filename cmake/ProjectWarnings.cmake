# Warnings every target of ours is built with; -Werror only when asked, so a
# newer compiler on a user's machine never breaks the build.
option(TERVALO_WERROR "Treat warnings as errors" OFF)

function(tervalo_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(TERVALO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
