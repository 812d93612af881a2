// The song library that belongs to this installation of the program, which the drives
// show as L: unless TUERGONG_DRIVE_L says otherwise.
#pragma once
#include <string>

namespace dos {

// The library beside a program at `program_path`: <prefix>/share/tuergong/LIEDER when the
// program is <prefix>/bin/NAME (installed by the package or `cmake --install`), else a
// LIEDER folder beside the program itself (its build folder, where the build links the
// source tree's library, or a folder that holds the program with its library). Empty when
// there is neither.
std::string song_library_beside(const std::string& program_path);

// The same for the running program.
std::string installed_song_library();

// The host directory that drive L: shows read-only as the song library: the installed
// library while TUERGONG_DRIVE_L is unset; empty when it is set (the user's L: wins,
// `none` or an empty value turn L: off) or there is no library.
std::string library_drive_from_environment();

}  // namespace dos
