# The tests on Linux.

include(GoogleTest)
gtest_discover_tests(unit_tests TEST_PREFIX "unit.")

# End to end: the built program itself, against the expected report, a test for each case that
# the script defines.
find_program(STDBUF stdbuf REQUIRED)
include(e2e/cases.cmake)
set(e2e_script ${CMAKE_CURRENT_SOURCE_DIR}/e2e/posix.sh)
e2e_cases(e2e_cases ${e2e_script})
foreach(case IN LISTS e2e_cases)
  add_test(NAME e2e.${case} COMMAND sh ${e2e_script} ${case} $<TARGET_FILE:matrix_max> ${report})
  list(APPEND e2e_tests e2e.${case})
endforeach()
set_property(TEST ${e2e_tests} PROPERTY LABELS e2e)

if(MATRIX_MAX_VALGRIND)
  find_program(VALGRIND valgrind REQUIRED)
  set_property(TEST ${e2e_tests} PROPERTY ENVIRONMENT
               "MATRIX_MAX_RUNNER=${VALGRIND} -q --error-exitcode=99 --leak-check=full")
endif()

# The program's run-time needs: the C library and nothing else, and of it nothing that reads.
if(NOT MATRIX_MAX_SANITIZE)
  add_test(NAME build.imports
           COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/imports.sh ${CMAKE_OBJDUMP} $<TARGET_FILE:matrix_max> libc.so.6)
  add_test(NAME build.reads_nothing
           COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/reads_nothing.sh ${CMAKE_OBJDUMP} $<TARGET_FILE:matrix_max>)
endif()
