# `cpack -G DEB` in the build folder makes tuergong_VERSION_ARCH.deb from the install rules,
# with the run-time dependencies that dpkg-shlibdeps finds in the programs.
set(TUERGONG_MAINTAINER "Türgong developers <tuergong@example.org>"
    CACHE STRING "Maintainer named in the Debian package")

set(CPACK_PACKAGE_NAME tuergong)
set(CPACK_PACKAGE_CONTACT ${TUERGONG_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "melody editor for an electronic door gong")
set(CPACK_PACKAGE_DESCRIPTION
    "A full-screen German text-mode program for the melody an electronic door gong
plays: compose it line by line from the gong's 36 notes and ten lengths, listen
to it through the sound card or the PC speaker, keep it in .lid files and
transfer it over a serial null-modem cable into the gong and back.

The package also holds tuergong-emu, a door-gong emulator for trying the
transfer without hardware, tuergong-lid, a converter between melody files and
RTTTL ringtones, MIDI, WAV and sheet music, and a library of melodies.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(TARGET tuergong-lid)
  # Sheet music as PDF or PNG needs lilypond, reading ABC tunes abc2midi (abcmidi);
  # everything else works without them.
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "lilypond, abcmidi")
endif()

include(CPack)
