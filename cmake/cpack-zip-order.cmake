# Run by cpack once it has made the packages, before it writes their checksums. CPack's zip
# takes its members in the order that the file system lists the staged files, which is not the
# same from one file system, or one build, to the next; each zip is written again from the same
# staged files, in sorted order, with the time of the source.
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
  # string(TIMESTAMP) takes SOURCE_DATE_EPOCH from the environment, which the project's CPack
  # configuration sets, as it sets TZ to UTC for the members' local times.
  string(TIMESTAMP mtime "%Y-%m-%d %H:%M:%S UTC" UTC)
  file(REMOVE ${package})
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${package} --format=zip "--mtime=${mtime}"
                          -- ${members}
                  WORKING_DIRECTORY ${staging_dir} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${package}: cannot write it again in sorted order")
  endif()
endforeach()
