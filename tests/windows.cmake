# The test suite of the Windows build: cross-compiled with MinGW-w64 and run
# under Wine (the toolchain file prefixes every test program with
# scripts/wine-run.sh). There is no OpenSSL for this target, so the suite is
# every test file but those declared below as needing it: the tests through
# Velt_Crypt.dll (*_api_test.cpp, the known answers among them) and the tests
# of internal routines against the static core. The allocation
# tests stay on Linux: the test allocator replaces malloc in its own program,
# which on Windows does not reach the C runtime that the DLL calls.

set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
include(${PROJECT_SOURCE_DIR}/cmake/CrossTesting.cmake)

set(VELT_TEST_WARNINGS -Wall -Wextra -Wpedantic -Wshadow)
if(VELT_WARNINGS_AS_ERRORS)
  list(APPEND VELT_TEST_WARNINGS -Werror)
endif()

# The test files that need OpenSSL (or POSIX-only interfaces), declared
# here, relative to tests/: the Windows build leaves them out and builds every
# other *_test.cpp. A new test file that uses OpenSSL goes on this list (the
# Windows build fails to compile it otherwise); keep the list sorted.
set(VELT_LINUX_ONLY_TESTS
    cipher/aes_api_test.cpp
    cipher/aes_bitsliced_test.cpp
    cipher/aes_test.cpp
    cipher/blowfish_api_test.cpp
    cipher/blowfish_test.cpp
    cipher/des_test.cpp
    digest/md5_api_test.cpp
    digest/sha256_test.cpp
    digest/sha512_api_test.cpp
    encoding/base64_api_test.cpp
    random/random_bytes_test.cpp
    rsa/miller_rabin_primes_test.cpp
    rsa/miller_rabin_test.cpp
    rsa/oaep_test.cpp
    rsa/prime_test.cpp
    rsa/rsa_api_test.cpp
    rsa/rsa_key_test.cpp
    rsa/rsa_text_batches_test.cpp)
list(TRANSFORM VELT_LINUX_ONLY_TESTS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
foreach(file IN LISTS VELT_LINUX_ONLY_TESTS)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "tests/windows.cmake lists ${file}, which does not exist")
  endif()
endforeach()

file(GLOB_RECURSE VELT_ALL_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
list(FILTER VELT_ALL_TESTS EXCLUDE REGEX "_alloc_test\\.cpp$")
list(REMOVE_ITEM VELT_ALL_TESTS ${VELT_LINUX_ONLY_TESTS})
set(VELT_API_TESTS ${VELT_ALL_TESTS})
list(FILTER VELT_API_TESTS INCLUDE REGEX "_api_test\\.cpp$")
set(VELT_CORE_TESTS ${VELT_ALL_TESTS})
list(FILTER VELT_CORE_TESTS EXCLUDE REGEX "_api_test\\.cpp$")

# The helpers that the tests share (alloc_hook.cpp belongs to the allocation
# tests, which stay on Linux).
file(GLOB VELT_TEST_SUPPORT CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/helpers/*.cpp)
list(FILTER VELT_TEST_SUPPORT EXCLUDE REGEX "alloc_hook\\.cpp$")

set(VELT_WINEPREFIX ${PROJECT_BINARY_DIR}/wine CACHE PATH "Wine prefix for the test runs")
set(VELT_TEST_TIMEOUT 600)

# One CTest test per program: each Wine start costs time, so every program
# runs its whole suite in one go. `expect` is a line the program prints only
# when it ran to the end (Wine exits 0 for a program that did not start).
function(velt_windows_test name expect)
  add_test(NAME ${name} COMMAND ${ARGN})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${VELT_TEST_TIMEOUT} ENVIRONMENT
                       "WINEPREFIX=${VELT_WINEPREFIX};VELT_WINE_EXPECT=${expect}")
endfunction()

function(velt_windows_gtest target)
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}
                                               ${PROJECT_SOURCE_DIR}/include)
  target_compile_options(${target} PRIVATE ${VELT_TEST_WARNINGS})
  if(VELT_TEST_SUPPORT)
    target_sources(${target} PRIVATE ${VELT_TEST_SUPPORT})
  endif()
  velt_windows_test(${target} "^\\[  PASSED  \\] [0-9]+ test" ${target} --gtest_color=no)
endfunction()

if(VELT_API_TESTS)
  add_executable(velt_api_tests ${VELT_API_TESTS})
  target_link_libraries(velt_api_tests PRIVATE Velt_Crypt GTest::gtest_main)
  velt_windows_gtest(velt_api_tests)
endif()

# The path tests' vectors, built in (tests/data/).
include(${CMAKE_CURRENT_SOURCE_DIR}/data/TestData.cmake)
if(VELT_CORE_TESTS)
  add_executable(velt_core_tests ${VELT_CORE_TESTS} ${VELT_TEST_DATA_SOURCE})
  target_link_libraries(velt_core_tests PRIVATE velt_core GTest::gtest_main)
  velt_windows_gtest(velt_core_tests)
endif()

# Host programs: the demo and the command-line tool link the DLL through its
# import library; the loader finds the DLL and its functions by name at run
# time.
velt_windows_test(windows_demo "^RSADecrypt: " velt_demo)
velt_windows_test(windows_velt_crypt_demo "^every round trip gives the text back" velt-crypt demo)
velt_windows_test(windows_load_by_name "^AESDecrypt: " velt_load_dll $<TARGET_FILE_NAME:Velt_Crypt>)

# The DLL's export table lists the functions declared in the public header,
# each once and undecorated, and nothing else; the DLL needs system DLLs only.
add_test(NAME dll_exports
         COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:Velt_Crypt> -DOBJDUMP=${CMAKE_OBJDUMP}
                 -DHEADER=${PROJECT_SOURCE_DIR}/include/velt_crypt.h
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/boundary/check_dll_exports.cmake)

# The 32-bit DLL: every export called at each stack alignment a 32-bit host
# may give (through an assembly trampoline).
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  add_executable(velt_stack_alignment ${CMAKE_CURRENT_SOURCE_DIR}/windows/stack_alignment_host.c)
  target_link_libraries(velt_stack_alignment PRIVATE Velt_Crypt)
  target_compile_options(velt_stack_alignment PRIVATE ${VELT_TEST_WARNINGS})
  velt_windows_test(windows_stack_alignment "^every export at stack offsets" velt_stack_alignment)
endif()
