# Build rules for the project's own targets.

if(NOT CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
  message(FATAL_ERROR "matrix_max builds with GCC or Clang, not ${CMAKE_CXX_COMPILER_ID}")
endif()

# Strict warnings; the presets make them errors (CMAKE_COMPILE_WARNING_AS_ERROR).
function(matrix_max_strict target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic
    -Wconversion -Wsign-conversion -Wshadow -Wold-style-cast -Wcast-qual -Wcast-align
    -Wformat=2 -Wundef -Wnull-dereference -Wdouble-promotion -Wnon-virtual-dtor
    -Woverloaded-virtual -Wmissing-declarations
    $<$<CXX_COMPILER_ID:GNU>:-Wduplicated-cond -Wduplicated-branches -Wlogical-op -Wuseless-cast>)
endfunction()

# The program needs the C library alone at run time: nothing of it may call for the C++
# runtime, and an executable links no library it takes nothing from.
function(matrix_max_no_cxx_runtime target)
  target_compile_options(${target} PRIVATE -fno-exceptions -fno-rtti)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    if(WIN32)
      target_link_options(${target} PRIVATE -static)
    else()
      target_link_options(${target} PRIVATE LINKER:--as-needed)
    endif()
  endif()
endfunction()
