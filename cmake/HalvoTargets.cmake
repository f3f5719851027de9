# halvo_warnings(TARGET): the warnings of our own targets; errors with HALVO_WERROR.
function(halvo_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(HALVO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# halvo_code_layout(TARGET): with HALVO_CODE_LAYOUT, each function and object of the target in a
# section of its own, so that the launcher's link can drop what nothing uses and put the code its
# start-up runs together (cmake/startup_order.ld).
function(halvo_code_layout target)
  if(HALVO_CODE_LAYOUT)
    target_compile_options(${target} PRIVATE -ffunction-sections -fdata-sections)
  endif()
endfunction()
