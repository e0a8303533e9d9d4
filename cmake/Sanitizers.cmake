# Applies to everything built below the top level, so the tests and the
# library they exercise are instrumented alike.
if(TWINPLOT_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # Where they check the tests, everything is built at -O1 with line tables
  # alone: the sanitizers find the same faults there (it is the level they
  # are made for), their reports still name each frame's function and line,
  # and the build takes half the time. These come after the build type's
  # flags and so win. The fuzz targets keep those: their speed is their
  # coverage.
  if(TWINPLOT_BUILD_TESTS)
    add_compile_options(-O1 -g1)
  endif()
endif()
