# The tests on Linux.

include(GoogleTest)
gtest_discover_tests(unit_tests TEST_PREFIX "unit.")

# End to end: the built program itself, against the expected report.
find_program(STDBUF stdbuf REQUIRED)
foreach(case IN ITEMS report arguments_ignored interpreter_status broken_stdout signal_dispositions
                      output_order reads_no_input terminal)
  add_test(NAME e2e.${case}
           COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/posix.sh ${case} $<TARGET_FILE:matrix_max> ${report})
  list(APPEND e2e_tests e2e.${case})
endforeach()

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
