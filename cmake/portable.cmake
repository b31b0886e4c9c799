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
# own, the row of plain g++.
file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/architectures.txt rows REGEX "^[^#]")
set(MATRIX_MAX_PORTABLE_ARCH "")
set(MATRIX_MAX_PORTABLE_TABLE "")
foreach(row IN LISTS rows)
  string(REGEX REPLACE "[ \t]+" ";" row "${row}")
  list(GET row 0 name)
  list(GET row 2 processor)
  list(GET row 8 compiler_package)
  list(GET row 11 linkage)
  if((CMAKE_CROSSCOMPILING AND DEFINED MATRIX_MAX_DEBIAN_ARCH AND name STREQUAL MATRIX_MAX_DEBIAN_ARCH)
     OR (NOT CMAKE_CROSSCOMPILING AND compiler_package STREQUAL "g++"))
    set(MATRIX_MAX_PORTABLE_ARCH ${name})
    set(MATRIX_MAX_LINKAGE ${linkage})
  endif()
  # The README's table of which tarball is for which machine, as uname -m names it.
  string(LENGTH "${processor}" width)
  math(EXPR padding "12 - ${width}")
  string(REPEAT " " ${padding} spaces)
  string(APPEND MATRIX_MAX_PORTABLE_TABLE
         "  ${processor}${spaces}${PROJECT_NAME}-${PROJECT_VERSION}-linux-${name}.tar.gz\n")
endforeach()
if(NOT MATRIX_MAX_PORTABLE_ARCH)
  message(FATAL_ERROR "cmake/architectures.txt has no row for this build's architecture "
                      "(MATRIX_MAX_DEBIAN_ARCH for a cross build, the row of plain g++ for the "
                      "build machine's own)")
endif()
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
