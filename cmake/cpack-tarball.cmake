# Run by cpack once it has made the packages, before it writes their checksums. The portable
# build's tarball is written again from the same staged files by GNU tar: its members in sorted
# order, whatever order the file system lists them in; every one with the source's time, owner
# and group 0, and the mode it was installed with, whatever the umask; and gzip -n, with no name
# or time in its header.
find_program(TAR tar REQUIRED)
find_program(GZIP gzip REQUIRED)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.tar\\.gz$")
    continue()
  endif()
  get_filename_component(staging_dir ${CPACK_TEMPORARY_DIRECTORY} DIRECTORY)
  get_filename_component(top ${CPACK_TEMPORARY_DIRECTORY} NAME)
  if(NOT EXISTS ${CPACK_TEMPORARY_DIRECTORY}/matrix_max)
    message(FATAL_ERROR "${package}: no program staged in ${CPACK_TEMPORARY_DIRECTORY}")
  endif()
  file(REMOVE ${package})
  execute_process(COMMAND ${TAR} --create --format=gnu --sort=name --mtime=@$ENV{SOURCE_DATE_EPOCH}
                          --owner=0 --group=0 --numeric-owner --mode=go-w ${top}
                  COMMAND ${GZIP} -9n
                  WORKING_DIRECTORY ${staging_dir} OUTPUT_FILE ${package}
                  RESULTS_VARIABLE statuses)
  if(NOT statuses STREQUAL "0;0")
    message(FATAL_ERROR "${package}: tar and gzip cannot write it again in sorted order (${statuses})")
  endif()
endforeach()
