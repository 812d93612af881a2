// A shared library opened at run time (dlopen) and the functions looked up in it, for the
// sound outputs whose libraries a program only needs once it tries them. The reason it
// cannot be used is the first that applies: the library missing, or a function it lacks.
#pragma once
#include <dlfcn.h>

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

 private:
  const char* path_;
  std::string& why_not_;
  void* handle_ = nullptr;
  std::string missing_;
};

}  // namespace platform
