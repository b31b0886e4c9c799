# Warnings are errors: a source whose one fault is a warning, under the flags of the project's
# own targets, does not build. Run as a script by the test build.warnings_are_errors, which
# passes only when the build of warning_probe fails with one error, and that error is the
# compiler's mark of the probe's warning made an error: GCC's "[-Werror=float-conversion]" or
# Clang's "[-Werror,-Wfloat-conversion]". A probe that builds, or fails for any other reason,
# fails the test.
#
# A build configured without CMAKE_COMPILE_WARNING_AS_ERROR (a plain configure, or one that
# turns it off for a newer compiler) makes no promise to keep: the test is skipped and says why.
# Where the cache makes warnings errors, the test is registered so that it cannot be skipped.
#
# usage: cmake -DBUILD_DIR=DIR -DWARNINGS_ARE_ERRORS=BOOL -P warnings_are_errors.cmake
if(NOT DEFINED BUILD_DIR OR NOT DEFINED WARNINGS_ARE_ERRORS)
  message(FATAL_ERROR "usage: cmake -DBUILD_DIR=DIR -DWARNINGS_ARE_ERRORS=BOOL -P ${CMAKE_SCRIPT_MODE_FILE}")
endif()
if(NOT WARNINGS_ARE_ERRORS)
  message("skipped: this build does not make warnings errors (CMAKE_COMPILE_WARNING_AS_ERROR is "
          "'${WARNINGS_ARE_ERRORS}'); the presets turn it on")
  return()
endif()

execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target warning_probe
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
message("${output}")
string(REGEX MATCHALL "[^\n]*error: [^\n]*" errors "${output}")
list(LENGTH errors count)
if(status EQUAL 0)
  # CMake's --compile-no-warning-as-error leaves no trace that this script could read.
  message(FATAL_ERROR "warning_probe built: its warning is no error. To build with warnings "
                      "that are not errors, configure with -DCMAKE_COMPILE_WARNING_AS_ERROR=OFF, "
                      "and this test is skipped.")
elseif(NOT count EQUAL 1 OR NOT errors MATCHES "\\[-Werror(=|,-W)float-conversion\\]$")
  message(FATAL_ERROR "warning_probe failed, but not with its warning alone made an error")
endif()
