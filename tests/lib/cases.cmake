# script_cases(VAR SCRIPT): in VAR, the names of the cases that the test SCRIPT defines, as the
# script itself lists them (SCRIPT --list). A change to the script configures the build again,
# so that a case added there alone is a test at the next build.
function(script_cases var script)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${script})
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
