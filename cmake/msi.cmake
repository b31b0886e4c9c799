# The Windows installer, matrix_max-VERSION-SYSTEM.msi, made by wixl (msitools) from the files
# that the zip holds (packaging/windows/matrix_max.wxs), the same bytes in every build of one
# source, and signed as the program is where a key is given (authenticode.cmake).
#
# Included by the script that cpack runs (cpack-msi.cmake), or run alone, as the tests make an
# installer of another version from the zip's files:
#   cmake -DFILES=FOLDER -DVERSION=MAJOR.MINOR.PATCH -DSYSTEM=win32|win64 "-DVENDOR=WHO"
#         -DOUTPUT=MSI -P cmake/msi.cmake
# with SOURCE_DATE_EPOCH in the environment.
include(${CMAKE_CURRENT_LIST_DIR}/authenticode.cmake)

# What names the product to Windows Installer. The upgrade code of each system's installer is
# the same in every version, and must stay so: it is how a newer version finds the older one
# to replace. So are the component's, which is the folder's program. The product and package
# codes are new in each version: name-based UUIDs of the version and the system, made with the
# namespace below, so that one version's installer always has the same.
set(MATRIX_MAX_MSI_NAMESPACE 5c2d504f-10d2-4d6e-8008-b351ff78af39)
set(MATRIX_MAX_MSI_UPGRADE_CODE_win32 8FFFD924-05CC-41C0-9C71-B0063139F6CC)
set(MATRIX_MAX_MSI_UPGRADE_CODE_win64 2C3B559E-4E5B-44A5-8824-15673AE139C3)
set(MATRIX_MAX_MSI_COMPONENT_win32 EC44C59C-3ADA-4DCF-BFF8-D7B216595EDE)
set(MATRIX_MAX_MSI_COMPONENT_win64 F37EA8EF-10EC-4A93-8A18-E1D349213B1E)
# wixl's architecture, the platform that the summary information names (its template), the
# Program Files folder, and whether the component is a 64-bit one, of each system.
set(MATRIX_MAX_MSI_ARCH_win32 x86)
set(MATRIX_MAX_MSI_ARCH_win64 x64)
set(MATRIX_MAX_MSI_TEMPLATE_win32 "Intel;1033")
set(MATRIX_MAX_MSI_TEMPLATE_win64 "x64;1033")
set(MATRIX_MAX_MSI_PROGRAM_FILES_win32 ProgramFilesFolder)
set(MATRIX_MAX_MSI_PROGRAM_FILES_win64 ProgramFiles64Folder)
set(MATRIX_MAX_MSI_WIN64_win32 no)
set(MATRIX_MAX_MSI_WIN64_win64 yes)

# matrix_max_msi_code(VARIABLE KIND VERSION SYSTEM): the KIND code (ProductCode, PackageCode)
# of the installer of VERSION for SYSTEM, in braces, as Windows Installer writes GUIDs.
function(matrix_max_msi_code variable kind version system)
  string(UUID code NAMESPACE ${MATRIX_MAX_MSI_NAMESPACE} NAME "matrix_max ${kind} ${version} ${system}"
         TYPE SHA1 UPPER)
  set(${variable} "{${code}}" PARENT_SCOPE)
endfunction()

# matrix_max_msi_filetime_hex(VARIABLE SECONDS): the Windows FILETIME of the Unix time SECONDS
# (100 ns since 1601), as the 16 hexadecimal digits of its 8 bytes, lowest byte first.
function(matrix_max_msi_filetime_hex variable seconds)
  math(EXPR filetime "(${seconds} + 11644473600) * 10000000" OUTPUT_FORMAT HEXADECIMAL)
  string(REGEX REPLACE "^0x" "" filetime ${filetime})
  string(LENGTH ${filetime} length)
  math(EXPR padding "16 - ${length}")
  string(REPEAT 0 ${padding} zeros)
  set(big_end "${zeros}${filetime}")
  set(bytes "")
  foreach(at RANGE 14 0 -2)
    string(SUBSTRING ${big_end} ${at} 2 byte)
    string(APPEND bytes ${byte})
  endforeach()
  string(TOLOWER ${bytes} bytes)
  set(${variable} ${bytes} PARENT_SCOPE)
endfunction()

# matrix_max_msi_times(MSI FROM TO EPOCH): the creation and last saving times of MSI's summary
# information, which wixl writes as the time it ran, between the Unix times FROM and TO, made
# EPOCH. Neither wixl nor msibuild can be given them. Each is a FILETIME property, its type
# (VT_FILETIME, 64) and then its value, the two side by side; the place of the one pair of
# them whose values both lie in the time that wixl ran is where they are.
function(matrix_max_msi_times msi from to epoch)
  math(EXPR to "${to} + 1")
  matrix_max_msi_filetime_hex(low ${from})
  matrix_max_msi_filetime_hex(high ${to})
  # The upper 4 bytes of a value in that time: those of its start, its end, or one between.
  string(SUBSTRING ${low} 8 8 low_top)
  string(SUBSTRING ${high} 8 8 high_top)
  file(READ ${msi} hex HEX)
  # A wixl that gives them the source's time already leaves nothing to do.
  matrix_max_msi_filetime_hex(epoch_bytes ${epoch})
  string(FIND "${hex}" "40000000${epoch_bytes}40000000${epoch_bytes}" at)
  if(NOT at EQUAL -1)
    return()
  endif()
  set(found "")
  foreach(top IN ITEMS ${low_top} ${high_top})
    string(REGEX MATCHALL "40000000[0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f]${top}40000000[0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f]${top}"
           pairs "${hex}")
    list(APPEND found ${pairs})
  endforeach()
  list(REMOVE_DUPLICATES found)
  list(LENGTH found count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "${msi}: not one pair of times of its making in its summary information, "
                        "but ${count}: ${found}")
  endif()
  string(FIND "${hex}" "${found}" at)
  math(EXPR odd "${at} % 2")
  if(odd)
    message(FATAL_ERROR "${msi}: its times are not on a byte's start (hexadecimal digit ${at})")
  endif()
  # Each value read back as a number, and held to the time that wixl ran.
  foreach(value_at IN ITEMS 8 32)
    set(number "")
    foreach(byte_at RANGE 14 0 -2)
      math(EXPR from_at "${value_at} + ${byte_at}")
      string(SUBSTRING ${found} ${from_at} 2 byte)
      string(APPEND number ${byte})
    endforeach()
    math(EXPR seconds "0x${number} / 10000000 - 11644473600")
    if(seconds LESS from OR seconds GREATER to)
      message(FATAL_ERROR "${msi}: a time ${seconds} in its summary information, not of its making "
                          "(${from} to ${to})")
    endif()
  endforeach()
  string(REGEX REPLACE "(..)" "\\\\x\\1" escaped ${epoch_bytes})
  math(EXPR byte "${at} / 2")
  foreach(offset IN ITEMS 4 16)
    math(EXPR seek "${byte} + ${offset}")
    execute_process(COMMAND printf ${escaped}
                    COMMAND dd of=${msi} bs=1 seek=${seek} conv=notrunc status=none
                    RESULTS_VARIABLE statuses)
    if(NOT statuses STREQUAL "0;0")
      message(FATAL_ERROR "${msi}: cannot write its times (${statuses})")
    endif()
  endforeach()
endfunction()

# matrix_max_msi(FILES VERSION SYSTEM VENDOR OUTPUT): the installer OUTPUT of VERSION for SYSTEM
# (win32, win64), by VENDOR, made of the program and the text files in the folder FILES, with
# the time of SOURCE_DATE_EPOCH, and signed where the environment names a key.
function(matrix_max_msi files version system vendor output)
  if(NOT DEFINED MATRIX_MAX_MSI_ARCH_${system})
    message(FATAL_ERROR "no installer for the system '${system}': win32 or win64")
  endif()
  get_filename_component(files ${files} ABSOLUTE)
  get_filename_component(output ${output} ABSOLUTE)
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
  if(NOT epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "no SOURCE_DATE_EPOCH to make ${output} with")
  endif()
  find_program(WIXL wixl)
  find_program(MSIBUILD msibuild)
  if(NOT WIXL OR NOT MSIBUILD)
    message(FATAL_ERROR "wixl and msibuild are not both found, and the installers are made with "
                        "them (bash tools/setup.sh windows installs them)")
  endif()

  # wixl takes the files from the folder it runs in, a copy of FILES of its own, with the
  # source's time: the cabinet in the installer holds each file's time.
  get_filename_component(output_dir ${output} DIRECTORY)
  get_filename_component(name ${output} NAME_WLE)
  set(work ${output_dir}/_msi-${name})
  file(REMOVE_RECURSE ${work})
  file(MAKE_DIRECTORY ${work})
  set(members matrix_max.exe README.txt LICENSE.txt)
  foreach(member IN LISTS members)
    if(NOT EXISTS ${files}/${member})
      message(FATAL_ERROR "no ${member} in ${files} to make ${output} of")
    endif()
    file(COPY ${files}/${member} DESTINATION ${work})
  endforeach()
  execute_process(COMMAND touch -d @${epoch} ${members} WORKING_DIRECTORY ${work}
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot give the files of ${output} the source's time")
  endif()

  matrix_max_msi_code(product ProductCode ${version} ${system})
  matrix_max_msi_code(package PackageCode ${version} ${system})
  file(REMOVE ${output})
  # The clock's time, which string(TIMESTAMP) does not give where SOURCE_DATE_EPOCH is set.
  execute_process(COMMAND date +%s OUTPUT_VARIABLE from OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${WIXL} -a ${MATRIX_MAX_MSI_ARCH_${system}}
                          -D Version=${version} -D ProductCode=${product}
                          -D "Manufacturer=${vendor}"
                          -D UpgradeCode={${MATRIX_MAX_MSI_UPGRADE_CODE_${system}}}
                          -D ComponentGuid={${MATRIX_MAX_MSI_COMPONENT_${system}}}
                          -D ProgramFilesFolder=${MATRIX_MAX_MSI_PROGRAM_FILES_${system}}
                          -D Win64=${MATRIX_MAX_MSI_WIN64_${system}}
                          -o ${output} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../packaging/windows/matrix_max.wxs
                  WORKING_DIRECTORY ${work}
                  OUTPUT_VARIABLE wixl_output ERROR_VARIABLE wixl_output RESULT_VARIABLE status)
  execute_process(COMMAND date +%s OUTPUT_VARIABLE to OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "wixl cannot make ${output}: ${wixl_output}")
  endif()

  # The folder's entry in the system's PATH, which wixl 0.101 has no element for: a row of the
  # Environment table, and the actions that write and remove it. The folder goes first, as
  # Wine's installer leaves the separator of an entry appended at the end when it removes it.
  # A wixl that writes those actions itself (0.105 has an element for the entry) has them
  # replaced. The package code, which wixl makes at random, is set here too.
  file(WRITE ${work}/Environment.idt
       "Environment\tName\tValue\tComponent_\ns72\tl255\tL255\ts72\nEnvironment\tEnvironment\n"
       "PATH\t*=-PATH\t[INSTALLDIR];[~]\tProgram\n")
  # msibuild takes the summary information last, as its -s reads the rest of the line.
  execute_process(COMMAND ${MSIBUILD} ${output}
                          -i ${work}/Environment.idt
                          -q "DELETE FROM `InstallExecuteSequence` WHERE `Action` = 'RemoveEnvironmentStrings'"
                          -q "DELETE FROM `InstallExecuteSequence` WHERE `Action` = 'WriteEnvironmentStrings'"
                          -q "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('RemoveEnvironmentStrings', 3300)"
                          -q "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('WriteEnvironmentStrings', 5200)"
                          -s "matrix_max ${version}" "${vendor}"
                             "${MATRIX_MAX_MSI_TEMPLATE_${system}}" ${package}
                  OUTPUT_VARIABLE msibuild_output ERROR_VARIABLE msibuild_output RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "msibuild cannot add the PATH entry to ${output}: ${msibuild_output}")
  endif()
  matrix_max_msi_times(${output} ${from} ${to} ${epoch})
  file(REMOVE_RECURSE ${work})
  matrix_max_authenticode(${output})
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE AND NOT CPACK_TEMPORARY_DIRECTORY)
  foreach(variable IN ITEMS FILES VERSION SYSTEM VENDOR OUTPUT)
    if(NOT DEFINED ${variable})
      message(FATAL_ERROR "usage: cmake -DFILES=FOLDER -DVERSION=MAJOR.MINOR.PATCH "
                          "-DSYSTEM=win32|win64 \"-DVENDOR=WHO\" -DOUTPUT=MSI -P msi.cmake "
                          "(no ${variable})")
    endif()
  endforeach()
  matrix_max_msi(${FILES} ${VERSION} ${SYSTEM} "${VENDOR}" ${OUTPUT})
endif()
