# What is installed, and the packages made of it: a .deb on Linux, a zip on Windows, and a
# tarball of the portable build (MATRIX_MAX_PORTABLE).
include(GNUInstallDirs)

# Who makes the packages, in the one place it is written.
set(MATRIX_MAX_MAINTAINER "The matrix_max authors <maintainers@users.noreply.c-seed-d7c98684.example>")

# The report that the program writes, byte for byte, with "\n" line ends: what the end-to-end
# tests expect, and the sample that every document the build makes shows, from
# MATRIX_MAX_REPORT_TEXT (the report less its last line end, for a placeholder that is a line
# of its own). README.md, which no build makes, is held to it by tests/build/documents.sh. A
# change to the report configures again.
set(MATRIX_MAX_REPORT ${PROJECT_SOURCE_DIR}/tests/e2e/expected/report.txt)
file(READ ${MATRIX_MAX_REPORT} MATRIX_MAX_REPORT_TEXT)
string(REGEX REPLACE "\n$" "" MATRIX_MAX_REPORT_TEXT "${MATRIX_MAX_REPORT_TEXT}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${MATRIX_MAX_REPORT})

# The manual page's sample: the report as roff takes it as text, each backslash escaped and a
# line that starts with . or ', which roff would read as a request, started with \&.
string(REPLACE "\\" "\\e" MATRIX_MAX_MAN_REPORT "${MATRIX_MAX_REPORT_TEXT}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" MATRIX_MAX_MAN_REPORT "${MATRIX_MAX_MAN_REPORT}")

# The manual page's date, the same in the .deb and in the portable tarball: the day of the
# source's time (SOURCE_DATE_EPOCH, cmake/reproducible.cmake), in UTC.
string(TIMESTAMP MATRIX_MAX_MAN_DATE "%Y-%m-%d" UTC)

if(WIN32)
  # A file, not a target: CPack's strip would stamp the PE with the time it runs. The program
  # is stripped when it is linked (cmake/windows.cmake).
  install(PROGRAMS $<TARGET_FILE:matrix_max> DESTINATION .)
  # The zip's README.txt and LICENSE.txt: the sources' text with CR LF line ends, the README
  # with the report and its size on Windows, where each of its lines ends in CR LF.
  # configure_file's NEWLINE_STYLE ends the source's lines alone, not those of what it puts in.
  string(REPLACE "\n" "\r\n" MATRIX_MAX_WINDOWS_REPORT "${MATRIX_MAX_REPORT_TEXT}")
  string(LENGTH "${MATRIX_MAX_WINDOWS_REPORT}\r\n" MATRIX_MAX_REPORT_CRLF_BYTES)
  string(REGEX MATCHALL "\n" line_ends "${MATRIX_MAX_WINDOWS_REPORT}\r\n")
  list(LENGTH line_ends MATRIX_MAX_REPORT_LINES)
  configure_file(packaging/windows/README.txt.in README.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(LICENSE LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${PROJECT_BINARY_DIR}/README.txt ${PROJECT_BINARY_DIR}/LICENSE.txt DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_CHECKSUM SHA256)
  # The staged program signed where a key is given (cmake/authenticode.cmake); the zip's
  # members in sorted order, whatever order the file system lists them in; and the installers
  # made of the same staged files (cmake/msi.cmake).
  list(APPEND CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/cpack-authenticode.cmake)
  list(APPEND CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/cpack-zip-order.cmake
                                       ${PROJECT_SOURCE_DIR}/cmake/cpack-msi.cmake)
elseif(MATRIX_MAX_PORTABLE)
  # The portable build's tarball (cmake/portable.cmake): one top folder, named as the tarball,
  # with the program, its manual page, a README and the licence. The program keeps its symbol
  # table, which the package tests read its protections from, as a static program has no
  # dynamic symbols; its debug information is taken out, as a strip would.
  install(PROGRAMS $<TARGET_FILE:matrix_max> DESTINATION .)
  add_custom_command(TARGET matrix_max POST_BUILD
                     COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment --strip-debug $<TARGET_FILE:matrix_max>)
  configure_file(man/matrix_max.1.in matrix_max.1 @ONLY)
  list(GET CMAKE_SYSTEM_PROCESSOR 0 MATRIX_MAX_PORTABLE_PROCESSOR)
  if(MATRIX_MAX_LINKAGE STREQUAL "static")
    set(MATRIX_MAX_PORTABLE_ASLR [[
- It is linked at a fixed address (this architecture's C library cannot be
  linked static and position-independent): the system gives its image no
  address randomisation, though its stack and heap still get it.]])
  else()
    set(MATRIX_MAX_PORTABLE_ASLR [[
- It is position-independent (static-pie): its image gets the system's address
  randomisation, as a dynamically linked program's does.]])
  endif()
  # The README shows the report, each line indented as its other examples are.
  string(REGEX REPLACE "([^\n]+)" "  \\1" MATRIX_MAX_PORTABLE_REPORT "${MATRIX_MAX_REPORT_TEXT}")
  configure_file(packaging/portable/README.txt.in README.txt @ONLY)
  configure_file(LICENSE LICENSE.txt COPYONLY)
  install(FILES ${PROJECT_BINARY_DIR}/matrix_max.1 ${PROJECT_BINARY_DIR}/README.txt
                ${PROJECT_BINARY_DIR}/LICENSE.txt DESTINATION .)
  set(CPACK_GENERATOR TGZ)
  set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-linux-${MATRIX_MAX_PORTABLE_ARCH})
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  # Written again in sorted order, with the source's time and root's owner
  # (cmake/cpack-tarball.cmake).
  list(APPEND CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/cpack-tarball.cmake)
else()
  set(CPACK_DEBIAN_PACKAGE_NAME matrix-max) # Debian's package names have no underscore
  set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_DEBIAN_PACKAGE_NAME})
  install(TARGETS matrix_max RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The compilers' names and versions are of no use to the program; Debian's own strip takes
  # them out too.
  add_custom_command(TARGET matrix_max POST_BUILD
                     COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment $<TARGET_FILE:matrix_max>)

  # The manual page and the changelog, dated with the source's time, and compressed as
  # Debian's policy has them: gzip -9n, with no name or time in the header. Only the changelog's
  # top entry, this version's, has placeholders; the earlier ones are written out as they were
  # released (RELEASING.md), since configure_file fills every placeholder in the file.
  find_program(GZIP gzip REQUIRED)
  string(TIMESTAMP MATRIX_MAX_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
  configure_file(packaging/debian/changelog.in changelog @ONLY)
  configure_file(man/matrix_max.1.in matrix_max.1 @ONLY)
  foreach(doc IN ITEMS ${PROJECT_BINARY_DIR}/matrix_max.1 ${PROJECT_BINARY_DIR}/changelog)
    get_filename_component(name ${doc} NAME)
    add_custom_command(OUTPUT ${name}.gz
                       COMMAND ${GZIP} -9n -c ${doc} > ${name}.gz
                       DEPENDS ${doc}
                       COMMENT "Compressing ${name}" VERBATIM)
    list(APPEND compressed ${PROJECT_BINARY_DIR}/${name}.gz)
  endforeach()
  add_custom_target(compressed_docs ALL DEPENDS ${compressed})
  install(FILES ${PROJECT_BINARY_DIR}/matrix_max.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  # The copyright and the changelog are the .deb's, in Debian's formats and naming the
  # package's maintainer: a plain install is the program and its manual page, and a
  # distribution that packages the source ships its own. cpack puts them in the .deb's staging
  # folder (cmake/cpack-staging.cmake).
  set(CPACK_MATRIX_MAX_DEB_DOCS ${PROJECT_SOURCE_DIR}/packaging/debian/copyright ${PROJECT_BINARY_DIR}/changelog.gz)
  set(CPACK_MATRIX_MAX_DEB_DOC_DIR ${doc_dir})

  # cmake --install lists the files it wrote in the build tree, in one file that the next install
  # overwrites, whatever its prefix, and that a user cannot overwrite once root has installed
  # from the same tree. So an install into its prefix also leaves its own list there, as the last
  # file it writes, and the undo reads that one; and the build tree's list of an earlier install
  # is removed first, so that whoever wrote it, this install can write its own. A staged install
  # (DESTDIR, as cpack and packagers make) leaves no list: the package manager keeps its own.
  install(CODE "file(REMOVE \"${PROJECT_BINARY_DIR}/install_manifest.txt\")")
  string(CONFIGURE [[
if("$ENV{DESTDIR}" STREQUAL "")
  set(own_list "${CMAKE_INSTALL_PREFIX}/@doc_dir@/install_manifest.txt")
  message(STATUS "Installing: ${own_list}")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${own_list}")
  list(JOIN CMAKE_INSTALL_MANIFEST_FILES "\n" files)
  file(WRITE "${own_list}" "${files}\n")
endif()
]] install_list @ONLY)
  # Deferred to the end of the top folder, so that it comes after every other install rule.
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL install CODE "${install_list}")

  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  # The package is for the machine the program is built for: a cross build's toolchain file
  # names its Debian architecture, and a native build's is the build machine's own.
  if(CMAKE_CROSSCOMPILING)
    if(NOT MATRIX_MAX_DEBIAN_ARCH)
      message(FATAL_ERROR "the toolchain file names no Debian architecture (MATRIX_MAX_DEBIAN_ARCH)")
    endif()
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${MATRIX_MAX_DEBIAN_ARCH})
    # Its Depends come from dpkg-shlibdeps run on the staged program against the target's own
    # C library, by a script of ours in place of CPack's (cmake/cpack-cross-depends.cmake).
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
    set(CPACK_MATRIX_MAX_LIBRARY_DIRS ${MATRIX_MAX_LIBRARY_DIRS})
    set(CPACK_MATRIX_MAX_READELF ${CMAKE_READELF})
    set(CPACK_MATRIX_MAX_PROGRAM ${CMAKE_INSTALL_BINDIR}/matrix_max)
    list(APPEND CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/cpack-cross-depends.cmake)
  else()
    find_program(DPKG dpkg)
    if(DPKG)
      execute_process(COMMAND ${DPKG} --print-architecture
                      OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE)
    endif()
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  endif()
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${MATRIX_MAX_MAINTAINER})
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
      "prints a built-in table of integers and its largest value, then runs PAUSE")
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [[
matrix_max writes a built-in table of three rows and four columns of integers,
then a line with the table's largest value and its zero-based row and column.
It then hands the command PAUSE to the system's command interpreter, so that
on the Windows console the report stays on screen until a key is pressed. It
reads no input.

On Linux, /bin/sh has no PAUSE command: the shell says so on standard error
and matrix_max exits with the shell's status, 127. That is the expected
outcome, not a failure.]])
endif()
# The portable program keeps its symbol table (above).
if(MATRIX_MAX_PORTABLE)
  set(CPACK_STRIP_FILES OFF)
else()
  set(CPACK_STRIP_FILES ON)
endif()
set(CPACK_PACKAGE_VENDOR "The matrix_max authors")
set(CPACK_PACKAGE_CONTACT ${MATRIX_MAX_MAINTAINER})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)

# Read by cpack as it starts: it packages only what was built, and with the time of the source,
# in UTC (the zip's time stamps are local times), whatever its own environment says.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake)
string(CONFIGURE [[
if(NOT EXISTS "$<TARGET_FILE:matrix_max>")
  message(FATAL_ERROR "$<TARGET_FILE_NAME:matrix_max> is not built: build first "
                      "(cmake --build on this build tree, or its build preset), then run cpack")
endif()
set(ENV{SOURCE_DATE_EPOCH} "@MATRIX_MAX_SOURCE_DATE_EPOCH@")
set(ENV{TZ} UTC)
]] cpack_project_config @ONLY)
file(GENERATE OUTPUT ${CPACK_PROJECT_CONFIG_FILE} CONTENT "${cpack_project_config}")
include(CPack)
