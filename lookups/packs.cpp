#include "lookups/packs.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "lookups/lookup.h"
#include "platform/expr/picture.h"

namespace pos::lookups {

namespace {

// How a routine writes the three parts.
struct Layout {
  const char* routine;
  const char* cartons;  // pictures of the parts
  const char* boxes;    // nullptr: boxes are not split out
  const char* pieces;
  const char* between;  // between two parts
  bool stripped;        // each part stripped of blanks, its text kept in _KK, _BB, _PP
  bool dozen;           // 12 pieces a box: the cartons shown in the boxes' field
};

// clang-format off
constexpr Layout kLayouts[] = {
    // routine cartons   boxes   pieces   between stripped dozen
    {"K2P",    "9999/",  "999/", "999",   "",     true,    false},
    {"CBP",    "99999",  "999",  "9999",  " ",    false,   false},
    {"CP",     "99999/", nullptr, "99999", " ",   false,   false},
    {"CLP",    "9999",   "999",  "999",   " ",    false,   true},
};
// clang-format on
constexpr const Layout& kCbp = kLayouts[1];

constexpr int kDozen = 12;

// a / b; a zero divisor goes to the error handler, whose answer is 0.
double quotient(Runtime& rt, double a, double b) {
  if (b != 0) return a / b;
  rt.errors().raise(baseError(EG_ZERODIV, 1340, "Zero divisor", "/", false, true));
  return 0;
}

void setPart(Runtime& rt, std::string_view name, double v, int decimals = 0) {
  rt.vars.assign(name, Value(v, decimals));
}

// Splits `pieces` by the pack sizes into _K, _B and _P and writes the parts
// in the layout.
std::string layOut(Runtime& rt, const Layout& l, Number pieces, Number perBoxCarton, Number perBox) {
  const double p = pieces.value, kb = perBoxCarton.value, kp = perBox.value;
  const int decimals = std::max({pieces.decimals, perBoxCarton.decimals, perBox.decimals});
  double c = std::trunc(quotient(rt, p, kb * kp));
  setPart(rt, "_K", c);
  double b = 0, r = 0;
  if (l.boxes != nullptr) {
    b = std::trunc(quotient(rt, p - c * kb * kp, kp));
    setPart(rt, "_B", b);
    r = p - c * kb * kp - b * kp;
  } else {
    r = p - c * kb * kp;
  }
  setPart(rt, "_P", r, decimals);
  if (l.dozen && kp == kDozen) {
    b = c;
    c = 0;
    setPart(rt, "_B", b);
    setPart(rt, "_K", c);
  }

  std::string parts[3] = {expr::transform(Value(c, 0), l.cartons),
                          l.boxes != nullptr ? expr::transform(Value(b, 0), l.boxes) : std::string(),
                          expr::transform(Value(r, decimals), l.pieces)};
  if (l.stripped) {
    for (std::string& s : parts) s = std::string(trimBlanks(s));
    rt.vars.assign("_KK", Value(parts[0]));
    rt.vars.assign("_BB", Value(parts[1]));
    rt.vars.assign("_PP", Value(parts[2]));
  }
  std::string out = parts[0];
  if (l.boxes != nullptr) out += l.between + parts[1];
  out += l.between + parts[2];
  return out;
}

std::string packRoutine(Runtime& rt, const Layout& layout, Number pieces, Number perBoxCarton,
                        Number perBox) {
  rt.vars.makePrivate("PIECES", Value(pieces));
  rt.vars.makePrivate("KEM_1", Value(perBoxCarton));
  rt.vars.makePrivate("KEM_2", Value(perBox));
  return layOut(rt, layout, pieces, perBoxCarton, perBox);
}

// One routine for each layout; every argument is a required number.
constexpr auto kPackRoutines = routinesFromRows<kLayouts, packRoutine>(&Layout::routine);

// A pack size read from the item master; anything but a number counts as 0.
Number numberOf(const Value& v) { return v.isNumber() ? v.num() : Number{}; }

}  // namespace

std::string body::seekCbp(Runtime& rt, const std::string& code, Number pieces) {
  const LookupSteps steps{"Mastpos", false, "NAMAS", "CURR_AREA"};
  Value text = lookUp(rt, steps, Value(code), [&](bool found) -> Value {
    Value perBoxCarton = found ? rt.read("M_BOX") : Value(1);
    rt.vars.assign("KEM_1", perBoxCarton);
    Value perBox = found ? rt.read("M_PCS") : Value(1);
    rt.vars.assign("KEM_2", perBox);
    return Value(layOut(rt, kCbp, pieces, numberOf(perBoxCarton), numberOf(perBox)));
  });
  return text.textOrEmpty();
}

std::span<const RoutineDef> conversionRoutines() { return kPackRoutines; }

}  // namespace pos::lookups
