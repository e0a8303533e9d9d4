# Linux on another processor with Debian's cross compiler for the triple
# TWINPLOT_CROSS_TRIPLE (processor CMAKE_SYSTEM_PROCESSOR, qemu's name for
# it TWINPLOT_QEMU): programs built here run under qemu's user-mode
# emulator with the cross libraries as their root.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${TWINPLOT_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${TWINPLOT_CROSS_TRIPLE}-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${TWINPLOT_QEMU} -L /usr/${TWINPLOT_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH /usr/${TWINPLOT_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
