// The melody file (*.lid): the raw image of z, zmax, r_ges and the two line arrays,
// 16-bit values least significant byte first, 6 + 2 x N bytes for N = zmax + 1 lines:
//
//   offset 0: z   2: zmax   4: r_ges   6: no[0..zmax]   6 + N: la[0..zmax]
//
// The one-line default melody is the 8-byte file 00 00 00 00 10 00 13 05.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace files {

// A melody as a value, apart from the store: what a melody file holds. zmax is
// no.size() - 1; no and la always have the same size.
struct Melody {
  int16_t z = 0;
  int16_t r_ges = 16;
  std::vector<uint8_t> no;
  std::vector<uint8_t> la;

  int16_t zmax() const { return static_cast<int16_t>(no.size()) - 1; }
  bool operator==(const Melody&) const = default;
};

// The melody that a file's bytes describe, by the same check as melody_load; nothing
// when they are not a melody file.
std::optional<Melody> melody_from_image(std::span<const uint8_t> bytes);

// The file image of a melody; empty when its zmax lies outside 0 to 253.
std::vector<uint8_t> image_of(const Melody& m);

enum class LoadResult { ok, open_failed, invalid };

// Loads the melody file at the DOS path `path` into the store (z, zmax, r_ges, no, la).
// open_failed when it cannot be opened (the load error screen's case); invalid when it is
// not a melody file: a size other than 2 x zmax + 8, zmax outside 0 to 253, z outside 0
// to zmax, a note above 36, a length above 9 or a tempo outside 1 to 50 (the editor's). On anything
// but ok the store is exactly as it was. Entries behind the new last line are not touched.
LoadResult melody_load(const char* path);

// The same check and copy for a file's bytes already in memory: true when they are a
// melody and have been taken into the store; false leaves the store as it was.
bool melody_take(std::span<const uint8_t> bytes);

// The file image of the melody in the store.
std::vector<uint8_t> melody_image();

// Writes the melody in the store to the open file `handle` with the five writes of the
// layout (z, zmax, r_ges, no, la). True only when every write took all its bytes; the
// caller closes (and on false drops) the file.
bool melody_write(int handle);

}  // namespace files
