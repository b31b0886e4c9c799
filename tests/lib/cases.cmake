# script_cases(VAR SCRIPT): in VAR, the names of the cases that the test SCRIPT defines, as the
# script itself lists them (SCRIPT --list). A change to the script, or to the harness that
# lists them, configures the build again, so that a case added there alone is a test at the
# next build. The script is also kept in the global property MATRIX_MAX_CASE_SCRIPTS, for the
# check that each of its cases is a test (tests/build/registered_cases.sh).
function(script_cases var script)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${script} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/common.sh)
  set_property(GLOBAL APPEND PROPERTY MATRIX_MAX_CASE_SCRIPTS ${script})
  execute_process(COMMAND sh ${script} --list
                  OUTPUT_VARIABLE cases
                  RESULT_VARIABLE result)
  string(STRIP "${cases}" cases)
  if(NOT result EQUAL 0 OR cases STREQUAL "")
    message(FATAL_ERROR "sh ${script} --list gave no cases (status ${result})")
  endif()
  string(REPLACE "\n" ";" cases "${cases}")
  set(${var} ${cases} PARENT_SCOPE)
endfunction()
