# What the Windows program says about itself, and its PE header. Included by
# windows.cmake, whose Wine environment and fixture these tests share.

add_executable(version_info version_info.cpp)
target_link_libraries(version_info PRIVATE version)
target_link_options(version_info PRIVATE -static)
matrix_max_strict(version_info)

# The version resource as the expected text, with the version project() gives; the manifest as
# its source, byte for byte.
configure_file(expected/version_info.txt.in expected/version_info.txt @ONLY)
add_test(NAME build.version_info
         COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/version_info.sh ${WINE} $<TARGET_FILE:version_info>
                 $<TARGET_FILE:matrix_max> ${CMAKE_CURRENT_BINARY_DIR}/expected/version_info.txt
                 ${PROJECT_SOURCE_DIR}/src/windows/matrix_max.manifest)

# The machine comes from the toolchain's CMAKE_SYSTEM_PROCESSOR, not from what the compiler
# turned out to build, so that a toolchain file with the wrong compiler fails here.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86")
  set(pe_machine i386)
elseif(CMAKE_SYSTEM_PROCESSOR STREQUAL "AMD64")
  set(pe_machine amd64)
else()
  message(FATAL_ERROR "No PE machine known for CMAKE_SYSTEM_PROCESSOR ${CMAKE_SYSTEM_PROCESSOR}")
endif()
add_test(NAME build.pe_header
         COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/pe_header.sh $<TARGET_FILE:matrix_max> ${pe_machine})
