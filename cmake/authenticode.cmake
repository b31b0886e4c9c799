# The Authenticode signature of the Windows program and installers, made by osslsigncode where
# the environment names a key: MATRIX_MAX_AUTHENTICODE, the absolute path of a PKCS#12 file,
# whose password is MATRIX_MAX_AUTHENTICODE_PASSWORD (none where that is unset). The signature
# is SHA-256, with no time stamp server, as a release is made offline; its signing time is the
# source's (SOURCE_DATE_EPOCH), so that one key gives the same bytes in every build.
#
# Included by the scripts that cpack runs (cpack-authenticode.cmake, msi.cmake), or run alone to
# sign one file in place:
#   cmake -DFILE=PATH -P cmake/authenticode.cmake

# matrix_max_authenticode(FILE): FILE signed in place, where the environment names a key;
# left as it is where it names none.
function(matrix_max_authenticode file)
  set(key "$ENV{MATRIX_MAX_AUTHENTICODE}")
  if(key STREQUAL "")
    return()
  endif()
  if(NOT IS_ABSOLUTE "${key}" OR NOT EXISTS "${key}")
    message(FATAL_ERROR "MATRIX_MAX_AUTHENTICODE is '${key}', which is no absolute path of a "
                        "PKCS#12 file")
  endif()
  if(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
    message(FATAL_ERROR "no SOURCE_DATE_EPOCH to sign ${file} with")
  endif()
  find_program(OSSLSIGNCODE osslsigncode)
  if(NOT OSSLSIGNCODE)
    message(FATAL_ERROR "osslsigncode is not found, and ${file} is signed with it "
                        "(bash tools/setup.sh windows installs it)")
  endif()
  # The password goes to osslsigncode in a file that only its owner can read, not on its
  # command line, which every user of the machine can see.
  get_filename_component(folder "${file}" DIRECTORY)
  get_filename_component(name "${file}" NAME)
  set(private "${folder}/.${name}.authenticode")
  file(REMOVE_RECURSE "${private}")
  file(MAKE_DIRECTORY "${private}")
  file(CHMOD "${private}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  set(password "")
  if(DEFINED ENV{MATRIX_MAX_AUTHENTICODE_PASSWORD})
    file(WRITE "${private}/password" "$ENV{MATRIX_MAX_AUTHENTICODE_PASSWORD}")
    set(password -readpass "${private}/password")
  endif()
  execute_process(COMMAND ${OSSLSIGNCODE} sign -pkcs12 "${key}" ${password} -h sha256 -n matrix_max -time $ENV{SOURCE_DATE_EPOCH}
                          -in "${file}" -out "${private}/signed"
                  OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
  # The signed file takes the place of the unsigned one, with its mode.
  if(status EQUAL 0)
    execute_process(COMMAND chmod --reference=${file} ${private}/signed RESULT_VARIABLE status)
  endif()
  if(status EQUAL 0)
    file(RENAME "${private}/signed" "${file}")
  endif()
  file(REMOVE_RECURSE "${private}")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "osslsigncode cannot sign ${file} with ${key}: ${output}")
  endif()
  message(STATUS "Signed ${file} with ${key}")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE AND NOT CPACK_TEMPORARY_DIRECTORY)
  if(NOT DEFINED FILE OR NOT EXISTS "${FILE}")
    message(FATAL_ERROR "usage: cmake -DFILE=PATH -P authenticode.cmake (no file '${FILE}')")
  endif()
  matrix_max_authenticode("${FILE}")
endif()
