# build.labels refuses what it is there to refuse: a project of a few lines, whose tests are
# each labelled wrongly in one way (named after no folder of tests/, without its family's
# label, with another family's label for its own or beside it) and one rightly, is configured
# with the build's generator, and labels.cmake, run on its tree, fails naming each wrong test
# and not the right one.
#
# usage: cmake -DCTEST=PATH -DGENERATOR=NAME -DMAKE_PROGRAM=PATH -DTESTS_DIR=DIR -DWORK_DIR=DIR
#              -P labels_refused.cmake
cmake_policy(VERSION 3.25)
foreach(variable IN ITEMS CTEST GENERATOR MAKE_PROGRAM TESTS_DIR WORK_DIR)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "usage: cmake -DCTEST=PATH -DGENERATOR=NAME -DMAKE_PROGRAM=PATH "
                        "-DTESTS_DIR=DIR -DWORK_DIR=DIR -P ${CMAKE_SCRIPT_MODE_FILE}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
file(WRITE ${WORK_DIR}/source/CMakeLists.txt [[
cmake_minimum_required(VERSION 3.25)
project(labels_refused NONE)
enable_testing()
foreach(test IN ITEMS build.right bogus.named e2e.unlabelled package.beside lib.other)
  add_test(NAME ${test} COMMAND true)
endforeach()
set_property(TEST build.right PROPERTY LABELS build)
set_property(TEST bogus.named PROPERTY LABELS bogus)
set_property(TEST package.beside PROPERTY LABELS package build)
set_property(TEST lib.other PROPERTY LABELS unit)
]])
execute_process(COMMAND ${CMAKE_COMMAND} -S ${WORK_DIR}/source -B ${WORK_DIR}/build -G ${GENERATOR}
                        -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the project of wrong labels does not configure: ${output}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -DCTEST=${CTEST} -DBUILD_DIR=${WORK_DIR}/build
                        -DTESTS_DIR=${TESTS_DIR} -P ${CMAKE_CURRENT_LIST_DIR}/labels.cmake
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
message("${output}")
if(status EQUAL 0)
  message(FATAL_ERROR "labels.cmake passed tests labelled wrongly")
endif()
# The message wraps its lines: it is read as one.
string(REGEX REPLACE "[ \n]+" " " said "${output}")
foreach(complaint IN ITEMS "bogus.named: bogus is no family" "e2e.unlabelled: no label e2e"
                           "package.beside: labels other than package" "lib.other: no label lib")
  string(FIND "${said}" "${complaint}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "labels.cmake did not say '${complaint}'")
  endif()
endforeach()
if(said MATCHES "build\\.right")
  message(FATAL_ERROR "labels.cmake named build.right, which carries its family's label alone")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
