# float-cast-overflow is not part of "undefined": a double cast to an integer it does not fit
# (a date from a damaged file, say) would otherwise pass unseen.
if(TERRAVANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined,float-cast-overflow)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()

# libFuzzer only learns from code compiled with its coverage hooks, so a fuzzing build
# instruments the whole library, not just the fuzz targets.
option(TERRAVANE_FUZZ "Instrument everything for libFuzzer (clang only)" OFF)
if(TERRAVANE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TERRAVANE_FUZZ needs clang")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
