# 64-bit IBM Z Linux with Debian's cross compiler, run under qemu: a
# big-endian machine, so that whatever of the core leans on the byte order
# shows.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(TWINPLOT_CROSS_TRIPLE s390x-linux-gnu)
set(TWINPLOT_QEMU s390x)
include("${CMAKE_CURRENT_LIST_DIR}/debian-linux-cross.cmake")
