# Configures, builds and packages the project in a build tree of its own, with the time given
# in the environment as SOURCE_DATE_EPOCH, the way a distribution's build gives it; the tests
# do not build, so that only the program and its package are made.
#
# usage: cmake -DSOURCE_DIR=DIR -DBINARY_DIR=DIR -DEPOCH=SECONDS [-DGENERATOR=NAME]
#              [-DCXX_COMPILER=PATH] [-DCACHE_VARIABLE=VALUE...]
#              -P tests/package/given_date.cmake
# Each CACHE_VARIABLE=VALUE is the cache variable VARIABLE of the tree, such as its
# CMAKE_TOOLCHAIN_FILE, MATRIX_MAX_DEBIAN_ARCH or MATRIX_MAX_PORTABLE.
foreach(required IN ITEMS SOURCE_DIR BINARY_DIR EPOCH)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=DIR -DBINARY_DIR=DIR -DEPOCH=SECONDS "
                        "[-DGENERATOR=NAME] [-DCXX_COMPILER=PATH] [-DCACHE_VARIABLE=VALUE...] "
                        "-P tests/package/given_date.cmake")
  endif()
endforeach()

set(options -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo)
if(GENERATOR)
  list(APPEND options -G ${GENERATOR})
endif()
if(CXX_COMPILER)
  list(APPEND options -DCMAKE_CXX_COMPILER=${CXX_COMPILER})
endif()
get_cmake_property(variables VARIABLES)
foreach(variable IN LISTS variables)
  if(variable MATCHES "^CACHE_(.+)$")
    list(APPEND options "-D${CMAKE_MATCH_1}=${${variable}}")
  endif()
endforeach()

# A fresh tree each time: a cache left from an earlier run would keep that run's time.
file(REMOVE_RECURSE ${BINARY_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${EPOCH}
                        ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BINARY_DIR} ${options}
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY_DIR} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_CPACK_COMMAND} --config ${BINARY_DIR}/CPackConfig.cmake
                WORKING_DIRECTORY ${BINARY_DIR} COMMAND_ERROR_IS_FATAL ANY)
