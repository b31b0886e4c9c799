# Run by cpack once it has made the packages. A .deb is an ar archive whose three members
# (debian-binary, control.tar.gz, data.tar.*) carry in their headers the modes that the umask
# gave them on disk; each is made 0644, as dpkg-deb writes them.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  set(header 8) # after "!<arch>\n"
  foreach(member IN ITEMS debian-binary control.tar data.tar)
    file(READ ${package} name OFFSET ${header} LIMIT 16)
    if(NOT name MATCHES "^${member}")
      message(FATAL_ERROR "${package}: no ${member} at byte ${header}, but '${name}'")
    endif()
    # A header: name (16 bytes), time (12), owner (6), group (6), mode (8), size (10), "`\n".
    math(EXPR mode_at "${header} + 40")
    execute_process(COMMAND printf "%-8s" 100644
                    COMMAND dd of=${package} bs=1 seek=${mode_at} conv=notrunc status=none
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${package}: cannot write the mode of ${member}")
    endif()
    math(EXPR size_at "${header} + 48")
    file(READ ${package} size OFFSET ${size_at} LIMIT 12)
    # The size, padded with spaces, and the header's end marker: anything else means that the
    # walk has lost its way, and the mode would be written over some other bytes.
    if(NOT size MATCHES "^([0-9]+) *`\n$")
      message(FATAL_ERROR "${package}: no header of ${member} at byte ${header}")
    endif()
    # A member of odd size is followed by one byte of padding: members start on even bytes.
    math(EXPR header "${header} + 60 + ${CMAKE_MATCH_1} + ${CMAKE_MATCH_1} % 2")
  endforeach()
  # The walk ends where the archive does, or it has not been read as dpkg-deb reads it.
  file(SIZE ${package} package_size)
  if(NOT header EQUAL package_size)
    message(FATAL_ERROR "${package}: its members end at byte ${header}, but it has ${package_size}")
  endif()
endforeach()
