// The .wav output is what the editor's wav: sound output records while the editor plays
// the same melody: the editor's own playback, driven here on a virtual clock.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "files/melody_file.h"
#include "lid/sound.h"
#include "melodies.h"
#include "model/store.h"
#include "platform/clock/virtual_clock.h"
#include "platform/platform.h"
#include "platform/sound/wav_speaker.h"
#include "playback/anho.h"
#include "support/script_keyboard.h"
#include "support/tone_runs.h"

using namespace lid;

namespace {

// The editor plays the melody with TUERGONG_SOUND=wav:<file>; the file it leaves.
std::vector<uint8_t> editor_recording(const Melody& m) {
  std::string dir = (std::filesystem::temp_directory_path() / "lid-wav-XXXXXX").string();
  EXPECT_NE(::mkdtemp(dir.data()), nullptr);
  const std::string path = dir + "/editor.wav";
  {
    platform::VirtualClock clock;
    testing_support::ScriptKeyboard keys{clock};
    auto wav = platform::WavSpeaker::create(path, clock);
    EXPECT_TRUE(wav);
    platform::Installation installation{clock, keys, *wav};
    model::store_clear();
    EXPECT_TRUE(files::melody_take(files::image_of(m)));
    playback::anho();
    wav->finish();
  }
  auto bytes = tone_runs::file_bytes(path);
  std::filesystem::remove_all(dir);
  return bytes;
}

}  // namespace

TEST(Wav, EqualsTheEditorsWavRecordingSampleForSample) {
  for (const auto& [what, m] : lid_test::corner_melodies()) {
    if (m.no.size() > 40) continue;  // the long ones add time, not cases
    const auto ours = write_wav(m);
    const auto editors = editor_recording(m);
    ASSERT_GT(ours.size(), 44u) << what;
    EXPECT_TRUE(ours == editors) << what << ": " << ours.size() << " bytes, the editor's "
                                 << editors.size();
  }
}

TEST(Wav, FollowsThePlaybackFormula) {
  // Tempo 10: a gap of 30 ms, then A (440 Hz) for 1/16 = 100 ms, then a gap and a 1/8 rest.
  const auto file = write_wav(lid_test::melody(10, {22, 0}, {9, 7}));
  const auto s = tone_runs::samples_of(file.data() + 44, file.size() - 44);
  // The recording starts with the first note: 100 ms of tone, 30 ms gap, 200 ms rest.
  ASSERT_EQ(s.size(), 48u * (100 + 30 + 200));
  EXPECT_EQ(s[0], 8000);
  EXPECT_EQ(s[54], 8000);  // half of a 440 Hz period is 54.5 samples
  EXPECT_EQ(s[55], -8000);
  EXPECT_NE(s[4799], 0);
  for (size_t i = 4800; i < s.size(); ++i) ASSERT_EQ(s[i], 0) << i;
  EXPECT_EQ(duration_ms(lid_test::melody(10, {22, 0}, {9, 7})), 30 + 100 + 30 + 200);
}

// The converter writes the file in pieces from a small buffer: together they are the whole
// file, header first; a sink that refuses a piece stops the writing.
TEST(Wav, ComesInSmallPiecesThatMakeTheWholeFile) {
  const Melody m = lid_test::melody(16, {22, 5, 0, 36}, {9, 3, 5, 0});
  const auto whole = write_wav(m);
  ASSERT_GT(whole.size(), 4u * 65536);  // several pieces
  std::vector<uint8_t> joined;
  std::vector<size_t> sizes;
  EXPECT_TRUE(write_wav(m, [&](std::span<const uint8_t> piece) {
    sizes.push_back(piece.size());
    joined.insert(joined.end(), piece.begin(), piece.end());
    return true;
  }));
  EXPECT_TRUE(joined == whole);
  ASSERT_GE(sizes.size(), 5u);
  EXPECT_EQ(sizes[0], 44u);
  for (size_t n : sizes) EXPECT_LE(n, 65536u);
  const uint32_t data_size = whole[40] | whole[41] << 8 | whole[42] << 16 | whole[43] << 24;
  EXPECT_EQ(data_size, whole.size() - 44);  // the header counts every sample that follows

  int offered = 0;
  EXPECT_FALSE(write_wav(m, [&](std::span<const uint8_t>) { return ++offered < 3; }));
  EXPECT_EQ(offered, 3);
}
