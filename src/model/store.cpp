/*
 * Defines the melody globals, zero at start, and two ways to set them: a one-line starting melody,
 * or everything back to zero.
 */
#include "model/store.h"

namespace model {

std::array<uint8_t, kLineSlots> no{};
std::array<uint8_t, kLineSlots> la{};
int16_t z = 0;
int16_t zmax = 0;
int8_t n = 0;
int8_t l = 0;
int16_t r_ges = 0;
int16_t notenanz = 0;
uint8_t neu = 0;
FixedString<80> rest;
uint8_t co = 0;
std::array<uint8_t, kLineSlots> h1{};
std::array<uint8_t, kLineSlots> h2{};
int16_t zh = 0;
int16_t zh1 = 0;

void melody_reset() {
  z = 0;
  zmax = 0;
  no[0] = 19;
  la[0] = 5;
  n = 19;
  l = 5;
  // At this tempo a quarter note of 40 units lasts 40 * 16 = 640 ms.
  r_ges = 16;
  notenanz = kLineLimit;
}

void store_clear() {
  no.fill(0);
  la.fill(0);
  h1.fill(0);
  h2.fill(0);
  z = zmax = r_ges = notenanz = zh = zh1 = 0;
  n = l = 0;
  neu = 0;
  co = 0;
  rest.clear();
}

}  // namespace model
