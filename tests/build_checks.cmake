# What the build promises of itself. Included after the platform's tests, so that what
# windows.cmake sets on every test so far (Wine's prefix, its fixture) reaches none of these:
# they run on the build host.
#
# Warnings are errors: a source whose one fault is a warning, under the flags of the project's
# own targets, does not build. The probe is built by the test alone, through this file run as a
# script, which passes only when the build fails with one error, and that error is the
# compiler's mark of the probe's warning made an error: GCC's "[-Werror=float-conversion]" or
# Clang's "[-Werror,-Wfloat-conversion]". A probe that builds, or fails for any other reason,
# fails the test.

if(CMAKE_SCRIPT_MODE_FILE)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target warning_probe
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  message("${output}")
  string(REGEX MATCHALL "[^\n]*error: [^\n]*" errors "${output}")
  list(LENGTH errors count)
  if(status EQUAL 0)
    message(FATAL_ERROR "warning_probe built: its warning is no error")
  elseif(NOT count EQUAL 1 OR NOT errors MATCHES "\\[-Werror(=|,-W)float-conversion\\]$")
    message(FATAL_ERROR "warning_probe failed, but not with its warning alone made an error")
  endif()
  return()
endif()

add_executable(warning_probe EXCLUDE_FROM_ALL warning_probe.cpp)
matrix_max_strict(warning_probe)
# The compiler alone is asked, in the lint build too.
set_target_properties(warning_probe PROPERTIES CXX_CLANG_TIDY "" CXX_CPPCHECK "")
add_test(NAME build.warnings_are_errors
         COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -P ${CMAKE_CURRENT_LIST_FILE})
