# The Windows program: what it says about itself (a version resource and an application
# manifest, compiled by MinGW-w64's windres), a PE that comes out the same bytes in every
# build, and hardened as Microsoft's tools would make it.
enable_language(RC)

# The machine that the programs are built for, as the Windows presets name it, which the tests
# hold the programs and the zip's name to (tests/CMakeLists.txt).
set(MATRIX_MAX_PE_MACHINE "" CACHE STRING "The PE machine of the Windows programs: i386 or amd64")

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

# Hardened as Microsoft's compiler and linker make a console program by default. A stack
# protector, as /GS: GCC's libssp, linked statically as the rest is, seeds its guard with the
# system's random numbers through ADVAPI32.dll. The library's code is built with it too, so
# whatever links the library links libssp.
target_compile_options(matrix_max_core PUBLIC -fstack-protector-strong)
target_link_options(matrix_max_core PUBLIC -fstack-protector-strong)
target_compile_options(matrix_max PRIVATE -fstack-protector-strong)
# Loaded at a random address (ASLR), with its data not executable (DEP), which ld does by
# default and is said here all the same; and no Terminal Server compatibility shims. On x64 the
# whole 64-bit address space is used for ASLR. On x86 the program is marked as having no
# structured exception handler: it registers none, and GNU ld cannot write the table of them
# that SafeSEH wants. Control Flow Guard and CET shadow stacks are not to be had: this ld has
# no --guard-cf or --cetcompat.
target_link_options(matrix_max PRIVATE LINKER:--dynamicbase LINKER:--nxcompat LINKER:--tsaware)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  target_link_options(matrix_max PRIVATE LINKER:--high-entropy-va)
else()
  target_link_options(matrix_max PRIVATE LINKER:--no-seh)
endif()
