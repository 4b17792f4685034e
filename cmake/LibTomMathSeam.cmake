# Finds LibTomMath (Debian's libtommath-dev) and provides VeltCrypt::LibTomMath,
# with its allocations routed through the library's wiping seam.
#
# LibTomMath allocates its digits with the C allocator and releases them
# without wiping (and regrows them with realloc, which leaves the old copy in
# freed memory). The build therefore makes a copy of its static archive whose
# malloc, calloc, realloc and free are renamed to velt_mp_malloc, ...
# (src/bignum/tommath_memory.cpp), which allocate through the wiping seam,
# and links that copy into the library with its symbols kept local. nm then
# checks that the copy calls none of the four any more.
#
# With the seam on (the default) configuring fails when the copy cannot be
# made or checked. -DVELT_LIBTOMMATH_SEAM=OFF links the shared LibTomMath as it
# is, with its own unwiped allocator.
option(VELT_LIBTOMMATH_SEAM "Route LibTomMath's allocations through the wiping seam" ON)

if(NOT TARGET VeltCrypt::LibTomMath)
  find_path(LIBTOMMATH_INCLUDE_DIR tommath.h)
  find_library(LIBTOMMATH_LIBRARY NAMES tommath libtommath)
  if(NOT LIBTOMMATH_INCLUDE_DIR OR NOT LIBTOMMATH_LIBRARY)
    message(FATAL_ERROR "LibTomMath not found: install libtommath-dev")
  endif()

  set(VELT_TOMMATH_SEAMED OFF)
  if(VELT_LIBTOMMATH_SEAM)
    set(seam_off "or configure with -DVELT_LIBTOMMATH_SEAM=OFF to link LibTomMath's own, unwiped allocator")
    find_library(LIBTOMMATH_STATIC_LIBRARY NAMES libtommath.a)
    if(NOT LIBTOMMATH_STATIC_LIBRARY)
      message(FATAL_ERROR "LibTomMath's static archive (libtommath.a) not found: "
                          "install libtommath-dev, set LIBTOMMATH_STATIC_LIBRARY, ${seam_off}")
    endif()
    if(EMSCRIPTEN)
      # WebAssembly objects cannot have symbols renamed after the fact: the
      # archive (scripts/wasm.sh) is compiled with LibTomMath's MP_MALLOC,
      # MP_CALLOC, MP_REALLOC and MP_FREE set to the four functions below,
      # and only checked here.
      set(VELT_OBJCOPY emscripten-not-needed)
      find_program(VELT_NM NAMES llvm-nm llvm-nm-14 emnm)
    elseif(CMAKE_CROSSCOMPILING AND CMAKE_OBJCOPY)
      # The target's own tools (the cross-built archive is not ELF).
      set(VELT_OBJCOPY ${CMAKE_OBJCOPY})
    else()
      find_program(VELT_OBJCOPY NAMES objcopy llvm-objcopy llvm-objcopy-14)
    endif()
    if(EMSCRIPTEN)
      # found above
    elseif(CMAKE_CROSSCOMPILING AND CMAKE_NM)
      set(VELT_NM ${CMAKE_NM})
    else()
      find_program(VELT_NM NAMES nm llvm-nm llvm-nm-14)
    endif()
    if(NOT VELT_OBJCOPY OR NOT VELT_NM)
      message(FATAL_ERROR "objcopy and nm are needed to route LibTomMath's allocations through "
                          "the wiping seam: install binutils, ${seam_off}")
    endif()

    # Targets whose C symbols carry a leading underscore (32-bit Windows) name
    # the allocator _malloc and our functions _velt_mp_malloc.
    execute_process(COMMAND ${VELT_NM} -u ${LIBTOMMATH_STATIC_LIBRARY}
                    OUTPUT_VARIABLE original ERROR_QUIET)
    set(p "")
    if(original MATCHES "(^|[ \t\n])_malloc(\n|$)" AND NOT original MATCHES "(^|[ \t\n])malloc(\n|$)")
      set(p "_")
    endif()
    set(seamed ${CMAKE_BINARY_DIR}/libtommath_seam.a)
    if(EMSCRIPTEN)
      configure_file(${LIBTOMMATH_STATIC_LIBRARY} ${seamed} COPYONLY)
      set(objcopy_result 0)
    else()
      execute_process(
        COMMAND ${VELT_OBJCOPY} --redefine-sym ${p}malloc=${p}velt_mp_malloc
                --redefine-sym ${p}calloc=${p}velt_mp_calloc
                --redefine-sym ${p}realloc=${p}velt_mp_realloc
                --redefine-sym ${p}free=${p}velt_mp_free ${LIBTOMMATH_STATIC_LIBRARY} ${seamed}
        RESULT_VARIABLE objcopy_result ERROR_VARIABLE objcopy_error)
    endif()
    if(NOT objcopy_result EQUAL 0)
      message(FATAL_ERROR "objcopy could not rename the allocator of ${LIBTOMMATH_STATIC_LIBRARY}: "
                          "${objcopy_error} ${seam_off}")
    endif()
    # The renamed copy must call none of the C allocator's four functions.
    execute_process(COMMAND ${VELT_NM} -u ${seamed}
                    RESULT_VARIABLE nm_result OUTPUT_VARIABLE undefined ERROR_VARIABLE nm_error)
    if(NOT nm_result EQUAL 0)
      message(FATAL_ERROR "nm could not read ${seamed}: ${nm_error}")
    endif()
    string(REGEX MATCHALL "(^|[ \t\n])_?(malloc|calloc|realloc|free)(\n|$)" unwiped "${undefined}")
    if(unwiped)
      string(REGEX REPLACE "[ \t\n]+" "" unwiped "${unwiped}")
      list(REMOVE_DUPLICATES unwiped)
      message(FATAL_ERROR "${seamed} still calls ${unwiped}: its allocations would bypass the "
                          "wiping seam")
    endif()
    string(FIND "${undefined}" "velt_mp_malloc" renamed)
    if(renamed EQUAL -1)
      message(FATAL_ERROR "${seamed} does not call velt_mp_malloc: the renaming did not take")
    endif()

    set(VELT_TOMMATH_SEAMED ON)
    set(VELT_TOMMATH_SYMBOL_PREFIX "${p}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${LIBTOMMATH_STATIC_LIBRARY})
    add_library(VeltCrypt::LibTomMath STATIC IMPORTED)
    set_target_properties(VeltCrypt::LibTomMath PROPERTIES
      IMPORTED_LOCATION "${seamed}"
      INTERFACE_INCLUDE_DIRECTORIES "${LIBTOMMATH_INCLUDE_DIR}")
  else()
    add_library(VeltCrypt::LibTomMath UNKNOWN IMPORTED)
    set_target_properties(VeltCrypt::LibTomMath PROPERTIES
      IMPORTED_LOCATION "${LIBTOMMATH_LIBRARY}"
      INTERFACE_INCLUDE_DIRECTORIES "${LIBTOMMATH_INCLUDE_DIR}")
  endif()
  message(STATUS "LibTomMath allocations through the wiping seam: ${VELT_TOMMATH_SEAMED}")
endif()
