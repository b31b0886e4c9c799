# The tests on Windows, run under Wine in a prefix of this build tree's own.

find_program(WINE wine)
if(NOT WINE)
  message(FATAL_ERROR "The Windows tests run under Wine, and no wine was found on PATH. "
                      "Install Wine, or configure with -DBUILD_TESTING=OFF to build the program alone.")
endif()
get_filename_component(wine_dir ${WINE} DIRECTORY)
find_program(WINEBOOT wineboot HINTS ${wine_dir} REQUIRED)
find_program(WINESERVER wineserver HINTS ${wine_dir} REQUIRED)

# Wine finds no MinGW runtime DLLs: the tests, like the program, carry what they need.
target_link_options(unit_tests PRIVATE -static)
set_property(TARGET unit_tests PROPERTY CROSSCOMPILING_EMULATOR ${WINE})
foreach(helper IN ITEMS fake_interpreter exit_code)
  add_executable(${helper} ${helper}.cpp)
  target_link_options(${helper} PRIVATE -static)
  matrix_max_strict(${helper})
endforeach()

# One Wine process for all the unit tests.
add_test(NAME unit COMMAND unit_tests)

# One test for each case that the script defines.
include(e2e/cases.cmake)
set(e2e_script ${CMAKE_CURRENT_SOURCE_DIR}/e2e/windows.sh)
e2e_cases(e2e_cases ${e2e_script})
foreach(case IN LISTS e2e_cases)
  add_test(NAME e2e.${case}
           COMMAND sh ${e2e_script} ${case} ${WINE}
                   $<TARGET_FILE:matrix_max> ${report} $<TARGET_FILE:fake_interpreter>
                   $<TARGET_FILE:exit_code>)
  list(APPEND e2e_tests e2e.${case})
endforeach()
set_property(TEST ${e2e_tests} PROPERTY LABELS e2e)

# What the program imports: system DLLs only.
add_test(NAME build.imports
         COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/imports.sh ${CMAKE_OBJDUMP} $<TARGET_FILE:matrix_max>
                 KERNEL32.dll msvcrt.dll)

# The prefix is made once and kept; its wineserver is stopped when the tests are done, so that
# no process is left running.
add_test(NAME wine.start COMMAND ${WINEBOOT} --init)
add_test(NAME wine.stop COMMAND sh -c "\"$0\" --kill; \"$0\" --wait" ${WINESERVER})

include(windows_package.cmake)

get_property(tests DIRECTORY PROPERTY TESTS)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(wine_arch win32)
else()
  set(wine_arch win64)
endif()
set_tests_properties(${tests} PROPERTIES ENVIRONMENT
  "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix;WINEARCH=${wine_arch};WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml=,winemenubuilder.exe=d")
list(REMOVE_ITEM tests wine.start wine.stop)
set_tests_properties(wine.start PROPERTIES FIXTURES_SETUP wine)
set_tests_properties(wine.stop PROPERTIES FIXTURES_CLEANUP wine)
set_tests_properties(${tests} PROPERTIES FIXTURES_REQUIRED wine)
