# GoogleTest built for the target from Debian's sources (the googletest
# package): cross builds cannot link the host's libgtest. Gives GTest::gtest
# and GTest::gtest_main.
set(VELT_GTEST_SOURCE /usr/src/googletest/googletest CACHE PATH
    "GoogleTest sources to build for the target")
if(NOT EXISTS ${VELT_GTEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest sources not found in ${VELT_GTEST_SOURCE}: install googletest")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${VELT_GTEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
