#include "screen/tunes.h"

#include <span>

namespace pos::screen {

namespace {

// The notes the tunes play, in hertz as the tunes hold them. The octave
// from C5 to B5 is named by the bare letter, a note below it adds R, one
// above it T. C5 is held as 523.23 Hz; sounded in whole hertz it is 523 Hz,
// as the equal-tempered 523.25 Hz would be.
constexpr double GR = 392.00;   // G4
constexpr double AR = 440.00;   // A4
constexpr double BR = 493.88;   // B4
constexpr double C = 523.23;    // C5
constexpr double D = 587.33;    // D5
constexpr double E = 659.26;    // E5
constexpr double F = 698.46;    // F5
constexpr double G = 783.99;    // G5
constexpr double A = 880.00;    // A5
constexpr double B = 987.77;    // B5
constexpr double CT = 1046.50;  // C6
// Silence for the tone's duration.
constexpr double REST = 0;

// One tone of a tune: a note and its duration in clock ticks (1/18.2 s).
struct Tone {
  double hz;
  int ticks;
};

// One line per phrase.
constexpr Tone kPbba[] = {
    {GR, 4}, {GR, 4}, {C, 4}, {C, 4}, {E, 4}, {E, 4}, {G, 8},
    {E, 4}, {C, 4}, {D, 4}, {E, 4}, {F, 8}, {D, 8},
    {BR, 4}, {BR, 4}, {D, 4}, {D, 4}, {F, 4}, {F, 4}, {A, 8},
    {G, 4}, {F, 4}, {E, 4}, {D, 4}, {C, 16},
    {GR, 4}, {AR, 4}, {BR, 4}, {C, 4}, {D, 8}, {E, 8},
    {F, 4}, {E, 4}, {D, 4}, {C, 4}, {BR, 8}, {GR, 8},
    {C, 4}, {C, 4}, {E, 4}, {G, 4}, {A, 8}, {G, 8},
    {F, 4}, {E, 4}, {D, 4}, {E, 4}, {C, 16},
    {E, 4}, {G, 4}, {A, 4}, {G, 4}, {F, 4}, {E, 4}, {D, 8},
    {G, 16}, {A, 8}, {G, 8}, {E, 16}, {D, 8}, {C, 16},
    {C, 4}, {D, 4}, {E, 4}, {D, 4}, {C, 16},
};

constexpr Tone kSlrm[] = {
    {C, 4}, {D, 4}, {E, 16}, {E, 4}, {F, 4}, {G, 12},
    {E, 2}, {F, 2}, {G, 4}, {A, 8}, {G, 4}, {F, 4}, {E, 4}, {D, 4}, {C, 4}, {E, 4},
    {REST, 4},
    {G, 4}, {A, 4}, {B, 4}, {CT, 12}, {B, 4}, {A, 4}, {G, 8},
    {A, 4}, {B, 4}, {CT, 8}, {B, 4}, {A, 4}, {G, 16}, {G, 8}, {E, 4},
    {F, 4}, {E, 4}, {D, 8}, {BR, 4}, {C, 4}, {D, 4}, {E, 8}, {D, 4}, {BR, 4}, {C, 24},
};

constexpr Tone kAp[] = {
    {GR, 4}, {C, 4}, {C, 4}, {C, 4}, {E, 4}, {D, 4}, {C, 4}, {D, 4}, {E, 4}, {C, 8},
    {E, 4}, {F, 4}, {G, 4}, {G, 4}, {F, 4}, {E, 4}, {D, 4}, {E, 4}, {F, 4}, {D, 8},
    {D, 4}, {E, 4}, {F, 4}, {F, 4}, {E, 4}, {D, 4}, {C, 4}, {D, 4}, {E, 4}, {C, 16},
    {GR, 4}, {BR, 4}, {C, 4}, {D, 4}, {E, 4}, {D, 4}, {C, 4}, {BR, 4}, {C, 4}, {D, 8},
    {E, 4}, {E, 4}, {F, 4}, {G, 4}, {G, 4}, {F, 4}, {E, 4}, {D, 4}, {C, 4}, {D, 12},
    {C, 4}, {BR, 4}, {C, 4}, {D, 4}, {E, 4}, {F, 4}, {G, 4}, {F, 4}, {E, 4}, {D, 24},
    {G, 4}, {G, 4}, {F, 4}, {E, 4}, {F, 4}, {G, 4}, {F, 4}, {E, 4}, {D, 4}, {E, 8},
    {E, 4}, {F, 4}, {E, 4}, {D, 4}, {C, 4}, {D, 4}, {E, 4}, {D, 4}, {C, 4}, {BR, 8},
    {GR, 4}, {C, 4}, {C, 4}, {C, 4}, {E, 4}, {D, 4}, {C, 4}, {D, 4}, {E, 4}, {F, 8},
    {G, 4}, {F, 4}, {E, 4}, {D, 8}, {E, 4}, {F, 4}, {G, 12},
    {F, 4}, {E, 8}, {D, 16}, {BR, 4}, {C, 4}, {C, 24},
};

constexpr Tone kSowe[] = {
    {E, 4}, {F, 4}, {G, 12}, {A, 4}, {G, 8}, {E, 8}, {F, 4}, {G, 4}, {A, 12}, {B, 4}, {CT, 24},
    {B, 12}, {G, 12}, {A, 24},
    {B, 4}, {A, 4}, {G, 12}, {F, 4}, {E, 8}, {G, 8}, {A, 4}, {B, 4}, {CT, 12},
    {B, 4}, {A, 8}, {G, 24}, {E, 24},
};

// One tone call per tone of the list, nothing in between.
void play(Runtime& rt, std::span<const Tone> tune) {
  for (const Tone& t : tune) rt.con.tone(t.hz, t.ticks);
}

}  // namespace

void body::pbba(Runtime& rt) { play(rt, kPbba); }
void body::slrm(Runtime& rt) { play(rt, kSlrm); }
void body::ap(Runtime& rt) { play(rt, kAp); }
void body::sowe(Runtime& rt) { play(rt, kSowe); }

}  // namespace pos::screen
