cmake_policy(SET CMP0057 NEW)
# Reads the export and import tables of Velt_Crypt.dll (objdump -p) and fails
# unless
# - the DLL exports exactly the thirteen functions of the interface, each
#   once, under its plain name (no decoration such as _Name@12), and the
#   public header declares exactly those;
# - the DLL imports from system DLLs only (no MinGW runtime DLL, no
#   LibTomMath DLL), so that a host needs nothing beside it.
# Arguments: -DLIBRARY=path/Velt_Crypt.dll -DOBJDUMP=objdump -DHEADER=velt_crypt.h
set(INTERFACE_NAMES AESEncrypt AESDecrypt DESEncrypt DESDecrypt BlowFishEncrypt BlowFishDecrypt
                    Base64Encode Base64Decode MD5Encrypt SHAEncrypt RSAMakeKey RSAEncrypt RSADecrypt)
set(SYSTEM_DLLS kernel32.dll msvcrt.dll bcrypt.dll advapi32.dll ucrtbase.dll)

file(STRINGS ${HEADER} DECLARATIONS REGEX "^VELT_CRYPT_API CryptStatus [A-Za-z0-9_]+\\(")
set(DECLARED "")
foreach(LINE IN LISTS DECLARATIONS)
  string(REGEX REPLACE "^VELT_CRYPT_API CryptStatus ([A-Za-z0-9_]+)\\(.*" "\\1" NAME "${LINE}")
  if(NOT NAME IN_LIST INTERFACE_NAMES)
    message(FATAL_ERROR "the header declares ${NAME}, which is not a function of the interface")
  endif()
  list(APPEND DECLARED ${NAME})
endforeach()
foreach(NAME IN LISTS INTERFACE_NAMES)
  if(NOT NAME IN_LIST DECLARED)
    message(FATAL_ERROR "the header does not declare ${NAME}")
  endif()
endforeach()

execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE DUMP RESULT_VARIABLE RC)
if(NOT RC EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" LINES "${DUMP}")

set(EXPORTED "")
set(IMPORTED "")
set(IN_NAME_TABLE FALSE)
foreach(LINE IN LISTS LINES)
  if(LINE MATCHES "^\\[Ordinal/Name Pointer\\] Table")
    set(IN_NAME_TABLE TRUE)
  elseif(IN_NAME_TABLE AND LINE MATCHES "^[ \t]*\\[ *[0-9]+\\] (.+)$")
    list(APPEND EXPORTED "${CMAKE_MATCH_1}")
  elseif(IN_NAME_TABLE)
    set(IN_NAME_TABLE FALSE)
  endif()
  if(LINE MATCHES "DLL Name: (.+)$")
    string(STRIP "${CMAKE_MATCH_1}" DLL)
    list(APPEND IMPORTED "${DLL}")
  endif()
endforeach()

foreach(NAME IN LISTS EXPORTED)
  if(NOT NAME IN_LIST DECLARED)
    message(FATAL_ERROR "unexpected exported name: '${NAME}'")
  endif()
endforeach()
set(UNIQUE ${EXPORTED})
list(REMOVE_DUPLICATES UNIQUE)
if(NOT UNIQUE STREQUAL EXPORTED)
  message(FATAL_ERROR "a name is exported twice: ${EXPORTED}")
endif()
foreach(NAME IN LISTS DECLARED)
  if(NOT NAME IN_LIST EXPORTED)
    message(FATAL_ERROR "${NAME} is declared but not exported under that name")
  endif()
endforeach()

if(NOT IMPORTED)
  message(FATAL_ERROR "no import table found in ${LIBRARY}")
endif()
foreach(DLL IN LISTS IMPORTED)
  string(TOLOWER "${DLL}" LOWER)
  if(NOT LOWER IN_LIST SYSTEM_DLLS)
    message(FATAL_ERROR "the DLL needs ${DLL}, which is not a system DLL")
  endif()
endforeach()

list(LENGTH EXPORTED COUNT)
message(STATUS "exported: ${COUNT}: ${EXPORTED}; imports: ${IMPORTED}")
