# What CMake's reader of the table of the architectures gives (architecture_columns.sh): each
# column named of every row, the rows of each kind, and what the toolchain file of each cross build
# sets, read from the table of the source DIR.
#
# usage: cmake -DSOURCE_DIR=DIR -DCOLUMNS="NAME..." -P architecture_columns.cmake
cmake_minimum_required(VERSION 3.25)
include(${SOURCE_DIR}/cmake/architectures.cmake)

separate_arguments(columns UNIX_COMMAND "${COLUMNS}")
foreach(rows ALL NATIVE CROSS)
  matrix_max_architectures(names ${rows})
  message(STATUS "${rows}: ${names}")
endforeach()
matrix_max_architectures(names ALL)
foreach(name IN LISTS names)
  foreach(column IN LISTS columns)
    matrix_max_architecture(${name} ${column} value)
    message(STATUS "${name} ${column}: ${value}")
  endforeach()
endforeach()

# toolchain(ARCH): what the toolchain file sets for ARCH.
function(toolchain arch)
  set(MATRIX_MAX_DEBIAN_ARCH ${arch})
  include(${SOURCE_DIR}/cmake/toolchains/linux-cross.cmake)
  foreach(variable LINUX_TRIPLE CMAKE_SYSTEM_PROCESSOR CMAKE_CROSSCOMPILING_EMULATOR
                   MATRIX_MAX_LIBRARY_DIRS CMAKE_CXX_COMPILER)
    message(STATUS "${arch} ${variable}: ${${variable}}")
  endforeach()
endfunction()
matrix_max_architectures(names CROSS)
foreach(name IN LISTS names)
  toolchain(${name})
endforeach()
