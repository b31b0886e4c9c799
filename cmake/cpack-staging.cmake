# Run by cpack once it has installed what it packages into its staging folder. The .deb's
# copyright and changelog, which no plain install has (cmake/packaging.cmake), are put there
# first, readable by all.
if(CPACK_MATRIX_MAX_DEB_DOCS)
  set(doc_dir ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_MATRIX_MAX_DEB_DOC_DIR})
  file(MAKE_DIRECTORY ${doc_dir})
  foreach(doc IN LISTS CPACK_MATRIX_MAX_DEB_DOCS)
    if(NOT EXISTS ${doc})
      message(FATAL_ERROR "${doc} is not built: build first, then run cpack")
    endif()
    file(COPY ${doc} DESTINATION ${doc_dir}
         FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endforeach()
endif()
# The folders that cpack made there have the modes that the umask left them, and a package's
# folders are 0755.
file(CHMOD_RECURSE ${CPACK_TEMPORARY_DIRECTORY} DIRECTORY_PERMISSIONS
     OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
