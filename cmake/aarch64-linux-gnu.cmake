# 64-bit ARM Linux (Debian's g++-aarch64-linux-gnu), tests under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(VELT_CROSS_TRIPLE aarch64-linux-gnu)
set(VELT_CROSS_EMULATOR qemu-aarch64-static)
# The suite runs on qemu's `max` CPU, which has the AES, SHA-256 and SHA-512
# instructions, so that every ARMv8 path is tested; tests/CMakeLists.txt runs
# the path tests once more on a CPU without SHA-512's.
set(VELT_CROSS_EMULATOR_CPU max)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
