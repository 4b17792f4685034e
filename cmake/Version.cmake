# The version is the public header's, so that the two cannot drift apart:
# VELT_VERSION_STRING and its parts, read before project().
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../include/velt_crypt.h VELT_VERSION_LINES
     REGEX "^#define VELT_CRYPT_VERSION_")
foreach(part MAJOR MINOR PATCH STRING)
  string(REGEX REPLACE ".*VELT_CRYPT_VERSION_${part} \"?([0-9.]+).*" "\\1" VELT_VERSION_${part}
         "${VELT_VERSION_LINES}")
endforeach()
if(NOT VELT_VERSION_STRING STREQUAL "${VELT_VERSION_MAJOR}.${VELT_VERSION_MINOR}.${VELT_VERSION_PATCH}")
  message(FATAL_ERROR "velt_crypt.h: VELT_CRYPT_VERSION_STRING does not match its numbers")
endif()
