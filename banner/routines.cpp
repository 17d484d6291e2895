// The banner's routines callable by name: the renderers one line each, the
// glyph routines generated from the glyph table (glyphs.cpp).
#include "banner/routines.h"

#include "banner/glyphs.h"
#include "banner/renderer.h"

namespace pos::banner {

namespace {

const RoutineDef kRoutines[] = {
    Routine<body::alfabet>{"ALFABET", kBannerArguments},
    Routine<body::alfabet1>{"ALFABET1", kBannerArguments},
};

}  // namespace

std::vector<RoutineTable> routineTables() {
  return {kRoutines, glyphRoutines(Font::One), glyphRoutines(Font::Two)};
}

void registerBannerRoutines(Runtime& rt) { defineRoutines(rt, routineTables()); }

}  // namespace pos::banner
