# The Windows program: what it says about itself (a version resource and an application
# manifest, compiled by MinGW-w64's windres), a PE that comes out the same bytes in every
# build, and the zip's text files with the line ends Windows expects.
enable_language(RC)

set(windows_dir ${PROJECT_SOURCE_DIR}/src/windows)
target_sources(matrix_max PRIVATE ${windows_dir}/matrix_max.rc)
set_property(SOURCE ${windows_dir}/matrix_max.rc APPEND PROPERTY COMPILE_DEFINITIONS
  MATRIX_MAX_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
  MATRIX_MAX_VERSION_MINOR=${PROJECT_VERSION_MINOR}
  MATRIX_MAX_VERSION_PATCH=${PROJECT_VERSION_PATCH})
# windres reads the manifest while compiling the script; a change to it must rebuild.
set_property(SOURCE ${windows_dir}/matrix_max.rc APPEND PROPERTY OBJECT_DEPENDS
  ${windows_dir}/matrix_max.manifest)

# The linker writes the build time into the PE header unless told not to. The builds that
# ship are stripped here, as binutils' strip would stamp the header again.
target_link_options(matrix_max PRIVATE LINKER:--no-insert-timestamp $<$<NOT:$<CONFIG:Debug>>:-s>)

# The zip's README.txt and LICENSE.txt: the sources' text with CR LF line ends.
configure_file(packaging/windows/README.txt README.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(LICENSE LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
