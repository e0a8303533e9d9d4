# 64-bit ARM Linux with Debian's cross compiler, run under qemu.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(TWINPLOT_CROSS_TRIPLE aarch64-linux-gnu)
set(TWINPLOT_QEMU aarch64)
include("${CMAKE_CURRENT_LIST_DIR}/debian-linux-cross.cmake")
