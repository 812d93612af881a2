// The melody file reader on any bytes: through the disk layer from a file on a
// temporary drive C:, and directly from memory. A file it takes must describe a melody
// the program can hold and come out of the writer's image unchanged; a file it refuses
// must leave the store as it was.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "files/melody_file.h"
#include "model/store.h"
#include "platform/disk/drives.h"

namespace {

struct Drive {
  std::string root;
  Drive() {
    std::string templ = (std::filesystem::temp_directory_path() / "fuzz-melody-XXXXXX").string();
    if (!mkdtemp(templ.data())) abort();
    root = templ;
    dos::install_drives({{'C', root}}, root);
  }
  ~Drive() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
};

void check(bool ok) {
  if (!ok) abort();
}

// A store that differs from every file's image in some field.
void fill_store() {
  model::z = 2;
  model::zmax = 3;
  model::r_ges = 17;
  for (int i = 0; i < model::kLineSlots; ++i) {
    model::no[i] = static_cast<uint8_t>(200 + i % 50);
    model::la[i] = static_cast<uint8_t>(100 + i % 50);
  }
}

struct Snapshot {
  int16_t z, zmax, r_ges;
  std::array<uint8_t, model::kLineSlots> no, la;
  static Snapshot take() { return {model::z, model::zmax, model::r_ges, model::no, model::la}; }
  bool operator==(const Snapshot&) const = default;
};

void verify(bool taken, const Snapshot& before, const uint8_t* data, size_t size) {
  if (!taken) {
    check(Snapshot::take() == before);
    return;
  }
  check(model::zmax >= 0 && model::zmax <= model::kZmaxLimit);
  check(model::z >= 0 && model::z <= model::zmax);
  check(model::r_ges >= 0 && model::r_ges <= 255);
  for (int i = 0; i <= model::zmax; ++i) check(model::no[i] <= 36 && model::la[i] <= 9);
  for (int i = model::zmax + 1; i < model::kLineSlots; ++i)
    check(model::no[i] == before.no[i] && model::la[i] == before.la[i]);
  check(files::melody_image() == std::vector<uint8_t>(data, data + size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Drive drive;
  const std::string host = drive.root + "/fuzz.lid";
  if (FILE* f = std::fopen(host.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }

  fill_store();
  Snapshot before = Snapshot::take();
  const files::LoadResult r = files::melody_load("C:\\FUZZ.LID");
  check(r != files::LoadResult::open_failed);
  verify(r == files::LoadResult::ok, before, data, size);

  fill_store();
  before = Snapshot::take();
  verify(files::melody_take(std::span<const uint8_t>(data, size)), before, data, size);
  return 0;
}
