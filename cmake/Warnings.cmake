# twinplot_warnings(target): the project's warning set, errors under TWINPLOT_WERROR.
function(twinplot_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                           -Wold-style-cast -Wnon-virtual-dtor)
  if(TWINPLOT_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
