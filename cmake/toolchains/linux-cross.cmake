# Linux on another machine: the Debian architecture that the cache variable
# MATRIX_MAX_DEBIAN_ARCH names (each linux-* preset gives it), cross-built with Debian's cross
# compiler for it and run by qemu-user with that machine's own C library, the one the program
# is linked with, which the compiler's libc6-ARCH-cross package installs under /usr/TRIPLE.
# Every fact of the architecture comes from its row of cmake/architectures.txt.
set(CMAKE_SYSTEM_NAME Linux)

# CMake reads this file again for each project that try_compile makes, where the cache of the
# build is not there: this passes the architecture on to them.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MATRIX_MAX_DEBIAN_ARCH)

include(${CMAKE_CURRENT_LIST_DIR}/../architectures.cmake)
# The cross rows are those whose column native is no; the build machine's own has no toolchain
# file.
matrix_max_architectures(names CROSS)
if(NOT "${MATRIX_MAX_DEBIAN_ARCH}" IN_LIST names)
  list(JOIN names ", " names)
  message(FATAL_ERROR "MATRIX_MAX_DEBIAN_ARCH is '${MATRIX_MAX_DEBIAN_ARCH}': this toolchain file "
                      "builds for one of the cross-built architectures of "
                      "${MATRIX_MAX_ARCHITECTURES}: ${names}")
endif()
matrix_max_architecture(${MATRIX_MAX_DEBIAN_ARCH} triple LINUX_TRIPLE processor
                        CMAKE_SYSTEM_PROCESSOR qemu qemu libraries library_dirs cpu oldest_cpu)

# Where the target's C library and loader are, for dpkg-shlibdeps.
string(REPLACE "," ";" library_dirs ${library_dirs})
list(TRANSFORM library_dirs PREPEND /usr/${LINUX_TRIPLE}/ OUTPUT_VARIABLE MATRIX_MAX_LIBRARY_DIRS)

# GoogleTest's build asks for C as well.
set(CMAKE_C_COMPILER ${LINUX_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${LINUX_TRIPLE}-g++)

# Every program built for the target is run through the emulator: ctest's unit tests, and the
# end-to-end cases, which take it as their runner. The target's loader and C library come from
# -L, not from the build machine. The processor is the oldest that Debian supports for the
# architecture (the table's column cpu), so that an instruction newer than that fails the tests
# here, rather than a user's machine with "Illegal instruction". The package checks hold the
# runner to this command line, word for word, and show with a probe of a newer instruction that
# the processor is that old (tests/package/oldest_cpu.sh).
set(CMAKE_CROSSCOMPILING_EMULATOR ${qemu} -cpu ${oldest_cpu} -L /usr/${LINUX_TRIPLE})

set(CMAKE_FIND_ROOT_PATH /usr/${LINUX_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
