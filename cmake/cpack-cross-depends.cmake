# Run by cpack once it has staged what it packages, for a .deb of a program cross-built for
# another machine: its Depends, from dpkg-shlibdeps run on the staged program, with the folders
# of the target's C library (CPACK_MATRIX_MAX_LIBRARY_DIRS) to look in, as CPack's own run
# would be. That library's shlibs file, from Debian's libc6-ARCH-cross package, names the
# package each library comes from with the target's architecture (libc6:arm64), which no
# package built on the machine itself would say: the package's own architecture is taken out
# of the names, and any other is left, for the package's tests to find.
#
# The shlibs file knows no symbol versions, so it asks for the version of the cross C library
# itself, newer than the program needs. The version that libc6 is asked for is instead the
# highest GLIBC_ version of any symbol the program refers to, as readelf -V
# (CPACK_MATRIX_MAX_READELF) lists its version references: what Debian's symbols file, which
# the build machine's own package is made with, would give.
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(NOT DPKG_SHLIBDEPS)
  message(FATAL_ERROR "no dpkg-shlibdeps: install the deb lane (bash tools/setup.sh deb)")
endif()
set(program ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_MATRIX_MAX_PROGRAM})
if(NOT EXISTS ${program})
  message(FATAL_ERROR "no staged program at ${program}")
endif()
set(options "")
foreach(dir IN LISTS CPACK_MATRIX_MAX_LIBRARY_DIRS)
  list(APPEND options -l${dir})
endforeach()

# dpkg-shlibdeps wants a debian/control where it runs; the one here is empty, as CPack's is,
# and it is outside the staged tree, so that nothing of it is packaged.
set(work ${CPACK_TOPLEVEL_DIRECTORY}/shlibdeps)
file(REMOVE_RECURSE ${work})
file(WRITE ${work}/debian/control "")
execute_process(COMMAND ${DPKG_SHLIBDEPS} ${options} -O ${program}
                WORKING_DIRECTORY ${work}
                OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status
                OUTPUT_STRIP_TRAILING_WHITESPACE)
file(REMOVE_RECURSE ${work})
if(NOT status EQUAL 0 OR NOT output MATCHES "^shlibs:Depends=([^\n]+)$")
  message(FATAL_ERROR "dpkg-shlibdeps ${options} -O ${program} exited ${status}: ${output}\n${errors}")
endif()
string(REGEX REPLACE ":${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}( |,|$)" "\\1" depends
       "${CMAKE_MATCH_1}")

execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C ${CPACK_MATRIX_MAX_READELF} -V ${program}
                OUTPUT_VARIABLE versions RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${CPACK_MATRIX_MAX_READELF} -V ${program} exited ${status}")
endif()
string(REGEX MATCHALL "Name: GLIBC_[0-9][0-9.]*" references "${versions}")
set(needed "")
foreach(reference IN LISTS references)
  string(REPLACE "Name: GLIBC_" "" version ${reference})
  if(needed STREQUAL "" OR version VERSION_GREATER needed)
    set(needed ${version})
  endif()
endforeach()
if(needed STREQUAL "")
  message(FATAL_ERROR "${program} refers to no GLIBC_ version (${CPACK_MATRIX_MAX_READELF} -V)")
endif()
string(REGEX REPLACE "(^|, )libc6 \\(>= [^)]*\\)" "\\1libc6 (>= ${needed})" CPACK_DEBIAN_PACKAGE_DEPENDS
       "${depends}")
message(STATUS "Depends: ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
