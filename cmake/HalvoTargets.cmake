# halvo_warnings(TARGET): the warnings of our own targets; errors with HALVO_WERROR.
function(halvo_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(HALVO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
