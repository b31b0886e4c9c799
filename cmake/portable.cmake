# The portable build (MATRIX_MAX_PORTABLE): the program linked statically, with the C library in
# it, so that it runs on any Linux of its machine, whatever C library that has or lacks; and a
# tarball of it for each Debian architecture, in place of the .deb. Compiled with the flags and
# protections of every Linux build (cmake/hardening.cmake); linked static-pie where the C
# library has the start file for it, and plain static where not, as the architecture's row of
# cmake/architectures.txt says (the column "static").
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  message(FATAL_ERROR "MATRIX_MAX_PORTABLE is a build for Linux, not ${CMAKE_SYSTEM_NAME}")
endif()

# The architecture's row: the one a cross build's toolchain file names, or the build machine's
# own, the row marked native.
include(${PROJECT_SOURCE_DIR}/cmake/architectures.cmake)
if(CMAKE_CROSSCOMPILING)
  if(NOT DEFINED MATRIX_MAX_DEBIAN_ARCH)
    message(FATAL_ERROR "a cross build's portable build needs MATRIX_MAX_DEBIAN_ARCH, its row of "
                        "cmake/architectures.txt")
  endif()
  set(MATRIX_MAX_PORTABLE_ARCH ${MATRIX_MAX_DEBIAN_ARCH})
else()
  matrix_max_architectures(MATRIX_MAX_PORTABLE_ARCH NATIVE)
endif()
matrix_max_architecture(${MATRIX_MAX_PORTABLE_ARCH} static MATRIX_MAX_LINKAGE)
# The README's table of which tarball is for which machine, as uname -m names it.
set(MATRIX_MAX_PORTABLE_TABLE "")
matrix_max_architectures(names ALL)
foreach(name IN LISTS names)
  matrix_max_architecture(${name} processor processor)
  string(LENGTH "${processor}" width)
  math(EXPR padding "12 - ${width}")
  string(REPEAT " " ${padding} spaces)
  string(APPEND MATRIX_MAX_PORTABLE_TABLE
         "  ${processor}${spaces}${PROJECT_NAME}-${PROJECT_VERSION}-linux-${name}.tar.gz\n")
endforeach()
if(NOT MATRIX_MAX_LINKAGE MATCHES "^(static-pie|static)$")
  message(FATAL_ERROR "cmake/architectures.txt links ${MATRIX_MAX_PORTABLE_ARCH} '${MATRIX_MAX_LINKAGE}', "
                      "not static-pie or static")
endif()

# matrix_max_portable_link(TARGET): TARGET linked as the row says. The objects are compiled
# position-independent either way (CMAKE_POSITION_INDEPENDENT_CODE). The flag goes among the
# libraries, which come after the -pie that CMake links a position-independent executable with,
# and the compiler driver takes the last of -pie, -no-pie and -static-pie that it is given.
function(matrix_max_portable_link target)
  if(MATRIX_MAX_LINKAGE STREQUAL "static-pie")
    target_link_libraries(${target} PRIVATE -static-pie)
  else()
    target_link_libraries(${target} PRIVATE -no-pie -static)
  endif()
endfunction()

# The program, and the probe of the oldest processor that the tarball's checks run beside it
# (tests/package/CMakeLists.txt); the tests' other programs stay as they are.
matrix_max_portable_link(matrix_max)
