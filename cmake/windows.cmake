# The Windows program: what it says about itself (a version resource and an application
# manifest, compiled by MinGW-w64's windres), a PE that comes out the same bytes in every
# build, and the zip's text files with the line ends Windows expects.
enable_language(RC)

# matrix_max_resources(TARGET VERSION): TARGET says about itself what the program does, with
# VERSION (MAJOR.MINOR.PATCH) as its version. The tests give another version to a copy of the
# program, one whose parts all differ, where the project's may have equal ones.
function(matrix_max_resources target version)
  if(NOT version MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
    message(FATAL_ERROR "matrix_max_resources: ${version} is no version MAJOR.MINOR.PATCH")
  endif()
  set(rc ${PROJECT_SOURCE_DIR}/src/windows/matrix_max.rc)
  target_sources(${target} PRIVATE ${rc})
  target_compile_definitions(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:RC>:MATRIX_MAX_VERSION_MAJOR=${CMAKE_MATCH_1}>
    $<$<COMPILE_LANGUAGE:RC>:MATRIX_MAX_VERSION_MINOR=${CMAKE_MATCH_2}>
    $<$<COMPILE_LANGUAGE:RC>:MATRIX_MAX_VERSION_PATCH=${CMAKE_MATCH_3}>)
  # windres reads the manifest while compiling the script; a change to it must rebuild.
  set_property(SOURCE ${rc} TARGET_DIRECTORY ${target} APPEND PROPERTY OBJECT_DEPENDS
               ${PROJECT_SOURCE_DIR}/src/windows/matrix_max.manifest)
endfunction()
matrix_max_resources(matrix_max ${PROJECT_VERSION})

# The linker writes the build time into the PE header unless told not to. The builds that
# ship are stripped here, as binutils' strip would stamp the header again.
target_link_options(matrix_max PRIVATE LINKER:--no-insert-timestamp $<$<NOT:$<CONFIG:Debug>>:-s>)

# The zip's README.txt and LICENSE.txt: the sources' text with CR LF line ends.
configure_file(packaging/windows/README.txt README.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(LICENSE LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
