# What is installed, and the packages made of it: a .deb on Linux, a zip on Windows.
include(GNUInstallDirs)
if(WIN32)
  # A file, not a target: CPack's strip would stamp the PE with the time it runs. The program
  # is stripped when it is linked (cmake/windows.cmake).
  install(PROGRAMS $<TARGET_FILE:matrix_max> DESTINATION .)
  install(FILES ${PROJECT_BINARY_DIR}/README.txt ${PROJECT_BINARY_DIR}/LICENSE.txt DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_CHECKSUM SHA256)
else()
  install(TARGETS matrix_max RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_PACKAGE_NAME matrix-max) # Debian's package names have no underscore
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
endif()
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_VENDOR "The matrix_max authors")
set(CPACK_PACKAGE_CONTACT "The matrix_max authors")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
include(CPack)
