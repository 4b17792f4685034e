# Finds LibTomMath (Debian's libtommath-dev) and provides VeltCrypt::LibTomMath.
#
# LibTomMath allocates its digits with the C allocator and releases them
# without wiping (and regrows them with realloc, which leaves the old copy in
# freed memory). Where the static archive and objcopy are at hand, the build
# therefore makes a copy of the archive whose malloc, calloc, realloc and free
# are renamed to velt_mp_malloc, ... (src/support/tommath_memory.cpp), which
# allocate through the library's wiping seam, and links that copy into the
# library with its symbols kept local. Otherwise the shared LibTomMath is used
# as it is.
option(VELT_LIBTOMMATH_SEAM "Route LibTomMath's allocations through the wiping seam" ON)

if(NOT TARGET VeltCrypt::LibTomMath)
  find_path(LIBTOMMATH_INCLUDE_DIR tommath.h)
  find_library(LIBTOMMATH_LIBRARY NAMES tommath libtommath)
  if(NOT LIBTOMMATH_INCLUDE_DIR OR NOT LIBTOMMATH_LIBRARY)
    message(FATAL_ERROR "LibTomMath not found: install libtommath-dev")
  endif()
  find_library(LIBTOMMATH_STATIC_LIBRARY NAMES libtommath.a)
  if(CMAKE_CROSSCOMPILING AND CMAKE_OBJCOPY)
    # The target's own objcopy (the cross-built archive is not ELF).
    set(VELT_OBJCOPY ${CMAKE_OBJCOPY})
  else()
    find_program(VELT_OBJCOPY NAMES objcopy llvm-objcopy llvm-objcopy-14)
  endif()

  set(VELT_TOMMATH_SEAMED OFF)
  if(VELT_LIBTOMMATH_SEAM AND LIBTOMMATH_STATIC_LIBRARY AND VELT_OBJCOPY)
    set(seamed ${CMAKE_BINARY_DIR}/libtommath_seam.a)
    execute_process(
      COMMAND ${VELT_OBJCOPY} --redefine-sym malloc=velt_mp_malloc
              --redefine-sym calloc=velt_mp_calloc --redefine-sym realloc=velt_mp_realloc
              --redefine-sym free=velt_mp_free ${LIBTOMMATH_STATIC_LIBRARY} ${seamed}
      RESULT_VARIABLE objcopy_result)
    if(objcopy_result EQUAL 0)
      set(VELT_TOMMATH_SEAMED ON)
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${LIBTOMMATH_STATIC_LIBRARY})
      add_library(VeltCrypt::LibTomMath STATIC IMPORTED)
      set_target_properties(VeltCrypt::LibTomMath PROPERTIES
        IMPORTED_LOCATION "${seamed}"
        INTERFACE_INCLUDE_DIRECTORIES "${LIBTOMMATH_INCLUDE_DIR}")
    else()
      message(WARNING "objcopy failed on ${LIBTOMMATH_STATIC_LIBRARY}: LibTomMath's own allocator is used")
    endif()
  endif()

  if(NOT VELT_TOMMATH_SEAMED)
    add_library(VeltCrypt::LibTomMath UNKNOWN IMPORTED)
    set_target_properties(VeltCrypt::LibTomMath PROPERTIES
      IMPORTED_LOCATION "${LIBTOMMATH_LIBRARY}"
      INTERFACE_INCLUDE_DIRECTORIES "${LIBTOMMATH_INCLUDE_DIR}")
  endif()
  message(STATUS "LibTomMath allocations through the wiping seam: ${VELT_TOMMATH_SEAMED}")
endif()
