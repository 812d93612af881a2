# Libraries the programs load at run time (dlopen) are not among their NEEDED entries, so
# dpkg-shlibdeps cannot see them: the Debian package that provides SDL2 is looked up here
# and added to the package's dependencies (CPack appends what dpkg-shlibdeps finds).
set(TUERGONG_SDL2_LIBRARY libSDL2-2.0.so.0)  # as in src/platform/sound/sdl_library.h
find_library(TUERGONG_SDL2_RUNTIME NAMES ${TUERGONG_SDL2_LIBRARY} HINTS ${SDL2_LIBDIR})
find_program(DPKG_QUERY dpkg-query)
set(TUERGONG_SDL2_DEB_PACKAGE "" CACHE STRING "Debian package that provides ${TUERGONG_SDL2_LIBRARY}")
if(NOT TUERGONG_SDL2_DEB_PACKAGE AND TUERGONG_SDL2_RUNTIME AND DPKG_QUERY)
  execute_process(COMMAND ${DPKG_QUERY} -S ${TUERGONG_SDL2_RUNTIME}
                  OUTPUT_VARIABLE owner ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  # "libsdl2-2.0-0:amd64: /usr/lib/x86_64-linux-gnu/libSDL2-2.0.so.0"
  string(REGEX MATCH "^[^:]+" owner "${owner}")
  set(TUERGONG_SDL2_DEB_PACKAGE "${owner}" CACHE STRING
      "Debian package that provides ${TUERGONG_SDL2_LIBRARY}" FORCE)
endif()
if(TUERGONG_SDL2_DEB_PACKAGE)
  if(CPACK_DEBIAN_PACKAGE_DEPENDS)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", ${TUERGONG_SDL2_DEB_PACKAGE}")
  else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "${TUERGONG_SDL2_DEB_PACKAGE}")
  endif()
endif()
