# On Linux, the hardening that Debian builds its own packages with (dpkg-buildflags with
# hardening=+all, the same on every Debian 12 architecture): a fortified C library where the
# build optimises, the strong stack protector, format strings checked, no __DATE__ or __TIME__,
# a position-independent executable, and full RELRO with BIND_NOW. On top of that, what the
# OpenSSF's compiler options hardening guide for C and C++ asks for and this toolchain has.
# The Windows builds are hardened in cmake/windows.cmake.

# The build types of the project's own, Release, RelWithDebInfo and MinSizeRel (and a build that
# names none, which CMakeLists.txt makes RelWithDebInfo), are optimised and fortified as below.
# Others take their optimisation and fortification from the flags they are given alone: Debug
# has neither, and None, the type that Debian's packaging passes, has the packager's own
# (CXXFLAGS, with CPPFLAGS added to them, and LDFLAGS, as dpkg-buildflags gives them). The
# other protections below are added to the packager's, which they do not undo.

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  include(CheckPIESupported)
  check_pie_supported()
  add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security -Wdate-time)
  add_link_options(LINKER:-z,relro LINKER:-z,now)

  # A large frame is probed page by page, so that it cannot step over the guard page into
  # another mapping. GCC 12 takes the flag for riscv64 too, but probes nothing there.
  add_compile_options(-fstack-clash-protection)
  # The stack is never executable. The compiler marks each object it makes so, but the MIPS C
  # library's start files ask for an executable stack, and one object that asks is enough for
  # the linker to give the whole program one.
  add_link_options(LINKER:-z,noexecstack)
  # The optimiser may not drop a check for null, assume that signed arithmetic never wraps, or
  # reorder accesses on the assumption that pointers of different types never alias.
  add_compile_options(-fno-delete-null-pointer-checks -fno-strict-overflow -fno-strict-aliasing)
  # The C++ library checks its preconditions (an index within a std::array, for one). Its
  # checks are inline and end in the C library's abort, so the program still needs the C
  # library alone.
  add_compile_options(-D_GLIBCXX_ASSERTIONS)

  # Indirect branches land only where the compiler marked a target. Only x86 has this. The
  # program comes out without the ELF mark that would turn it on, as Debian 12's own start
  # files carry none and the linker marks a program only when every object it links is marked;
  # the marked branch targets are there for when they do.
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86|x86)$")
    add_compile_options(-fcf-protection=full)
  endif()

  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # An executable stack for a nested function's trampoline, and text whose bidirectional
    # control characters make it read otherwise than it compiles, are warned of (and so fail).
    add_compile_options(-Wtrampolines -Wbidi-chars=any)
    # Locals start zeroed rather than with what the stack held. Not in the builds that look for
    # uninitialised reads, which this would hide; Clang 14 takes it only behind a flag that
    # says it will go away.
    if(NOT MATRIX_MAX_SANITIZE AND NOT MATRIX_MAX_VALGRIND)
      add_compile_options(-ftrivial-auto-var-init=zero)
    endif()
  endif()

  # _FORTIFY_SOURCE needs the optimiser, and the sanitizers check the same calls their own way.
  # Level 3 also checks against sizes known only at run time.
  if(NOT MATRIX_MAX_SANITIZE)
    add_compile_options($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE>
                        $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-D_FORTIFY_SOURCE=3>)
  endif()
endif()
