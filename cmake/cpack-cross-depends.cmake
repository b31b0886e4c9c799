# Run by cpack once it has staged what it packages, for a .deb of a program cross-built for
# another machine: its Depends, from dpkg-shlibdeps run on the staged program, with the folders
# of the target's C library (CPACK_MATRIX_MAX_LIBRARY_DIRS) to look in, as CPack's own run
# would be. That library's shlibs file, from Debian's libc6-ARCH-cross package, names the
# package each library comes from with the target's architecture (libc6:arm64), which no
# package built on the machine itself would say: the package's own architecture is taken out
# of the names, and any other is left, for the package's tests to find.
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(NOT DPKG_SHLIBDEPS)
  message(FATAL_ERROR "no dpkg-shlibdeps: install the package lane (bash tools/setup.sh package)")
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
string(REGEX REPLACE ":${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}( |,|$)" "\\1" CPACK_DEBIAN_PACKAGE_DEPENDS
       "${CMAKE_MATCH_1}")
message(STATUS "Depends: ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
