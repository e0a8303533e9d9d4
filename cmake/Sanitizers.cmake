# Applies to everything built below the top level, so the tests and the
# library they exercise are instrumented alike.
if(TWINPLOT_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
