#include "lid/midi.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "lid/assemble.h"
#include "lid/gm_programs.h"
#include "model/tables.h"

namespace lid {
namespace {

constexpr int kUnitsPerQuarter = 40;                // a quarter note is 40 duration units
constexpr uint8_t kSquareLead = 80;                 // General MIDI program 81, "Lead 1 (square)"
constexpr int kPercussionChannel = 9;               // channel 10 holds drums, no melody
constexpr int kKeyOffset = 47;                      // MIDI key of note index i is i + 47 (A = 69)
constexpr uint32_t kDefaultTempo = 500'000;         // µs per quarter when a file sets none
constexpr std::string_view kPauseMark = "Pause";    // marker at the start of a written rest
constexpr std::string_view kCurrentMark = "Zeile";  // marker at the start of the current line
constexpr double kExact = 1e-6;
// What a reader keeps of a file, whatever its size: the notes that start first (far more
// than the lines of a melody need, even in chords), the tempo changes, the marks.
constexpr size_t kNotesKept = 1 << 16;
constexpr size_t kMostTempos = 1 << 16;
constexpr size_t kMarksKept = 1 << 12;
constexpr size_t kMostVoices = 1 << 12;  // tracks times channels with notes; real files have dozens

struct Note {
  uint64_t on = 0, off = 0;
  uint8_t pitch = 0, channel = 0;
  uint16_t track = 0;
};

struct Tempo {
  uint64_t tick;
  uint32_t us_per_quarter;
};

using VoiceKey = std::pair<int, int>;  // track and channel, from 0

// What a voice's events tell beyond its notes.
struct VoiceEvents {
  int program = -1;       // the first program change, or -1
  int onsets = 0;         // starts of notes or chords (notes struck together count once)
  uint64_t sounding = 0;  // ticks in which at least one of its notes sounds
};

struct Song {
  int division = 0;                          // ticks per quarter note
  std::function<void(const Note&)> on_note;  // each note as its end is read
  std::vector<Tempo> tempos;
  std::vector<uint64_t> pause_marks, current_marks;
  bool marks_dropped = false;  // more marks than any melody has: the file is no gong's
  std::vector<uint64_t> track_ends;
  std::vector<std::string> track_names;  // the first name each track gives itself
  std::map<VoiceKey, VoiceEvents> voices;
  std::optional<Metre> metre;  // the first time signature
  int unended = 0;             // notes still sounding when their track ended
};

struct Failure {
  std::string text;
};

// Reads big-endian numbers and variable-length quantities inside one span.
class Bytes {
 public:
  explicit Bytes(std::span<const uint8_t> b) : b_(b) {}
  bool left(size_t n) const { return b_.size() - i_ >= n; }
  size_t at() const { return i_; }
  bool done() const { return i_ >= b_.size(); }
  uint8_t peek() const { return b_[i_]; }
  uint8_t u8() {
    if (!left(1)) throw Failure{"die Datei endet mitten in einem Ereignis"};
    return b_[i_++];
  }
  uint32_t be(int n) {
    uint32_t v = 0;
    for (int k = 0; k < n; ++k) v = v << 8 | u8();
    return v;
  }
  uint32_t vlq() {
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
      const uint8_t b = u8();
      v = v << 7 | (b & 0x7F);
      if (!(b & 0x80)) return v;
    }
    throw Failure{"eine Längenangabe ist länger als vier Bytes"};
  }
  std::span<const uint8_t> take(size_t n) {
    if (!left(n)) throw Failure{"die Datei endet mitten in einem Ereignis"};
    const auto s = b_.subspan(i_, n);
    i_ += n;
    return s;
  }

 private:
  std::span<const uint8_t> b_;
  size_t i_ = 0;
};

std::string_view text_of(std::span<const uint8_t> s) {
  return {reinterpret_cast<const char*>(s.data()), s.size()};
}

bool valid_utf8(std::span<const uint8_t> s) {
  for (size_t i = 0; i < s.size();) {
    const uint8_t c = s[i];
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((s[i + k] & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

// A name from the file as it can be shown: control characters and the blanks around it
// left out, at most 40 bytes of whole characters; a name that is no UTF-8 (files name no
// code page) keeps only its ASCII.
std::string printable(std::span<const uint8_t> s) {
  const bool utf8 = valid_utf8(s);
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    const uint8_t c = s[i];
    if (c < 0x80) {
      if (out.size() >= 40) break;
      if (c >= 0x20 && c < 0x7F) out += static_cast<char>(c);
    } else if (utf8) {
      size_t n = 1;
      while (i + n < s.size() && (s[i + n] & 0xC0) == 0x80) ++n;
      if (out.size() + n > 40) break;
      out.append(reinterpret_cast<const char*>(s.data() + i), n);
      i += n - 1;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  while (!out.empty() && out.front() == ' ') out.erase(out.begin());
  return out;
}

void keep_mark(Song& song, std::string_view text, uint64_t tick) {
  auto* marks = text == kPauseMark     ? &song.pause_marks
                : text == kCurrentMark ? &song.current_marks
                                       : nullptr;
  if (!marks) return;
  if (marks->size() == kMarksKept)
    song.marks_dropped = true;
  else
    marks->push_back(tick);
}

// The figures of a voice, a new one counted against the bound.
VoiceEvents& voice_of(Song& song, uint16_t track, int channel) {
  const VoiceKey key{track, channel};
  auto at = song.voices.find(key);
  if (at != song.voices.end()) return at->second;
  if (song.voices.size() == kMostVoices)
    throw Failure{"mehr als " + std::to_string(kMostVoices) + " Stimmen (Spur und Kanal)"};
  return song.voices[key];
}

void read_track(std::span<const uint8_t> data, uint16_t track, Song& song) {
  Bytes b(data);
  uint64_t tick = 0;
  uint8_t status = 0;
  // One sounding note per channel and key: a new start of the same key ends the old one.
  std::array<int64_t, size_t{16} * 128> sounding;
  sounding.fill(-1);
  std::array<int, 16> held{};          // notes sounding per channel
  std::array<uint64_t, 16> since{};    // since when one has been sounding
  std::array<int64_t, 16> last_onset;  // the last start counted per channel
  last_onset.fill(-1);
  const uint64_t together = std::max(1, song.division / 8);
  std::string name;
  auto end_note = [&](int channel, int key) {
    int64_t& on = sounding[channel * 128 + key];
    if (on < 0) return;
    song.on_note({static_cast<uint64_t>(on), tick, static_cast<uint8_t>(key),
                  static_cast<uint8_t>(channel), track});
    on = -1;
    if (--held[channel] == 0) song.voices[{track, channel}].sounding += tick - since[channel];
  };
  auto start_note = [&](int channel, int key) {
    sounding[channel * 128 + key] = static_cast<int64_t>(tick);
    if (held[channel]++ == 0) since[channel] = tick;
    VoiceEvents& v = voice_of(song, track, channel);
    if (last_onset[channel] < 0 || tick - static_cast<uint64_t>(last_onset[channel]) >= together) {
      ++v.onsets;
      last_onset[channel] = static_cast<int64_t>(tick);
    }
  };
  while (!b.done()) {
    tick += b.vlq();
    const uint8_t first = b.u8();
    if (first == 0xFF) {
      const uint8_t type = b.u8();
      const auto body = b.take(b.vlq());
      if (type == 0x2F) break;
      if (type == 0x51 && body.size() == 3) {
        if (song.tempos.size() == kMostTempos)
          throw Failure{"mehr als " + std::to_string(kMostTempos) + " Tempowechsel"};
        song.tempos.push_back(
            {tick, static_cast<uint32_t>(body[0] << 16 | body[1] << 8 | body[2])});
      }
      if (type == 0x06) keep_mark(song, text_of(body), tick);
      if (type == 0x03 && name.empty()) name = printable(body);
      if (type == 0x58 && body.size() >= 2 && !song.metre && body[0] > 0 && body[1] < 7)
        song.metre = Metre{body[0], 1 << body[1]};
      continue;
    }
    if (first == 0xF0 || first == 0xF7) {
      b.take(b.vlq());
      status = 0;
      continue;
    }
    uint8_t data1;
    if (first & 0x80) {
      if (first >= 0xF0)
        throw Failure{"unerwartetes Statusbyte in Spur " + std::to_string(track + 1)};
      status = first;
      data1 = b.u8();
    } else {
      if (!status) throw Failure{"Datenbyte ohne Status in Spur " + std::to_string(track + 1)};
      data1 = first;
    }
    const int kind = status & 0xF0, channel = status & 0x0F;
    const uint8_t data2 = (kind == 0xC0 || kind == 0xD0) ? 0 : b.u8();
    if ((data1 | data2) & 0x80)
      throw Failure{"Datenbyte über 127 in Spur " + std::to_string(track + 1)};
    if (kind == 0x80 || (kind == 0x90 && data2 == 0)) end_note(channel, data1);
    if (kind == 0x90 && data2 > 0) {
      end_note(channel, data1);
      start_note(channel, data1);
    }
    if (kind == 0xC0) {
      VoiceEvents& v = voice_of(song, track, channel);
      if (v.program < 0) v.program = data1;
    }
  }
  for (int k = 0; k < 16 * 128; ++k) {
    if (sounding[k] >= 0) {
      ++song.unended;
      end_note(k / 128, k % 128);
    }
  }
  song.track_ends.push_back(tick);
  song.track_names.push_back(name);
}

// The file's tempo map, marks and track ends; its notes go to on_note. The notes are
// not kept here: a caller keeps only those it wants, so a long file needs little memory.
Song read_song(std::span<const uint8_t> bytes, std::function<void(const Note&)> on_note) {
  Bytes b(bytes);
  if (!b.left(14) || text_of(b.take(4)) != "MThd") throw Failure{"keine MIDI-Datei (MThd fehlt)"};
  const uint32_t header = b.be(4);
  if (header < 6 || !b.left(header)) throw Failure{"der Kopf der MIDI-Datei ist zu kurz"};
  const auto head = b.take(header);
  const int format = head[0] << 8 | head[1];
  const int division = head[4] << 8 | head[5];
  if (format > 1)
    throw Failure{"MIDI-Typ " + std::to_string(format) + "; gelesen werden Typ 0 und 1"};
  if (division & 0x8000) throw Failure{"Zeitbasis in SMPTE-Bildern wird nicht gelesen"};
  if (division == 0) throw Failure{"Zeitbasis 0 Ticks je Viertel"};
  Song song;
  song.division = division;
  song.on_note = std::move(on_note);
  uint16_t track = 0;
  while (b.left(8)) {
    const auto id = text_of(b.take(4));
    const uint32_t length = b.be(4);
    if (!b.left(length))
      throw Failure{"die Datei endet mitten in Spur " + std::to_string(track + 1)};
    const auto body = b.take(length);
    if (id != "MTrk") continue;  // chunks of other kinds are skipped, as the standard says
    if (track == UINT16_MAX) throw Failure{"mehr als 65535 Spuren"};
    read_track(body, track++, song);
  }
  if (track == 0) throw Failure{"keine Spur in der Datei"};
  std::stable_sort(song.tempos.begin(), song.tempos.end(),
                   [](const Tempo& a, const Tempo& b) { return a.tick < b.tick; });
  return song;
}

// Where each tick lies in time: microseconds along the tempo map.
class TempoMap {
 public:
  TempoMap(const std::vector<Tempo>& tempos, int division) : division_(division) {
    segments_.push_back({0, 0.0, kDefaultTempo});
    for (const Tempo& t : tempos) {
      if (t.us_per_quarter == 0) continue;
      if (t.tick == segments_.back().tick) {
        segments_.back().us_per_quarter = t.us_per_quarter;
        continue;
      }
      segments_.push_back({t.tick, us(t.tick), t.us_per_quarter});
    }
  }
  double us(uint64_t tick) const {
    auto s = std::upper_bound(segments_.begin(), segments_.end(), tick,
                              [](uint64_t t, const Segment& seg) { return t < seg.tick; });
    --s;
    return s->us + static_cast<double>(tick - s->tick) * s->us_per_quarter / division_;
  }
  uint32_t tempo_at(uint64_t tick) const {
    auto s = std::upper_bound(segments_.begin(), segments_.end(), tick,
                              [](uint64_t t, const Segment& seg) { return t < seg.tick; });
    return std::prev(s)->us_per_quarter;
  }
  size_t changes() const { return segments_.size() - 1; }

 private:
  struct Segment {
    uint64_t tick;
    double us;
    uint32_t us_per_quarter;
  };
  int division_;
  std::vector<Segment> segments_;
};

std::string where(uint64_t tick) { return "Tick " + std::to_string(tick); }

// The order in which notes become a voice: by start, of notes that start together the
// highest first.
bool sooner(const Note& a, const Note& b) { return a.on != b.on ? a.on < b.on : a.pitch > b.pitch; }

// The kNotesKept notes that come first in that order, whatever the file holds. Every
// note left out starts no earlier than the last one kept, so all but the last chord of
// the kept notes are what the whole file gives; that chord is dropped when notes were.
class EarliestNotes {
 public:
  void add(const Note& n) {
    if (heap_.size() == kNotesKept) {
      dropped_ = true;
      if (!sooner(n, heap_.front())) return;
      std::pop_heap(heap_.begin(), heap_.end(), sooner);
      heap_.pop_back();
    }
    heap_.push_back(n);
    std::push_heap(heap_.begin(), heap_.end(), sooner);
  }
  bool dropped() const { return dropped_; }
  std::vector<Note> take() { return std::move(heap_); }

 private:
  std::vector<Note> heap_;  // a max-heap: the latest note kept on top
  bool dropped_ = false;
};

// A voice's notes as the first reading counts them: how many of each key.
struct VoiceCount {
  int notes = 0;
  std::array<uint32_t, 128> keys{};
};
using NoteCount = std::map<VoiceKey, VoiceCount>;

NoteCount count_notes(std::span<const uint8_t> bytes, Song& song) {
  NoteCount count;
  song = read_song(bytes, [&](const Note& n) {
    VoiceCount& v = count[{n.track, n.channel}];
    ++v.notes;
    ++v.keys[n.pitch];
  });
  return count;
}

int median_key(const VoiceCount& v) {
  uint32_t seen = 0;
  for (int k = 0; k < 128; ++k)
    if ((seen += v.keys[k]) * 2 >= static_cast<uint32_t>(v.notes)) return k;
  return 0;
}

std::string track_name(const Song& song, int track) {
  const std::string& name = song.track_names[static_cast<size_t>(track)];
  return name.empty() ? "" : " „" + name + "“";
}

// "Spur 2 „Melody“, Kanal 1".
std::string voice_label(const Song& song, VoiceKey k) {
  return "Spur " + std::to_string(k.first + 1) + track_name(song, k.first) + ", Kanal " +
         std::to_string(k.second + 1);
}

// A track name that says it holds the tune.
bool names_the_melody(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const char* word : {"melod", "lead", "solo", "vocal", "voice", "vox", "sing", "tune",
                           "right", "treble", "sopran", "rechts", "gesang", "stimme"})
    if (name.find(word) != std::string::npos) return true;
  return false;
}

// Instruments that accompany rather than sing: the basses, the pads, the synth effects,
// the percussive instruments and the sound effects of General MIDI.
bool background(int program) {
  return (program >= 32 && program <= 39) || (program >= 88 && program <= 103) || program >= 112;
}

struct Pick {
  VoiceKey key;
  std::string why;  // empty when there was nothing to choose
};

// How many notes a voice needs to count as the tune, as a share 1 / N of the starts of the
// busiest voice. A track named for the melody is trusted with a tenth: a tune of long notes
// over a busy accompaniment (arpeggios, a walking bass) has few starts. A voice chosen only
// for lying highest needs a quarter, so that a few high notes (a descant, a fill) do not
// outrank the tune.
constexpr int kNamedShare = 10;
constexpr int kHighestShare = 4;
// Added to the median key of a voice no accompanying instrument plays: more than any key
// (0 to 127), so such a voice ranks above every accompanying one.
constexpr int kNotBackground = 1000;

// The voice a listener calls the tune. Never the drums (channel 10), nor a voice with too
// few notes (above). A track named for the melody wins (in abc2midi's files the tune's
// title names its melody track, and only it); else the voice that lies highest, by its
// median key, of those not played by an accompanying instrument where there are any.
// Nothing when all is drums.
std::optional<Pick> default_voice(const Song& song, const NoteCount& count) {
  int busiest = 0, voices = 0;
  for (const auto& [k, v] : count)
    if (k.second != kPercussionChannel)
      busiest = std::max(busiest, song.voices.at(k).onsets), ++voices;
  if (voices == 0) return std::nullopt;
  const std::string& title = song.track_names.front();
  // abc2midi names its first music track after the tune and leaves the others (chords,
  // bass, drums) unnamed; a file whose tracks all have names ("Track 1", "Track 2") says
  // nothing by a name that repeats the first track's.
  auto named_tracks = std::count_if(song.track_names.begin() + 1, song.track_names.end(),
                                    [](const std::string& n) { return !n.empty(); });
  std::optional<Pick> named, highest;
  int named_median = -1, highest_median = -1;
  for (const auto& [k, v] : count) {
    if (k.second == kPercussionChannel) continue;
    const int onsets = song.voices.at(k).onsets, median = median_key(v);
    const std::string& name = song.track_names[static_cast<size_t>(k.first)];
    const bool titled = k.first > 0 && !title.empty() && name == title && named_tracks == 1;
    if ((names_the_melody(name) || titled) && onsets * kNamedShare >= busiest &&
        median > named_median) {
      named_median = median;
      named = Pick{k, titled ? "ihr Name ist der Titel des Stücks (so nennt abc2midi die Melodie)"
                             : "ihr Name sagt, dass sie die Melodie trägt"};
    }
    // A background (pad, effect, bass) is only taken when there is nothing else.
    const int rank = median + (background(song.voices.at(k).program) ? 0 : kNotBackground);
    if (onsets * kHighestShare >= busiest && rank > highest_median) {
      highest_median = rank;
      highest = Pick{k, "sie liegt am höchsten (mittlerer Ton " + key_name(median) +
                            ") unter den Stimmen mit genug Noten"};
    }
  }
  Pick pick = named ? *named : *highest;
  if (voices == 1) pick.why.clear();
  return pick;
}

// Where the notes are, for a choice that found none.
std::string voices_with_notes(const Song& song, const NoteCount& count) {
  std::string list;
  int shown = 0;
  for (const auto& [k, v] : count) {
    if (shown++ == 8) return list + ", …";
    list += (list.empty() ? "" : ", ") + voice_label(song, k);
  }
  return list;
}

// The notes of the chosen track and channel, by default those of the tune. Every voice
// left out is named in a warning, the choice in a note.
std::vector<Note> chosen_notes(std::span<const uint8_t> bytes, const Song& song,
                               const NoteCount& count, const MidiChoice& choice, ReadResult& said,
                               bool& dropped) {
  std::optional<Pick> best;
  if (!choice.track && !choice.channel) {
    best = default_voice(song, count);
    if (!best) throw Failure{"die Datei hat nur Schlagzeug (Kanal 10), keine Melodie"};
  }
  auto taken = [&](int track, int channel) {
    if (best) return VoiceKey{track, channel} == best->key;
    if (choice.track && track != *choice.track - 1) return false;
    if (choice.channel && channel != *choice.channel - 1) return false;
    return true;
  };
  EarliestNotes earliest;
  read_song(bytes, [&](const Note& n) {
    if (taken(n.track, n.channel)) earliest.add(n);
  });
  dropped = earliest.dropped();
  std::vector<Note> notes = earliest.take();
  if (notes.empty()) {
    std::string chosen = choice.track ? "Spur " + std::to_string(*choice.track) : "";
    if (choice.channel)
      chosen += (chosen.empty() ? "Kanal " : ", Kanal ") + std::to_string(*choice.channel);
    throw Failure{"keine Note in " + chosen + "; Noten haben " + voices_with_notes(song, count) +
                  " (tuergong-lid spuren zeigt sie)"};
  }
  if (best && !best->why.empty()) {
    const VoiceEvents& e = song.voices.at(best->key);
    const std::string instrument =
        best->key.second == kPercussionChannel ? "" : gm_instrument(e.program);
    said.notes.push_back({0, 0,
                          "Stimme " + voice_label(song, best->key) + " (" +
                              (instrument.empty() ? "" : instrument + ", ") +
                              counted(count.at(best->key).notes, "Note", "Noten") +
                              ") übernommen: " + best->why});
  }
  std::vector<Message> left;
  for (const auto& [key, v] : count)
    if (!taken(key.first, key.second))
      left.push_back({0, 0,
                      voice_label(song, key) + " (" + counted(v.notes, "Note", "Noten") +
                          ") nicht übernommen"});
  if (left.size() == 1) {
    left.front().text += "; wählbar mit --spur und --kanal";
    said.warnings.push_back(left.front());
  } else if (left.size() > 1) {
    const std::string text = std::to_string(left.size()) +
                             " Stimmen nicht übernommen; tuergong-lid spuren zeigt sie, wählbar "
                             "mit --spur und --kanal";
    said.warnings.push_back({0, 0, text, std::move(left)});
  }
  return notes;
}

// One voice. Notes that start within a 1/32 of each other sound together: the highest
// of them is kept, from the first start. A later start cuts a lower note that still
// sounds; a lower note that starts under a higher one is dropped.
std::vector<Note> one_voice(std::vector<Note> notes, int division, std::vector<Message>& warnings) {
  std::sort(notes.begin(), notes.end(), sooner);
  const uint64_t together = std::max(1, division / 8);
  std::vector<Note> voice;
  int chord = 0, under = 0, cut = 0;
  uint64_t first_chord = 0, first_under = 0, first_cut = 0;
  auto count = [](int& n, uint64_t& first, uint64_t tick) {
    if (n++ == 0) first = tick;
  };
  for (size_t i = 0; i < notes.size();) {
    // The notes that start together with notes[i].
    Note top = notes[i];
    size_t end = i + 1;
    while (end < notes.size() && notes[end].on - notes[i].on < together) {
      if (notes[end].pitch > top.pitch) top = notes[end];
      count(chord, first_chord, notes[i].on);
      ++end;
    }
    top.on = notes[i].on;
    i = end;
    if (!voice.empty() && top.on < voice.back().off) {
      if (top.pitch > voice.back().pitch) {
        count(cut, first_cut, top.on);
        voice.back().off = top.on;
      } else {
        count(under, first_under, top.on);
        continue;
      }
    }
    voice.push_back(top);
  }
  if (chord)
    warnings.push_back({0, 0,
                        counted(chord, "tieferer Akkordton", "tiefere Akkordtöne") +
                            " weggelassen (erster bei " + where(first_chord) + ")"});
  if (under)
    warnings.push_back({0, 0,
                        counted(under, "Note", "Noten") +
                            " unter einer klingenden höheren weggelassen (erste bei " +
                            where(first_under) + ")"});
  if (cut)
    warnings.push_back({0, 0,
                        counted(cut, "Note", "Noten") +
                            " beim Einsatz einer höheren gekürzt (erste bei " + where(first_cut) +
                            ")"});
  return voice;
}

bool whole(double v) { return std::abs(v - std::round(v)) < kExact; }

std::optional<int> exact_length(double units) {
  for (int i = 0; i < 10; ++i)
    if (std::abs(units - model::zeit[i]) < kExact) return i;
  return std::nullopt;
}

// A file that holds the gong's own timing (each line the gap, then the note; rests
// marked where they begin) is read back line for line. Nothing when it does not.
std::optional<Melody> lines_in_gong_timing(const Song& song, const std::vector<Note>& voice,
                                           const TempoMap& map, size_t track_end_index) {
  if (map.changes() != 0 || song.marks_dropped) return std::nullopt;
  const double unit_us = static_cast<double>(map.tempo_at(0)) / kUnitsPerQuarter;
  if (!whole(unit_us / 1000)) return std::nullopt;
  const auto r_ges = static_cast<long>(std::lround(unit_us / 1000));
  if (r_ges < kTempoMin || r_ges > kTempoMax) return std::nullopt;
  auto units = [&](uint64_t tick) { return map.us(tick) / unit_us; };
  std::vector<double> marks;
  for (uint64_t t : song.pause_marks) marks.push_back(units(t));
  std::sort(marks.begin(), marks.end());

  Melody m;
  m.r_ges = static_cast<int16_t>(r_ges);
  std::vector<double> starts;  // where each line begins
  // The rests from `from` to `to`: each begins at a mark and lasts the gap and a length.
  auto rests = [&](double from, double to) {
    while (to - from > kExact) {
      auto next = std::upper_bound(marks.begin(), marks.end(), from + kExact);
      const double end = (next != marks.end() && *next < to - kExact) ? *next : to;
      const auto length = exact_length(end - from - kGap);
      if (!length || !std::binary_search(marks.begin(), marks.end(), from,
                                         [](double a, double b) { return a < b - kExact; }))
        return false;
      starts.push_back(from);
      m.no.push_back(0);
      m.la.push_back(static_cast<uint8_t>(*length));
      from = end;
    }
    return true;
  };
  double line_start = 0;
  for (const Note& n : voice) {
    const double on = units(n.on), off = units(n.off);
    if (!whole(on) || !whole(off) || !rests(line_start, on - kGap)) return std::nullopt;
    const auto length = exact_length(off - on);
    const auto note = note_index(n.pitch);
    if (!length || !note) return std::nullopt;
    starts.push_back(on - kGap);
    m.no.push_back(static_cast<uint8_t>(*note));
    m.la.push_back(static_cast<uint8_t>(*length));
    line_start = off;
  }
  if (!rests(line_start, units(song.track_ends[track_end_index]))) return std::nullopt;
  for (uint64_t t : song.current_marks) {
    const double at = units(t);
    for (size_t i = 0; i < starts.size(); ++i)
      if (std::abs(starts[i] - at) < kExact) m.z = static_cast<int16_t>(i);
  }
  return m;
}

// The duration unit of a melody from elsewhere: a 1/40 of a quarter note in the tempo
// under which most notes start (of tempos with equally many starts, the one heard first),
// and the nearest speed r_ges (ms per unit), with a warning where they differ and where
// the tempo changes.
// The length of a duration unit in microseconds: a 1/160 of a whole note in the tempo
// under which most notes start (of tempos with equally many starts, the one heard first).
double unit_of_most_notes(const std::vector<Note>& voice, const TempoMap& map,
                          std::vector<Message>& warnings) {
  std::map<uint32_t, int> starts_per_tempo;
  for (const Note& n : voice) ++starts_per_tempo[map.tempo_at(n.on)];
  uint32_t tempo = kDefaultTempo;
  int most = 0;
  for (const Note& n : voice) {
    const uint32_t t = map.tempo_at(n.on);
    if (starts_per_tempo[t] > most) tempo = t, most = starts_per_tempo[t];
  }
  if (starts_per_tempo.size() > 1)
    warnings.push_back({0, 0,
                        "Tempowechsel: die Längen folgen der gespielten Zeit im Tempo der "
                        "meisten Noten"});
  return static_cast<double>(tempo) / kUnitsPerQuarter;
}

// The lines of a voice as it sounds, in units of unit_us, each with its time in the source. A line
// lasts from its start to the next start; a silence before the next start becomes a rest when it is
// at least a 1/32 long, else it belongs to the note.
CollectedNotes lines_as_heard(const Song& song, const std::vector<Note>& voice, const TempoMap& map,
                              double unit_us, bool notes_dropped, std::vector<Message>& warnings) {
  auto units = [&](uint64_t tick) { return map.us(tick) / unit_us; };
  auto line = [&](int pitch, double length, uint64_t tick) {
    return SourceNote{pitch, length, length * unit_us / 1000, {0, 0, where(tick)}};
  };
  constexpr double kShortestRest = 5;
  CollectedNotes lines;
  if (notes_dropped) lines.set_incomplete();
  int gaps = 0;
  if (const double lead = units(voice.front().on); lead >= kShortestRest)
    lines.add(line(kPause, lead, 0));
  for (size_t i = 0; i < voice.size(); ++i) {
    const Note& n = voice[i];
    const double on = units(n.on), sound = units(n.off) - on;
    // The last line reaches to the end of its track, where a written rest may end.
    const bool last = i + 1 == voice.size();
    const double span =
        units(last ? std::max(song.track_ends[n.track], n.off) : voice[i + 1].on) - on;
    const double rest = span - model::zeit[nearest_length(sound)];
    if (last && rest < kShortestRest) {
      lines.add(line(n.pitch, sound, n.on));
    } else if (span - sound < kShortestRest || rest < kShortestRest) {
      gaps += span - sound > kExact ? 1 : 0;
      lines.add(line(n.pitch, span, n.on));
    } else {
      lines.add(line(n.pitch, sound, n.on));
      lines.add(line(kPause, rest, n.off));
    }
  }
  if (notes_dropped && lines.total() <= static_cast<size_t>(kEditorLines))
    warnings.push_back({0, 0,
                        "nur die ersten " + std::to_string(kNotesKept) +
                            " Noten gelesen (Akkorde aus sehr vielen Tönen)"});
  if (gaps)
    warnings.push_back(
        {0, 0, counted(gaps, "Lücke", "Lücken") + " kürzer als 1/32 der Note davor zugeschlagen"});
  return lines;
}

// A melody read exactly, cut to the editor's lines where it has more.
ReadResult exactly(Melody m) {
  ReadResult r;
  if (m.no.size() > static_cast<size_t>(kEditorLines)) {
    const size_t missing = m.no.size() - kEditorLines;
    r.warnings.push_back({0, 0,
                          "nach " + std::to_string(kEditorLines) + " Zeilen abgeschnitten (" +
                              counted(missing, "Zeile fehlt", "Zeilen fehlen") + ")"});
    m.no.resize(kEditorLines);
    m.la.resize(kEditorLines);
    if (m.z >= kEditorLines) m.z = 0;
  }
  r.melody = std::move(m);
  return r;
}

}  // namespace

ReadResult read_midi(std::span<const uint8_t> bytes, const MidiChoice& choice) {
  try {
    Song song;
    const NoteCount count = count_notes(bytes, song);
    if (count.empty()) {
      // Nothing but rests: a melody only when the gong's own timing marks them.
      if (auto rests = lines_in_gong_timing(song, {}, TempoMap(song.tempos, song.division), 0);
          rests && !rests->no.empty())
        return exactly(std::move(*rests));
      throw Failure{"die Datei enthält keine Note"};
    }
    ReadResult said;  // what the choice of the voice had to say
    if (song.unended)
      said.warnings.push_back(
          {0, 0, counted(song.unended, "Note", "Noten") + " ohne Ende, am Spurende beendet"});
    std::vector<Message>& warnings = said.warnings;
    bool dropped = false;
    std::vector<Note> voice =
        one_voice(chosen_notes(bytes, song, count, choice, said, dropped), song.division, warnings);
    if (dropped && voice.size() > 1) voice.pop_back();  // its chord may lack notes left out
    const TempoMap map(song.tempos, song.division);

    if (warnings.empty() && !dropped)
      if (auto exact = lines_in_gong_timing(song, voice, map, voice.front().track)) {
        ReadResult r = exactly(std::move(*exact));
        r.notes = said.notes;
        r.metre = song.metre;
        return r;
      }

    // Music from elsewhere: lengths in the time they sound; the gong's tempo is the one
    // that lasts as long as the source.
    const double unit_us = unit_of_most_notes(voice, map, warnings);
    const CollectedNotes lines = lines_as_heard(song, voice, map, unit_us, dropped, warnings);
    ReadResult r = assemble(lines, kEditorLines);
    r.warnings.insert(r.warnings.begin(), warnings.begin(), warnings.end());
    r.notes.insert(r.notes.begin(), said.notes.begin(), said.notes.end());
    r.metre = song.metre;
    return r;
  } catch (const Failure& f) {
    return refused(0, 0, f.text);
  }
}

VoiceList list_voices(std::span<const uint8_t> bytes) {
  VoiceList list;
  try {
    Song song;
    const NoteCount count = count_notes(bytes, song);
    const auto pick = default_voice(song, count);
    uint64_t length = 1;
    for (uint64_t end : song.track_ends) length = std::max(length, end);
    for (const auto& [k, v] : count) {
      VoiceInfo row;
      row.track = k.first + 1;
      row.channel = k.second + 1;
      row.name = song.track_names[static_cast<size_t>(k.first)];
      const VoiceEvents& e = song.voices.at(k);
      row.instrument = k.second == kPercussionChannel ? "Schlagzeug" : gm_instrument(e.program);
      row.notes = v.notes;
      for (int key = 127; key >= 0; --key)
        if (v.keys[key]) row.low = key;
      for (int key = 0; key < 128; ++key)
        if (v.keys[key]) row.high = key;
      row.share = static_cast<double>(e.sounding) / static_cast<double>(length);
      row.taken = pick && pick->key == k;
      list.voices.push_back(row);
    }
    if (pick) list.why = pick->why;
  } catch (const Failure& f) {
    list.error = f.text;
  }
  return list;
}

namespace {

void put_vlq(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t buf[5];
  int n = 0;
  buf[n++] = v & 0x7F;
  while (v >>= 7) buf[n++] = static_cast<uint8_t>(0x80 | (v & 0x7F));
  while (n > 0) out.push_back(buf[--n]);
}

void put_be(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int k = bytes - 1; k >= 0; --k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
}

void put_marker(std::vector<uint8_t>& track, uint32_t delta, std::string_view text) {
  put_vlq(track, delta);
  track.insert(track.end(), {0xFF, 0x06, static_cast<uint8_t>(text.size())});
  track.insert(track.end(), text.begin(), text.end());
}

}  // namespace

std::vector<uint8_t> write_midi(const Melody& m) {
  std::vector<uint8_t> track;
  put_vlq(track, 0);
  track.insert(track.end(), {0xFF, 0x51, 0x03});
  put_be(track, static_cast<uint32_t>(m.r_ges) * kUnitsPerQuarter * 1000, 3);
  track.insert(track.end(), {0x00, 0xC0, kSquareLead});
  uint32_t delta = 0;  // ticks since the last event written
  for (size_t i = 0; i < m.no.size(); ++i) {
    const auto length = static_cast<uint32_t>(model::zeit_units(m.la[i]));
    if (static_cast<int>(i) == m.z && m.z != 0) {
      put_marker(track, delta, kCurrentMark);
      delta = 0;
    }
    if (m.no[i] == 0) {
      put_marker(track, delta, kPauseMark);
      delta = kGap + length;
      continue;
    }
    const auto key = static_cast<uint8_t>(m.no[i] + kKeyOffset);
    put_vlq(track, delta + kGap);
    track.insert(track.end(), {0x90, key, 100});
    put_vlq(track, length);
    track.insert(track.end(), {0x80, key, 64});
    delta = 0;
  }
  put_vlq(track, delta);
  track.insert(track.end(), {0xFF, 0x2F, 0x00});

  std::vector<uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1};
  put_be(out, kUnitsPerQuarter, 2);  // one tick per duration unit
  out.insert(out.end(), {'M', 'T', 'r', 'k'});
  put_be(out, static_cast<uint32_t>(track.size()), 4);
  out.insert(out.end(), track.begin(), track.end());
  return out;
}

}  // namespace lid
