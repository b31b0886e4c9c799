# The same source gives the same programs and packages, byte for byte, wherever it is built,
# whenever, and by whom.

# The time that the packages, their changelog and the manual page carry: SOURCE_DATE_EPOCH as
# the environment gives it, else the time of the commit built, else (a source with no git, such
# as a tarball) the time of this project's CMakeLists.txt.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(MATRIX_MAX_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  find_package(Git QUIET)
  set(commit_time "")
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --show-toplevel
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE git_top OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE git_status ERROR_QUIET)
    file(REAL_PATH ${PROJECT_SOURCE_DIR} source_dir)
    # Only the project's own repository: a tarball unpacked inside another one is no commit of it.
    if(git_status EQUAL 0 AND git_top STREQUAL source_dir)
      execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
                      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                      OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      # A new commit or checkout configures again, and so takes the new commit's time.
      execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --absolute-git-dir
                      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                      OUTPUT_VARIABLE git_dir OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      if(EXISTS ${git_dir}/logs/HEAD)
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${git_dir}/logs/HEAD)
      endif()
    endif()
  endif()
  if(commit_time MATCHES "^[0-9]+$")
    set(MATRIX_MAX_SOURCE_DATE_EPOCH ${commit_time})
  else()
    file(TIMESTAMP ${PROJECT_SOURCE_DIR}/CMakeLists.txt MATRIX_MAX_SOURCE_DATE_EPOCH "%s" UTC)
  endif()
  # string(TIMESTAMP) reads it from the environment.
  set(ENV{SOURCE_DATE_EPOCH} ${MATRIX_MAX_SOURCE_DATE_EPOCH})
endif()
if(NOT MATRIX_MAX_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is '${MATRIX_MAX_SOURCE_DATE_EPOCH}', not a number of seconds")
endif()

# No build path in the binaries: not in their debug information, nor so in the ELF build-id,
# nor in __FILE__. The build tree is mapped last, as the last map that matches wins.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)

# What is packaged has the same modes whatever the umask. install() sets the files' modes
# itself, but the folders that it and cpack make are left as the umask has them, whatever
# their DEFAULT_DIRECTORY_PERMISSIONS say: cpack sets them once it has staged the files. And
# the .deb's own members are set right after it is made, before any later script reads it.
list(APPEND CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/cpack-staging.cmake)
list(APPEND CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/cpack-deb-modes.cmake)
