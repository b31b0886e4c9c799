# The .deb that cpack makes of this build, checked after it is made: the package test preset
# runs these tests (label "package"), and the other test presets leave them out. A tool not
# found here makes the tests that need it fail, not pass unseen.
find_program(DPKG dpkg)
find_program(DPKG_DEB dpkg-deb)
find_program(MAN man)
find_program(LINTIAN lintian)
set(deb_arch unknown)
if(DPKG)
  execute_process(COMMAND ${DPKG} --print-architecture OUTPUT_VARIABLE deb_arch
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
set(deb ${CMAKE_BINARY_DIR}/${CPACK_DEBIAN_PACKAGE_NAME}_${PROJECT_VERSION}_${deb_arch}.deb)

foreach(case IN ITEMS fields files manual lintian program)
  add_test(NAME package.${case}
           COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/package/deb.sh ${case} ${deb} ${PROJECT_VERSION}
                   ${deb_arch} ${CMAKE_CURRENT_SOURCE_DIR}/expected ${report} ${DPKG_DEB} ${MAN}
                   ${LINTIAN})
  set_tests_properties(package.${case} PROPERTIES LABELS package)
endforeach()
