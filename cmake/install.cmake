# What `cmake --install` puts below the prefix: the programs, their manual pages, the song
# library, the documentation, the desktop entry and its icon. The converter, the song library and
# the pictures are installed when the tree has them.
include(GNUInstallDirs)

set(TUERGONG_PROGRAMS tuergong)
foreach(program tuergong-emu tuergong-lid)
  if(TARGET ${program})
    list(APPEND TUERGONG_PROGRAMS ${program})
  endif()
endforeach()

# Manual pages: the version filled in, compressed as Debian keeps them (gzip -9n, no
# time stamp, so the package is the same on every build).
find_program(TUERGONG_GZIP gzip REQUIRED)
set(man_pages)
foreach(program ${TUERGONG_PROGRAMS})
  set(page ${PROJECT_BINARY_DIR}/man/${program}.1)
  configure_file(${PROJECT_SOURCE_DIR}/man/${program}.1.in ${page} @ONLY)
  add_custom_command(OUTPUT ${page}.gz COMMAND ${TUERGONG_GZIP} -9nkf ${page}
                     DEPENDS ${page} VERBATIM)
  list(APPEND man_pages ${page}.gz)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${man_pages})

set(changelog ${PROJECT_BINARY_DIR}/packaging/changelog)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog ${changelog} COPYONLY)
add_custom_command(OUTPUT ${changelog}.gz COMMAND ${TUERGONG_GZIP} -9nkf ${changelog}
                   DEPENDS ${changelog} VERBATIM)
add_custom_target(changelog ALL DEPENDS ${changelog}.gz)

# Before anything is copied: an install from a build folder that lacks a built part (a
# build of some targets only, or ./run.sh's before the editor has ended) stops with what
# to run, instead of halfway with the prefix partly written.
set(built_parts "")
foreach(part ${man_pages} ${changelog}.gz)
  string(APPEND built_parts " \"${part}\"")
endforeach()
foreach(program ${TUERGONG_PROGRAMS})
  string(APPEND built_parts " \"$<TARGET_FILE:${program}>\"")
endforeach()
install(CODE "
  foreach(part IN ITEMS ${built_parts})
    if(NOT EXISTS \"\${part}\")
      message(FATAL_ERROR \"\${part} is not built yet: run  cmake --build ${PROJECT_BINARY_DIR}  first, then install again.\")
    endif()
  endforeach()")

install(TARGETS ${TUERGONG_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

if(EXISTS ${PROJECT_SOURCE_DIR}/LIEDER)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/LIEDER DESTINATION ${CMAKE_INSTALL_DATADIR}/tuergong)
endif()

set(docs README.md packaging/copyright ${changelog}.gz)
foreach(picture Notenschule.jpg Noten-Beispiel.jpg)
  if(EXISTS ${PROJECT_SOURCE_DIR}/${picture})
    list(APPEND docs ${picture})
  endif()
endforeach()
install(FILES ${docs} DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES packaging/70-tuergong-pcspkr.rules DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES packaging/tuergong.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/tuergong.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
