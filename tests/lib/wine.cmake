# Wine, which runs the Windows tests, in a prefix of this build tree's own. The prefix is made
# once and kept; its wineserver, started before the tests, is stopped when they are done, so
# that no process is left running.
find_program(WINE wine)
if(NOT WINE)
  message(FATAL_ERROR "The Windows tests run under Wine, and no wine was found on PATH. "
                      "Install Wine, or configure with -DBUILD_TESTING=OFF to build the program alone.")
endif()
get_filename_component(wine_dir ${WINE} DIRECTORY)
find_program(WINEBOOT wineboot HINTS ${wine_dir} REQUIRED)
find_program(WINESERVER wineserver HINTS ${wine_dir} REQUIRED)

if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(wine_arch win32)
else()
  set(wine_arch win64)
endif()
set(MATRIX_MAX_WINE_ENVIRONMENT
    WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix WINEARCH=${wine_arch} WINEDEBUG=-all
    "WINEDLLOVERRIDES=mscoree,mshtml=,winemenubuilder.exe=d")

# A program run under Wine as a desktop session runs it, with a folder XDG_RUNTIME_DIR of its
# own; the test scripts make theirs themselves.
set(MATRIX_MAX_DESKTOP_SESSION sh ${CMAKE_CURRENT_LIST_DIR}/desktop_session.sh)

# wine.start leaves the server up for the tests, with Wine's own processes, and wine.stop ends
# them; their session's folder, with what they wrote in wine.log, is kept in the build tree.
add_test(NAME wine.start COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/wine_start.sh ${WINESERVER} ${WINEBOOT}
                                 ${CMAKE_BINARY_DIR}/wine-session)
add_test(NAME wine.stop COMMAND sh -c "\"$0\" --kill; \"$0\" --wait" ${WINESERVER})
set_property(TEST wine.start wine.stop PROPERTY ENVIRONMENT ${MATRIX_MAX_WINE_ENVIRONMENT})
set_property(TEST wine.start wine.stop PROPERTY LABELS wine)
set_tests_properties(wine.start PROPERTIES FIXTURES_SETUP wine)
set_tests_properties(wine.stop PROPERTIES FIXTURES_CLEANUP wine)

# under_wine(TEST...): these tests, of the folder that calls this, run under Wine, in the
# prefix, once it is made.
function(under_wine)
  set_property(TEST ${ARGN} APPEND PROPERTY ENVIRONMENT ${MATRIX_MAX_WINE_ENVIRONMENT})
  set_property(TEST ${ARGN} APPEND PROPERTY FIXTURES_REQUIRED wine)
endfunction()
