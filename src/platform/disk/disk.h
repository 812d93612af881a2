// DOS drives, directories and files over the host file system: the services that the
// save dialog, the load command and the browser call, with DOS semantics (drive letters,
// a current directory per drive, case-blind paths, 8.3 short names).
#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace dos {

// Attribute bits of the directory search.
inline constexpr int FA_RDONLY = 0x01, FA_HIDDEN = 0x02, FA_SYSTEM = 0x04, FA_LABEL = 0x08,
                     FA_DIREC = 0x10, FA_ARCH = 0x20;

struct SearchState;  // the platform's side of a running search

// The directory-search record. The program reads ff_name (the 8.3 short name) only.
struct ffblk {
  char ff_reserved[21] = {};
  uint8_t ff_attrib = 0;
  uint16_t ff_ftime = 0;
  uint16_t ff_fdate = 0;
  uint32_t ff_fsize = 0;
  char ff_name[13] = {};
  std::shared_ptr<SearchState> state;
};

// Directory search by pattern ("C:\\LIEDER\\*.*") and attribute bits: 0x20 delivers the
// ordinary files, 0x10 the directories ("." and ".." included) with the files.
// Both return 0 while an entry was delivered, -1 when there is none (more).
int findfirst(const char* pattern, ffblk* blk, int attrib);
int findnext(ffblk* blk);

int getdisk();  // current drive, 0 for A
// The drive that shows the installation's song library read-only (L:, so 11), or -1 when
// there is none (no library, or TUERGONG_DRIVE_L set).
inline constexpr int kLibraryDrive = 'L' - 'A';
int library_drive();
// The drive that shows the emergency copies read-only (R:, so 17) while it holds any, or -1
// (none, no copy, or TUERGONG_DRIVE_R set). A drive that holds no copy cannot be chosen.
inline constexpr int kRescueDrive = 'R' - 'A';
int rescue_drive();
int _chdrive(int drive);  // 1 for A to 26 for Z; 0 when selected, -1 otherwise
// Current directory of a drive (0 = current, 1 = A): no drive letter, no leading
// backslash, empty at the root, names as the platform reports them. 0 on success.
int getcurdir(int drive, std::string& directory);
int chdir(const char* path);  // with drive letter, backslashes, "." and ".."; 0 on success

// Splits "C:\\LIEDER\\ABC.LID" into "C:", "\\LIEDER\\", "ABC", ".LID".
void fnsplit(const char* path, std::string& drive, std::string& dir, std::string& name,
             std::string& ext);
char* strlwr(char* s);
char* strupr(char* s);
int stricmp(const char* a, const char* b);  // 0 when equal ignoring case

// Files by DOS path. Handles are small non-negative numbers; -1 is a failure. A host
// file or directory without any write permission bit counts as write-protected (the DOS
// read-only attribute), also where the host would let the program write (as root):
// create_rw refuses to create a new file in such a directory, or over such a file (an
// existing writable file in it is emptied where it stands). Only a regular
// file (or a link to one) is ever replaced: an entry of the name that is a directory, a
// fifo, a socket, a device or a dangling link refuses the create. A new file's name must
// be a valid 8.3 name; it is created spelt as given.
int open_read(const char* path);  // an existing file, binary
// True when the directory holds an entry of the path's name, of any kind and whatever its
// permissions: a file, a directory, a link (a dangling one too), a fifo, a device.
bool entry_exists(const char* path);
int create_rw(const char* path);  // ordinary file, read and write permission; emptied
int read(int handle, void* buf, unsigned count);         // bytes read, -1 on error
int write(int handle, const void* buf, unsigned count);  // bytes written, -1 on error
int close(int handle);                                   // 0 on success, -1 on error

// Replacing a file without ever leaving it half-written. create_replacement checks what
// create_rw checks (the directory and an existing file of that name must be writable)
// but opens a new hidden file beside the target; the target stays as it was until the
// close of this handle flushes the new file to the disk and renames it over the target,
// with the permission bits of the file it replaces. A failed write leaves it to the
// caller to call discard, which drops the new file; a failed close has dropped it.
// Only where the directory takes no new file (write-protected, or the host refuses) is
// an existing writable file rewritten in place instead (rewrite_in_place.h): its old bytes
// kept in the emergency copies' folder, the new ones written over them at the close,
// flushed, and the file cut to their length; it is never empty on the way.
int create_replacement(const char* path);  // handle, -1 on failure
void discard(int handle);

// Test hook: faults of the disk, injected into the file services above. With
// write_budget >= 0, writes succeed for that many more bytes and then stop as on a full
// disk (a short count, then -1); flush_fails makes flushing a file to the disk fail.
struct DiskFaults {
  long write_budget = -1;
  bool flush_fails = false;
};
void set_disk_faults(const DiskFaults& faults);

}  // namespace dos
