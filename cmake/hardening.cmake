# On Linux, the hardening that Debian builds its own packages with (dpkg-buildflags with
# hardening=+all): a fortified C library where the build optimises, the strong stack
# protector, format strings checked, a position-independent executable, and full RELRO with
# BIND_NOW. The Windows builds are not hardened this way.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  include(CheckPIESupported)
  check_pie_supported()
  add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
  add_link_options(LINKER:-z,relro LINKER:-z,now)
  # _FORTIFY_SOURCE needs the optimiser, and the sanitizers check the same calls their own way.
  if(NOT MATRIX_MAX_SANITIZE)
    add_compile_options($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE>
                        $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-D_FORTIFY_SOURCE=2>)
  endif()
endif()
