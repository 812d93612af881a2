// The gong's wire format: the store block, the read request, the comparison of the
// answer with the block, and the take-over of an answer into the melody store.
#pragma once
#include <array>
#include <cstdint>
#include <span>

namespace gong {

inline constexpr int kBufferSize = 550;  // room of txdat and rxdat
using Buffer = std::array<uint8_t, kBufferSize>;

inline constexpr uint8_t kStart1 = 0xAA, kStart2 = 0x55, kStart3 = 0x03;
inline constexpr uint8_t kReadMarker = 0xC0;  // in the tempo's place of the read request
inline constexpr uint8_t kEndMarker =
    0xFF;  // end marker: the note byte of the slot behind the melody

// Builds the store block in txdat. Writes the end marker 0xFF into no[zmax + 1] and
// la[zmax + 1] of the melody store, which stays there afterwards.
void store_block(Buffer& txdat);

// The four bytes AA 55 03 C0.
void read_request(Buffer& txdat);

// Store and check: rxdat (answer from entry 3, entries 0 to 2 preset like the block)
// equals txdat from the start through the byte after the first 0xFF.
bool matches_block(const Buffer& rxdat, const Buffer& txdat);

// An answer (tempo first) that the melody store can take: its tempo is one the editor
// keeps (1 to 50), it ends with the byte after
// its first 0xFF, that 0xFF stands in a note position behind at least one line and at
// most as many as the store holds, and every note is 0 to 36 and every length 0 to 9
// once masked. `answer` holds exactly the bytes received.
bool answer_usable(std::span<const uint8_t> answer);

// Takes a usable answer over: r_ges, the lines, zmax and z (the last line).
void take_over(std::span<const uint8_t> answer);

}  // namespace gong
