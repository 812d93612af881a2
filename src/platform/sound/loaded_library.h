// A shared library opened at run time (dlopen) and the functions looked up in it, for the
// sound outputs whose libraries a program only needs once it tries them. The reason it
// cannot be used is the first that applies: the library missing, or a function it lacks.
#pragma once
#include <dlfcn.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>

namespace platform {

class LoadedLibrary {
 public:
  LoadedLibrary(const char* path, std::string& why_not) : path_(path), why_not_(why_not) {
    handle_ = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!handle_) why_not_ = std::string(path) + " fehlt";
  }
  // The library stays loaded when every function was found (the functions point into it).
  ~LoadedLibrary() {
    if (handle_ && !complete()) dlclose(handle_);
  }
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  template <typename Fn>
  void find(Fn& fn, const char* name) {
    fn = handle_ ? reinterpret_cast<std::remove_reference_t<Fn>>(dlsym(handle_, name)) : nullptr;
    if (!fn && handle_ && missing_.empty()) {
      missing_ = name;
      why_not_ = std::string(path_) + " ohne " + name;
    }
  }
  bool complete() const { return handle_ && missing_.empty(); }
  // For unloading it later, once nothing uses its functions.
  void* handle() const { return handle_; }

 private:
  const char* path_;
  std::string& why_not_;
  void* handle_ = nullptr;
  std::string missing_;
};

// The libraries of one kind loaded so far, by name, each with its functions or the reason
// it cannot be used (a library that is missing stays missing). Never destroyed: a search
// for the sound device that did not finish before the program ended may still use them
// while the program's statics go.
template <typename Api>
struct LoadedLibraries {
  struct Entry {
    std::unique_ptr<Api> api;
    std::string why_not;
  };
  std::mutex mutex;
  std::map<std::string, Entry> by_name;

  static LoadedLibraries& instance() {
    static auto* libraries = new LoadedLibraries;
    return *libraries;
  }
};

}  // namespace platform
