# 64-bit ARM Linux (Debian's g++-aarch64-linux-gnu), tests under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(VELT_CROSS_TRIPLE aarch64-linux-gnu)
set(VELT_CROSS_EMULATOR qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
