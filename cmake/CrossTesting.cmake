# What the test suites of cross builds need: GoogleTest built for the target,
# and programs run through the emulator from scripts.

# GoogleTest from Debian's sources (the googletest package): cross builds
# cannot link the host's libgtest. Gives GTest::gtest and GTest::gtest_main.
set(VELT_GTEST_SOURCE /usr/src/googletest/googletest CACHE PATH
    "GoogleTest sources to build for the target")
if(NOT EXISTS ${VELT_GTEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest sources not found in ${VELT_GTEST_SOURCE}: install googletest")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${VELT_GTEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# Writes `path`, a script that runs `target` through CMAKE_CROSSCOMPILING_EMULATOR
# followed by the further arguments given, with its own arguments: a script
# (such as the command-line test) can then run the program as if it were
# native.
function(velt_emulated_program path target)
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " emulator)
  list(JOIN ARGN " " options)
  file(GENERATE OUTPUT ${path}
       CONTENT "#!/bin/sh\nexec ${emulator} ${options} $<TARGET_FILE:${target}> \"$@\"\n"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE)
endfunction()
