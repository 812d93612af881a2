#include "files/melody_file.h"

#include <algorithm>
#include <array>

#include "model/store.h"
#include "platform/disk/disk.h"

namespace files {
namespace {

using model::kZmaxLimit;

constexpr size_t kHeaderSize = 6;  // z, zmax, r_ges
constexpr size_t kLargestFile = kHeaderSize + size_t{2} * (kZmaxLimit + 1);
constexpr int kHighestNote = 36;
constexpr int kHighestLength = 9;

int16_t wort(std::span<const uint8_t> b, size_t at) {
  return static_cast<int16_t>(b[at] | (b[at + 1] << 8));
}

std::array<uint8_t, 2> bytes_of(int16_t v) {
  const auto u = static_cast<uint16_t>(v);
  return {static_cast<uint8_t>(u & 0xFF), static_cast<uint8_t>(u >> 8)};
}

bool is_melody(std::span<const uint8_t> b) {
  if (b.size() < kHeaderSize + 2) return false;
  const int16_t z = wort(b, 0), zmax = wort(b, 2), r_ges = wort(b, 4);
  if (zmax < 0 || zmax > kZmaxLimit || z < 0 || z > zmax) return false;
  if (!model::valid_tempo(r_ges)) return false;
  const size_t lines = static_cast<size_t>(zmax) + 1;
  if (b.size() != kHeaderSize + 2 * lines) return false;
  for (size_t i = 0; i < lines; ++i)
    if (b[kHeaderSize + i] > kHighestNote || b[kHeaderSize + lines + i] > kHighestLength)
      return false;
  return true;
}

bool write_all(int handle, const void* data, unsigned count) {
  return dos::write(handle, data, count) == static_cast<int>(count);
}

}  // namespace

std::optional<Melody> melody_from_image(std::span<const uint8_t> b) {
  if (!is_melody(b)) return std::nullopt;
  Melody m;
  m.z = wort(b, 0);
  m.r_ges = wort(b, 4);
  const size_t lines = static_cast<size_t>(wort(b, 2)) + 1;
  const auto notes = b.subspan(kHeaderSize, lines), lengths = b.subspan(kHeaderSize + lines, lines);
  m.no.assign(notes.begin(), notes.end());
  m.la.assign(lengths.begin(), lengths.end());
  return m;
}

std::vector<uint8_t> image_of(const Melody& m) {
  if (m.zmax() < 0 || m.zmax() > kZmaxLimit || m.la.size() != m.no.size()) return {};
  std::vector<uint8_t> image;
  image.reserve(kHeaderSize + m.no.size() + m.la.size());
  for (int16_t v : {m.z, m.zmax(), m.r_ges})
    for (const uint8_t byte : bytes_of(v)) image.push_back(byte);
  image.insert(image.end(), m.no.begin(), m.no.end());
  image.insert(image.end(), m.la.begin(), m.la.end());
  return image;
}

bool melody_take(std::span<const uint8_t> b) {
  const auto m = melody_from_image(b);
  if (!m) return false;
  model::z = m->z;
  model::zmax = m->zmax();
  model::r_ges = m->r_ges;
  std::copy(m->no.begin(), m->no.end(), model::no.begin());
  std::copy(m->la.begin(), m->la.end(), model::la.begin());
  return true;
}

LoadResult melody_load(const char* path) {
  const int handle = dos::open_read(path);
  if (handle < 0) return LoadResult::open_failed;
  // One byte more than the largest melody file, so that a longer file shows as such.
  std::array<uint8_t, kLargestFile + 1> buf{};
  const int n = dos::read(handle, buf.data(), static_cast<unsigned>(buf.size()));
  dos::close(handle);
  if (n < 0) return LoadResult::invalid;
  return melody_take(std::span<const uint8_t>(buf.data(), static_cast<size_t>(n)))
             ? LoadResult::ok
             : LoadResult::invalid;
}

std::vector<uint8_t> melody_image() {
  if (model::zmax < 0 || model::zmax > kZmaxLimit) return {};
  const auto lines = static_cast<size_t>(model::zmax) + 1;
  Melody m;
  m.z = model::z;
  m.r_ges = model::r_ges;
  m.no.assign(model::no.begin(), model::no.begin() + lines);
  m.la.assign(model::la.begin(), model::la.begin() + lines);
  return image_of(m);
}

bool melody_write(int handle) {
  if (model::zmax < 0 || model::zmax > kZmaxLimit) return false;
  const auto lines = static_cast<unsigned>(model::zmax) + 1;
  const auto z = bytes_of(model::z), zmax = bytes_of(model::zmax), r_ges = bytes_of(model::r_ges);
  return write_all(handle, z.data(), 2) && write_all(handle, zmax.data(), 2) &&
         write_all(handle, r_ges.data(), 2) && write_all(handle, model::no.data(), lines) &&
         write_all(handle, model::la.data(), lines);
}

}  // namespace files
