// A directory's last full listing, kept for a moment as the records of its names in the
// directory's book: the browser searches a directory twice in a row, and every path
// through a directory reads it again, which in a big directory is most of the work. What
// is kept is given back only while the kernel has reported no change in the directory
// (inotify), the path still leads to that directory, and within a second of the reading
// (a change another machine makes to a network folder is not reported); where there is
// no inotify, nothing is kept.
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

namespace dos::disk {

struct KeptListing {
  std::vector<uint32_t> records;  // the entries' records in the book, in host order
  std::vector<bool> is_dir;
};

// Starts to watch `host_dir`, before it is read, so that a change during the reading
// spoils what is kept of it. False when it cannot be watched.
bool watch_listing(const std::string& host_dir);
// Keeps what was read of the watched `host_dir` (`identity`: the status of the directory
// that was read), unless it has changed since the watch began.
void keep_listing(const std::string& host_dir, const struct stat& identity, KeptListing listing);
// What is kept of `host_dir` and still holds, or null.
const KeptListing* kept_listing(const std::string& host_dir);
// Drops what is kept of `host_dir` (its book is about to change).
void forget_listing(const std::string& host_dir);

}  // namespace dos::disk
