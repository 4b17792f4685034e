# Finds LibTomMath (Debian's libtommath-dev) and provides VeltCrypt::LibTomMath.
if(NOT TARGET VeltCrypt::LibTomMath)
  find_path(LIBTOMMATH_INCLUDE_DIR tommath.h)
  find_library(LIBTOMMATH_LIBRARY NAMES tommath libtommath)
  if(NOT LIBTOMMATH_INCLUDE_DIR OR NOT LIBTOMMATH_LIBRARY)
    message(FATAL_ERROR "LibTomMath not found: install libtommath-dev")
  endif()
  add_library(VeltCrypt::LibTomMath UNKNOWN IMPORTED)
  set_target_properties(VeltCrypt::LibTomMath PROPERTIES
    IMPORTED_LOCATION "${LIBTOMMATH_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${LIBTOMMATH_INCLUDE_DIR}")
endif()
