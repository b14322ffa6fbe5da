# Sanitizer flags for the libFuzzer build. Included before any target exists, so the layer
# libraries the fuzz targets link are instrumented as well; the targets add the fuzzer's own
# main (fuzz/CMakeLists.txt).
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "KORROWIN_BUILD_FUZZ needs clang (libFuzzer is part of clang), "
                      "for example -DCMAKE_CXX_COMPILER=clang++-14")
endif()

# Undefined behaviour stops the run like a crash, so the fuzzer keeps the input that caused it.
# The "function" check is left out: clang 14 cannot emit it for coroutines ("Cannot represent a
# difference across sections"), and it only concerns calls through mistyped function pointers.
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function
                    -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)
