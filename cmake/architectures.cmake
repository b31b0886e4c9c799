# The reader of the table of the Debian architectures, cmake/architectures.txt, for CMake: each
# column is looked up by its name in the table's header row, the comment just above the rows,
# so that a column added anywhere changes nothing here (tools/architecture.sh is the shell's).
# MATRIX_MAX_ARCHITECTURES names another such table, for testing the readers.
if(NOT DEFINED MATRIX_MAX_ARCHITECTURES)
  get_filename_component(MATRIX_MAX_ARCHITECTURES ${CMAKE_CURRENT_LIST_DIR}/architectures.txt
                         ABSOLUTE)
endif()

# matrix_max_architecture_rows(HEADER ROWS): in HEADER, the names of the columns; in ROWS, each
# row with its values split by one space. A row whose values do not match the columns, or a
# table without the columns debian and native, ends the configure.
function(matrix_max_architecture_rows header_var rows_var)
  file(STRINGS ${MATRIX_MAX_ARCHITECTURES} lines)
  set(header "")
  set(rows "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^#")
      set(comment "${line}")
      continue()
    elseif(line MATCHES "^[ \t]*$")
      continue()
    endif()
    if(NOT header)
      string(REGEX REPLACE "^#[ \t]*" "" header "${comment}")
      string(REGEX REPLACE "[ \t]+" ";" header "${header}")
      if(NOT "debian" IN_LIST header OR NOT "native" IN_LIST header)
        message(FATAL_ERROR "${MATRIX_MAX_ARCHITECTURES}: no column debian or native in the "
                            "header row '${comment}'")
      endif()
    endif()
    string(REGEX REPLACE "[ \t]+" " " row "${line}")
    string(REPLACE " " ";" values "${row}")
    list(LENGTH values count)
    list(LENGTH header columns)
    if(NOT count EQUAL columns)
      message(FATAL_ERROR "${MATRIX_MAX_ARCHITECTURES}: the row '${row}' has ${count} values for "
                          "the ${columns} columns")
    endif()
    list(APPEND rows "${row}")
  endforeach()
  set(${header_var} "${header}" PARENT_SCOPE)
  set(${rows_var} "${rows}" PARENT_SCOPE)
endfunction()

# matrix_max_architectures(VAR ROWS): in VAR, the architectures (the column debian) of the rows
# ROWS, in the table's order: ALL, NATIVE (the build machine's own, whose column native is yes)
# or CROSS (every other).
function(matrix_max_architectures var which)
  matrix_max_architecture_rows(header rows)
  list(FIND header debian debian_at)
  list(FIND header native native_at)
  set(names "")
  set(natives 0)
  foreach(row IN LISTS rows)
    string(REPLACE " " ";" values "${row}")
    list(GET values ${debian_at} name)
    list(GET values ${native_at} native)
    if(NOT native MATCHES "^(yes|no)$")
      message(FATAL_ERROR "${MATRIX_MAX_ARCHITECTURES}: ${name} has native '${native}', not yes "
                          "or no")
    endif()
    if(native STREQUAL "yes")
      math(EXPR natives "${natives} + 1")
    endif()
    if(which STREQUAL "ALL"
       OR (which STREQUAL "NATIVE" AND native STREQUAL "yes")
       OR (which STREQUAL "CROSS" AND native STREQUAL "no"))
      list(APPEND names ${name})
    endif()
  endforeach()
  if(NOT natives EQUAL 1)
    message(FATAL_ERROR "${MATRIX_MAX_ARCHITECTURES}: ${natives} rows are marked native; exactly "
                        "one must be")
  endif()
  if(NOT which MATCHES "^(ALL|NATIVE|CROSS)$")
    message(FATAL_ERROR "matrix_max_architectures: the rows are ALL, NATIVE or CROSS, not ${which}")
  endif()
  set(${var} "${names}" PARENT_SCOPE)
endfunction()

# matrix_max_architecture(ARCH COLUMN VAR [COLUMN VAR]...): in each VAR, the value of COLUMN in
# the row of the architecture ARCH. A column or an architecture that the table lacks ends the
# configure.
function(matrix_max_architecture arch)
  matrix_max_architecture_rows(header rows)
  list(FIND header debian debian_at)
  set(found "")
  foreach(row IN LISTS rows)
    string(REPLACE " " ";" values "${row}")
    list(GET values ${debian_at} name)
    if(name STREQUAL arch)
      set(found "${values}")
    endif()
  endforeach()
  if(NOT found)
    message(FATAL_ERROR "${MATRIX_MAX_ARCHITECTURES} has no row for the architecture '${arch}'")
  endif()
  set(pairs ${ARGN})
  while(pairs)
    list(POP_FRONT pairs column var)
    if(NOT var)
      message(FATAL_ERROR "matrix_max_architecture: the column ${column} is given no variable")
    endif()
    list(FIND header ${column} at)
    if(at LESS 0)
      message(FATAL_ERROR "${MATRIX_MAX_ARCHITECTURES} has no column ${column}; the columns are "
                          "${header}")
    endif()
    list(GET found ${at} value)
    set(${var} "${value}" PARENT_SCOPE)
  endwhile()
endfunction()
