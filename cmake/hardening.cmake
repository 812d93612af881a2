# The hardening Debian builds its packages with (dpkg-buildflags, with bindnow): fortified
# C library calls, stack protector and stack clash protection, format strings checked,
# position-independent programs, and relocations read-only and bound at start. (Control-
# flow protection is left out, as Debian 12 does: its C library's start files lack it, so
# a program could not claim it.) On in every optimised build; the sanitizer
# and fuzz builds (their own instrumentation), unoptimised Debug builds (where
# _FORTIFY_SOURCE does nothing but warn) and the browser build (no ELF program) leave it out.
include(CheckCXXCompilerFlag)
include(CheckPIESupported)

option(TUERGONG_HARDEN "Build with Debian's hardening flags" ON)
if(TUERGONG_HARDEN AND NOT TUERGONG_SANITIZE AND NOT TUERGONG_FUZZ AND NOT EMSCRIPTEN
   AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 -fstack-protector-strong
                      -Wformat -Werror=format-security)
  foreach(flag -fstack-clash-protection)
    string(MAKE_C_IDENTIFIER "HAVE${flag}" have)
    check_cxx_compiler_flag(${flag} ${have})
    if(${have})
      add_compile_options(${flag})
    endif()
  endforeach()
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
