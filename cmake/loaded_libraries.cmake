# Libraries the programs load at run time (dlopen) are not among their NEEDED entries, so
# dpkg-shlibdeps cannot see them: the Debian packages that provide SDL2 and PulseAudio's
# client library are looked up here and added to the package's dependencies (CPack
# appends what dpkg-shlibdeps finds).
find_program(DPKG_QUERY dpkg-query)

# tuergong_loaded_library(SDL2 libSDL2-2.0.so.0 <hint dir>): the cache variable
# TUERGONG_SDL2_DEB_PACKAGE names the package; set it by hand where dpkg cannot tell.
function(tuergong_loaded_library name library hint)
  find_library(TUERGONG_${name}_RUNTIME NAMES ${library} HINTS ${hint})
  set(TUERGONG_${name}_DEB_PACKAGE "" CACHE STRING "Debian package that provides ${library}")
  set(package "${TUERGONG_${name}_DEB_PACKAGE}")
  if(NOT package AND TUERGONG_${name}_RUNTIME AND DPKG_QUERY)
    execute_process(COMMAND ${DPKG_QUERY} -S ${TUERGONG_${name}_RUNTIME}
                    OUTPUT_VARIABLE owner ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    # "libsdl2-2.0-0:amd64: /usr/lib/x86_64-linux-gnu/libSDL2-2.0.so.0"
    string(REGEX MATCH "^[^:]+" package "${owner}")
    set(TUERGONG_${name}_DEB_PACKAGE "${package}" CACHE STRING
        "Debian package that provides ${library}" FORCE)
  endif()
  if(package)
    if(CPACK_DEBIAN_PACKAGE_DEPENDS)
      set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CPACK_DEBIAN_PACKAGE_DEPENDS}, ${package}"
          PARENT_SCOPE)
    else()
      set(CPACK_DEBIAN_PACKAGE_DEPENDS "${package}" PARENT_SCOPE)
    endif()
  endif()
endfunction()

# The names as in src/platform/sound/sdl_library.h and pulse_library.h.
if(SDL2_FOUND)
  tuergong_loaded_library(SDL2 libSDL2-2.0.so.0 "${SDL2_LIBDIR}")
endif()
if(PULSE_FOUND)
  tuergong_loaded_library(PULSE libpulse.so.0 "${PULSE_LIBDIR}")
endif()
