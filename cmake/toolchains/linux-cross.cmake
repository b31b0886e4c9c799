# Linux on another machine, cross-built with Debian's cross compiler for the target named by
# LINUX_TRIPLE, and run by qemu-user (qemu-QEMU_ARCH) with that target's own C library, the one
# the program is linked with, which the cross compiler's libc6-ARCH-cross package installs under
# /usr/LINUX_TRIPLE. Included by the toolchain file of each target, which also names the
# Debian architecture that the .deb is made for (MATRIX_MAX_DEBIAN_ARCH).
set(CMAKE_SYSTEM_NAME Linux)

# Where the target's C library and loader are, for dpkg-shlibdeps: lib, unless the target's
# file names other folders of /usr/LINUX_TRIPLE (LINUX_LIBRARY_DIRS).
if(NOT DEFINED LINUX_LIBRARY_DIRS)
  set(LINUX_LIBRARY_DIRS lib)
endif()
list(TRANSFORM LINUX_LIBRARY_DIRS PREPEND /usr/${LINUX_TRIPLE}/ OUTPUT_VARIABLE MATRIX_MAX_LIBRARY_DIRS)

# GoogleTest's build asks for C as well.
set(CMAKE_C_COMPILER ${LINUX_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${LINUX_TRIPLE}-g++)

# Every program built for the target is run through the emulator: ctest's unit tests, and the
# end-to-end cases, which take it as their runner. The target's loader and C library come from
# -L, not from the build machine.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${QEMU_ARCH} -L /usr/${LINUX_TRIPLE})

set(CMAKE_FIND_ROOT_PATH /usr/${LINUX_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
