#include "platform/disk/kept_listing.h"

#ifndef __EMSCRIPTEN__
#include <sys/inotify.h>
#include <unistd.h>
#endif

#include <chrono>
#include <map>

namespace dos::disk {

#ifdef __EMSCRIPTEN__

bool watch_listing(const std::string&) { return false; }
void keep_listing(const std::string&, const struct stat&, KeptListing) {}
const KeptListing* kept_listing(const std::string&) { return nullptr; }
void forget_listing(const std::string&) {}

#else

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kHeldFor = std::chrono::seconds(1);
constexpr size_t kMostKept = 8;  // directories, each with its watch
constexpr uint32_t kChanges =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

struct Kept {
  int watch = -1;
  Clock::time_point since;
  bool ready = false;    // read and kept
  bool spoiled = false;  // changed since the watch began
  dev_t dev = 0;
  ino_t ino = 0;
  KeptListing listing;
};

struct Watcher {
  int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  std::map<std::string, Kept> kept;

  Watcher() = default;
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;
  ~Watcher() {
    if (fd >= 0) close(fd);
  }

  // Reads the changes the kernel has reported and spoils what they touch.
  void take_changes() {
    alignas(inotify_event) char buf[4096];
    ssize_t n = 0;
    while ((n = read(fd, buf, sizeof buf)) > 0) {
      for (ssize_t at = 0; at < n;) {
        const auto* ev = reinterpret_cast<const inotify_event*>(buf + at);
        for (auto& [dir, k] : kept)
          if ((ev->mask & IN_Q_OVERFLOW) != 0 || k.watch == ev->wd) k.spoiled = true;
        at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
      }
    }
  }

  // Two paths to one directory share its watch: it ends with the last of them.
  void forget(std::map<std::string, Kept>::iterator it) {
    const int watch = it->second.watch;
    kept.erase(it);
    for (const auto& [dir, k] : kept)
      if (k.watch == watch) return;
    inotify_rm_watch(fd, watch);
  }
};

Watcher& watcher() {
  static Watcher w;
  return w;
}

}  // namespace

bool watch_listing(const std::string& host_dir) {
  Watcher& w = watcher();
  if (w.fd < 0) return false;
  forget_listing(host_dir);
  if (w.kept.size() >= kMostKept) {
    auto oldest = w.kept.begin();
    for (auto it = w.kept.begin(); it != w.kept.end(); ++it)
      if (it->second.since < oldest->second.since) oldest = it;
    w.forget(oldest);
  }
  const int watch = inotify_add_watch(w.fd, host_dir.c_str(), kChanges | IN_ONLYDIR);
  if (watch < 0) return false;
  Kept& k = w.kept[host_dir];
  k.watch = watch;
  k.since = Clock::now();
  return true;
}

void keep_listing(const std::string& host_dir, const struct stat& identity, KeptListing listing) {
  Watcher& w = watcher();
  w.take_changes();
  const auto it = w.kept.find(host_dir);
  if (it == w.kept.end() || it->second.spoiled) return;
  Kept& k = it->second;
  k.ready = true;
  k.dev = identity.st_dev;
  k.ino = identity.st_ino;
  k.listing = std::move(listing);
}

const KeptListing* kept_listing(const std::string& host_dir) {
  Watcher& w = watcher();
  const auto it = w.kept.find(host_dir);
  if (it == w.kept.end()) return nullptr;
  w.take_changes();
  const Kept& k = it->second;
  struct stat st {};
  const bool holds = k.ready && !k.spoiled && Clock::now() - k.since < kHeldFor &&
                     stat(host_dir.c_str(), &st) == 0 && st.st_dev == k.dev && st.st_ino == k.ino;
  if (holds) return &k.listing;
  w.forget(it);
  return nullptr;
}

void forget_listing(const std::string& host_dir) {
  Watcher& w = watcher();
  const auto it = w.kept.find(host_dir);
  if (it != w.kept.end()) w.forget(it);
}

#endif

}  // namespace dos::disk
