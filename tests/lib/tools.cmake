# The tools that tests need beyond the build's own. Where one is missing, the tests that need it
# cannot run here: they are still registered, and ctest reports them Skipped, each saying why,
# and says once more at the end of its run which tools were missing. A build that promises
# every test a run (the presets: MATRIX_MAX_REQUIRE_TEST_TOOLS) has them fail instead.

# The status with which a test says that it cannot run here.
set(MATRIX_MAX_SKIP_STATUS 77)

# test_tools(VAR FOR TOOL...): each TOOL found, its path in the cache variable named as the
# tool in upper case with _ for - (TMUX, DPKG_DEB), TOOL-NOTFOUND there where it is missing.
# In VAR, the missing ones joined by ", ", empty where none is; FOR says which tests need them,
# in the message that ctest gives at the end of its run.
function(test_tools var for)
  set(missing "")
  foreach(tool IN LISTS ARGN)
    string(TOUPPER ${tool} variable)
    string(REPLACE "-" "_" variable ${variable})
    find_program(${variable} ${tool})
    if(NOT ${variable})
      list(APPEND missing ${tool})
    endif()
  endforeach()
  list(JOIN missing ", " missing)
  if(missing)
    message(STATUS "${missing} cannot be found: ${for} cannot run here")
    set_property(GLOBAL APPEND PROPERTY MATRIX_MAX_MISSING_TOOLS "${missing}, for ${for}")
  endif()
  set(${var} "${missing}" PARENT_SCOPE)
endfunction()

# may_skip(TEST...): these tests may end with MATRIX_MAX_SKIP_STATUS, saying that they cannot run
# here, and are then Skipped; where every test must run, that status fails them.
function(may_skip)
  if(NOT MATRIX_MAX_REQUIRE_TEST_TOOLS)
    set_property(TEST ${ARGN} PROPERTY SKIP_RETURN_CODE ${MATRIX_MAX_SKIP_STATUS})
  endif()
endfunction()

# skipped_test(NAME REASON): the test NAME, which cannot run here, registered to say REASON.
function(skipped_test name reason)
  add_test(NAME ${name}
           COMMAND sh -c "printf 'skipped: %s\\n' \"$1\"; exit ${MATRIX_MAX_SKIP_STATUS}" sh ${reason})
  may_skip(${name})
endfunction()

# missing_tools_report(): ctest, at the end of its run in this build tree, names the tools that
# were missing, so that the reasons for what was skipped show without -V.
function(missing_tools_report)
  get_property(missing GLOBAL PROPERTY MATRIX_MAX_MISSING_TOOLS)
  set(commands "")
  foreach(line IN LISTS missing)
    list(APPEND commands "${CMAKE_COMMAND} -E echo \"Missing here: ${line}\"")
  endforeach()
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/CTestCustom.cmake
       CONTENT "set(CTEST_CUSTOM_POST_TEST [==[@commands@]==])\n" @ONLY)
endfunction()
