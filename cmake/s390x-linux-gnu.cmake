# IBM Z Linux, big-endian (Debian's g++-s390x-linux-gnu), tests under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(VELT_CROSS_TRIPLE s390x-linux-gnu)
set(VELT_CROSS_EMULATOR qemu-s390x-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
