# Run by cpack once it has made the packages, before it writes their checksums. CPack's zip
# takes its members in the order that the file system lists the staged files, which is not the
# same from one file system, or one build, to the next; each zip is written again from the same
# staged files by Info-ZIP's zip, in sorted order, with the time of the source. zip -X leaves
# out the extra fields, which would hold the files' access and change times and their owner,
# and -D the folders' entries, which CPack's zip has none of.
find_program(ZIP zip)
if(NOT ZIP)
  message(FATAL_ERROR "zip is not found, and the zips are written with it "
                      "(bash tools/setup.sh windows installs it)")
endif()
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.zip$")
    continue()
  endif()
  # The zip's members are named from the folder that holds the staged top folder.
  get_filename_component(staging_dir ${CPACK_TEMPORARY_DIRECTORY} DIRECTORY)
  file(GLOB_RECURSE members RELATIVE ${staging_dir} ${CPACK_TEMPORARY_DIRECTORY}/*)
  if(NOT members)
    message(FATAL_ERROR "${package}: nothing staged in ${CPACK_TEMPORARY_DIRECTORY}")
  endif()
  list(SORT members COMPARE STRING)
  # The one time that zip -X writes is each file's modification time, as local time: the
  # project's CPack configuration sets SOURCE_DATE_EPOCH and TZ=UTC for cpack and what it runs.
  execute_process(COMMAND touch -d @$ENV{SOURCE_DATE_EPOCH} ${members}
                  WORKING_DIRECTORY ${staging_dir} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${package}: cannot give the staged files the source's time")
  endif()
  file(REMOVE ${package})
  execute_process(COMMAND ${ZIP} -X -D -q -9 ${package} ${members}
                  WORKING_DIRECTORY ${staging_dir} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${package}: zip cannot write it again in sorted order")
  endif()
endforeach()
