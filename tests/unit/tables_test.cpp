#include <gtest/gtest.h>

#include <string>

#include "model/tables.h"

// The length table as the editor's legend and the note school teach it: the converter's
// round trips and the song library read the same table, so only literals catch a wrong entry.
TEST(LengthTable, NamesAndUnitsOfEveryLength) {
  const struct {
    const char* name;
    int units;
  } want[model::kLengthCount] = {
      {"1   _V", 240}, {"1     ", 160}, {"1/2 _V", 120}, {"1/2   ", 80},
      {"1/4 _V", 60},  {"1/4   ", 40},  {"1/8 _V", 30},  {"1/8   ", 20},
      {"1/16_V", 15},  {"1/16  ", 10},  {"", 0},
  };
  for (int i = 0; i < model::kLengthCount; ++i) {
    EXPECT_EQ(std::string(model::laenge_name(i)), want[i].name) << "length " << i;
    EXPECT_EQ(model::zeit_units(i), want[i].units) << "length " << i;
  }
  EXPECT_EQ(model::zeit_units(-1), 0);
  EXPECT_EQ(model::zeit_units(model::kLengthCount), 0);
}

// Three octaves from C (130.8 Hz) in equal temperament with A = 440 Hz at index 22.
TEST(NoteTable, NamesAndPitchesOfTheCornersAndTheTuningNote) {
  const struct {
    int index;
    const char* name;
    float hz;
  } want[] = {
      {0, "Pause", 0.0f},      {1, "C  _t", 130.813f},  {12, "H  _t", 246.942f},
      {13, "C    ", 261.626f}, {19, "Fis  ", 369.994f}, {22, "A    ", 440.0f},
      {25, "C  _h", 523.252f}, {36, "H  _h", 987.766f},
  };
  for (const auto& w : want) {
    EXPECT_EQ(std::string(model::note_name(w.index)), w.name) << "note " << w.index;
    EXPECT_FLOAT_EQ(model::ton_hz(w.index), w.hz) << "note " << w.index;
  }
  EXPECT_EQ(std::string(model::note_name(model::kNoteCount)), "?????");
  EXPECT_EQ(model::ton_hz(-1), 0.0f);
}
