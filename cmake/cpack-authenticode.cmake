# Run by cpack once it has staged what it packages, for the Windows zip: the staged program
# signed (authenticode.cmake), where the environment names a key, so that the zip and the
# installers made of the same staged files hold the signed program. The build tree's program
# stays unsigned, the same bytes in every build.
include(${CMAKE_CURRENT_LIST_DIR}/authenticode.cmake)
set(program ${CPACK_TEMPORARY_DIRECTORY}/matrix_max.exe)
if(NOT EXISTS ${program})
  message(FATAL_ERROR "no staged program at ${program}")
endif()
matrix_max_authenticode(${program})
