# Windows, cross-built with MinGW-w64 for the target named by MINGW_TRIPLE. Included by the
# toolchain file of each target. Building needs the cross compiler alone; the tests find Wine.
set(CMAKE_SYSTEM_NAME Windows)

# The -posix compilers give GoogleTest the std::mutex it needs; its build asks for C as well.
set(CMAKE_C_COMPILER ${MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLE}-g++-posix)
# The version resource and the manifest.
set(CMAKE_RC_COMPILER ${MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
