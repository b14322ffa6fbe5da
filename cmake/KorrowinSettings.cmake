# One interface target carries the compiler settings of every Korrowin target.
add_library(korrowin_settings INTERFACE)
target_compile_features(korrowin_settings INTERFACE cxx_std_20)
if(MSVC)
  # The Windows build (CMakePresets.json); /Zc:__cplusplus so Qt sees the C++20 it is given.
  target_compile_options(korrowin_settings INTERFACE /W4 /permissive- /Zc:__cplusplus /utf-8)
  if(KORROWIN_WARNINGS_AS_ERRORS)
    target_compile_options(korrowin_settings INTERFACE /WX)
  endif()
else()
  # Designated initializers that leave members at their defaults are intended, not a slip.
  target_compile_options(korrowin_settings INTERFACE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
  if(KORROWIN_WARNINGS_AS_ERRORS)
    target_compile_options(korrowin_settings INTERFACE -Werror)
  endif()
endif()
target_compile_definitions(korrowin_settings INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CONTEXTLESS_CONNECT
  KORROWIN_DEFAULT_SERVER_BASE_URL="${KORROWIN_DEFAULT_SERVER_BASE_URL}")
target_include_directories(korrowin_settings INTERFACE ${PROJECT_SOURCE_DIR}/src)
# GCC 12 reports impossible overlaps in std::string concatenation at -O3 (its bug 105651).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(korrowin_settings INTERFACE -Wno-restrict)
endif()
