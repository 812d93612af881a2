#include "app/web_upload.h"

#include <emscripten.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "lid/formats.h"
#include "lid/melody.h"
#include "platform/disk/disk.h"

namespace app {
namespace {
// clang-format off
// The oldest upload: its name (malloc'd) and bytes (malloc'd, *length); null when none.
EM_JS(char*, web_next_upload, (uint8_t** bytes, int* length), {
  const u = Module.tuergongUploads.shift();
  if (!u) return 0;
  const p = _malloc(u.bytes.length || 1);
  HEAPU8.set(u.bytes, p);
  HEAP32[bytes >> 2] = p;
  HEAP32[length >> 2] = u.bytes.length;
  const n = lengthBytesUTF8(u.name) + 1;
  const name = _malloc(n);
  stringToUTF8(u.name, name, n);
  return name;
});
// `said`: the converter's notes and warnings, a line each.
EM_JS(void, web_upload_done, (const char* text, int ok, const char* said), {
  const lines = UTF8ToString(said);
  Module.tuergongUploaded(UTF8ToString(text), ok !== 0, lines ? lines.split("\n") : []);
});
// clang-format on

// The stem of an upload's DOS name: in lower case, what an 8.3 name may hold, at most 8.
std::string dos_stem(const std::string& upload) {
  const size_t slash = upload.find_last_of("/\\");
  std::string stem = upload.substr(slash == std::string::npos ? 0 : slash + 1);
  stem = stem.substr(0, stem.rfind('.'));
  std::string out;
  for (const char c : stem) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || c == '_' || c == '-') out += static_cast<char>(std::tolower(u));
    if (out.size() == 8) break;
  }
  return out.empty() ? "melodie" : out;
}

// The first name of `dir` no entry has: the stem itself, then as DOS lists a long name
// it cannot show, the stem cut to make room for ~1, ~2 … (melodi~1.lid, stape~10.lid).
std::string free_name(const std::string& dir, const std::string& stem) {
  std::string name = stem + ".lid";
  for (int n = 1; dos::entry_exists((dir + name).c_str()) && n < 1000000; ++n) {
    const std::string tail = "~" + std::to_string(n);
    name = stem.substr(0, 8 - tail.size()) + tail + ".lid";
  }
  return name;
}

std::string current_directory() {
  std::string dir;
  dos::getcurdir(0, dir);
  std::string path = std::string(1, static_cast<char>('A' + dos::getdisk())) + ":\\";
  if (!dir.empty()) path += dir + "\\";
  return path;
}

// The reader's notes and warnings as tuergong-lid prints them: one line each, one per kind.
std::string messages_of(const std::string& name, const lid::ReadResult& read) {
  std::string out;
  const auto tell = [&](const std::vector<lid::Message>& messages, const char* kind) {
    for (const lid::Message& m : messages) out += lid::message_line(name, m, kind) + "\n";
  };
  tell(read.notes, "Hinweis");
  tell(read.warnings, "Warnung");
  if (!out.empty()) out.pop_back();
  return out;
}

// The melody file's bytes, or an empty vector and why not; what the reader said on the way.
std::vector<uint8_t> as_lid(const std::string& name, const std::vector<uint8_t>& bytes,
                            std::string& why, std::string& said) {
  auto format = lid::format_of_path(name);
  // An ABC tune arrives as the MIDI file the page's notation library made of it (a page
  // cannot run abc2midi).
  if (format == lid::Format::abc) format = lid::Format::mid;
  if (!format || !lid::readable(*format)) {
    why = "nur .lid, Textform (.txt), RTTTL, MIDI und ABC";
    return {};
  }
  const lid::ReadResult read = lid::read_melody(*format, bytes);
  said = messages_of(name, read);
  if (!read.melody) {
    why = read.error.line > 0 ? "Zeile " + std::to_string(read.error.line) + ": " + read.error.text
                              : read.error.text;
    return {};
  }
  return *format == lid::Format::lid ? bytes
                                     : lid::write_melody(lid::Format::lid, *read.melody, "");
}

// Opens the upload's new file in `dir` under its first free name; -1 when the directory
// takes no file.
int open_target(const std::string& dir, const std::string& upload, std::string& target) {
  target = dir + free_name(dir, dos_stem(upload));
  return dos::create_replacement(target.c_str());
}

// Writes one upload; the text for the page's status line. Where the file goes is settled
// before it is converted: a current directory that takes no file (L:, the song library)
// sends it to C:\.
std::string store(const std::string& name, const std::vector<uint8_t>& bytes, bool& ok,
                  std::string& said) {
  ok = false;
  const std::string here = current_directory();
  std::string target;
  std::string moved;
  int h = open_target(here, name, target);
  if (h < 0 && (errno == EACCES || errno == EROFS || errno == EPERM) && here != "C:\\") {
    moved = " (" + here + " ist schreibgeschützt)";
    h = open_target("C:\\", name, target);
  }
  if (h < 0) return target + ": nicht schreibbar";
  std::string why;
  const std::vector<uint8_t> lid = as_lid(name, bytes, why, said);
  if (lid.empty()) {
    dos::discard(h);
    return name + ": nicht übernommen (" + why + ")";
  }
  if (dos::write(h, lid.data(), static_cast<unsigned>(lid.size())) !=
      static_cast<int>(lid.size())) {
    dos::discard(h);
    return target + ": nicht geschrieben";
  }
  if (dos::close(h) != 0) return target + ": nicht gespeichert";
  ok = true;
  return name + " liegt jetzt als " + target + moved;
}
}  // namespace

void take_uploads() {
  uint8_t* data = nullptr;
  int length = 0;
  while (char* name = web_next_upload(&data, &length)) {
    const std::vector<uint8_t> bytes(data, data + length);
    bool ok = false;
    std::string said;
    const std::string text = store(name, bytes, ok, said);
    std::free(name);
    std::free(data);
    web_upload_done(text.c_str(), ok, said.c_str());
  }
}

}  // namespace app
