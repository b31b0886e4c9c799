# Run by cpack once it has made the packages, before it writes their checksums: beside each
# Windows zip, its installer, matrix_max-VERSION-SYSTEM.msi, made of the same staged files
# (cmake/msi.cmake), so that it holds the program that the zip holds, signed where it is.
include(${CMAKE_CURRENT_LIST_DIR}/msi.cmake)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "-(win32|win64)\\.zip$")
    continue()
  endif()
  set(system ${CMAKE_MATCH_1})
  # The zip is made in cpack's own folder, and copied into the package folder once this has
  # run; the installer is written there.
  get_filename_component(name ${package} NAME_WLE)
  set(msi ${CPACK_PACKAGE_DIRECTORY}/${name}.msi)
  matrix_max_msi(${CPACK_TEMPORARY_DIRECTORY} ${CPACK_PACKAGE_VERSION} ${system}
                 "${CPACK_PACKAGE_VENDOR}" ${msi})
  message(STATUS "Installer: ${msi}")
endforeach()
