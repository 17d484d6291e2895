#include "screen/effects.h"

#include <string>
#include <string_view>
#include <utility>

namespace pos::screen {

namespace {

// The fixed layout the effects are drawn for.
constexpr int kTop = 0;
constexpr int kBottom = 24;
constexpr int kRight = 79;
constexpr int kWidth = 80;
constexpr int kSteps = 40;

// The busy counts of the effects (loop passes per pause).
constexpr int kOpenCount = 25;
constexpr int kCloseCount = 2500;
constexpr int kTextCount = 149;
constexpr int kSlowTextCount = 3999;
constexpr int kCursorCount = 100;

void set(Runtime& rt, std::string_view name, int n) { rt.vars.assign(name, Value(n)); }
void set(Runtime& rt, std::string_view name, std::string s) { rt.vars.assign(name, Value(std::move(s))); }

// One busy count: the pause, and the counter left at the count's end.
void count(Runtime& rt, std::string_view counter, int passes, int end) {
  rt.con.pace(passes);
  set(rt, counter, end);
}

enum class Opening { Plain, Blanked };

void openText(Runtime& rt, const std::string& text, double row, Opening how, int passes) {
  rt.vars.makePrivate("TEKS1", Value(text));
  rt.vars.makePrivate("X", Value::number(row));
  const int length = static_cast<int>(text.size());
  set(rt, "TEKS", text);
  set(rt, "LENVAR", length);
  if (how == Opening::Blanked) {
    // The integer part of (80 - L) / 2, cut toward zero.
    const int before = (kWidth - length) / 2;
    set(rt, "TENGAH", before);
    rt.con.setColor("gr+/n");
    if (length > 1) rt.con.say(row, before + 1, std::string(static_cast<size_t>(length - 1), ' '));
  }
  const int steps = (length + 1) / 2;
  const std::string left = text.substr(0, static_cast<size_t>(steps));
  const std::string right = text.substr(static_cast<size_t>(steps));
  set(rt, "LENVAR1", steps);
  set(rt, "VAR1", left);
  set(rt, "VAR2", right);
  // Step i shows 2i characters centred on the middle, between columns 40
  // and 41 (the last step of an odd length one more on the left).
  for (int i = 1; i <= steps; ++i) {
    const int start = 41 - i;
    set(rt, "I", i);
    set(rt, "Y", start);
    const auto n = static_cast<size_t>(i);
    rt.con.say(row, start, left.substr(left.size() - n) + right.substr(0, n));
    count(rt, "TUNGGU", passes, passes + 1);
  }
}

}  // namespace

void body::bklyr(Runtime& rt) {
  rt.con.setColor("n/3,n/w");
  set(rt, "A", kTop);
  set(rt, "C", kBottom);
  set(rt, "B", 40);
  set(rt, "D", 40);
  // The band of step k runs from column 40 - k to column 39 + k.
  for (int step = 1; step <= kSteps; ++step) {
    const int left = 40 - step;
    const int right = 39 + step;
    rt.con.clear(kTop, left, kBottom, right);
    rt.con.setPos(kTop, left);
    // B and D describe the band of the next step.
    set(rt, "B", left);
    set(rt, "D", right + 1);
    count(rt, "HIT", kOpenCount, kOpenCount);
  }
}

void body::ttplyr(Runtime& rt) {
  rt.con.setColor("w/n");
  for (const char* name : {"A", "E"}) set(rt, name, kTop);
  for (const char* name : {"C", "G"}) set(rt, name, kBottom);
  set(rt, "B", 0);
  set(rt, "H", kRight);
  for (int step = 1; step <= kSteps; ++step) {
    set(rt, "I", step);
    set(rt, "D", step - 1);
    rt.con.clear(kTop, 0, kBottom, step - 1);
    rt.con.setPos(kTop, 0);
    set(rt, "F", kWidth - step);
    rt.con.clear(kTop, kWidth - step, kBottom, kRight);
    rt.con.setPos(kTop, kWidth - step);
    count(rt, "HIT", kCloseCount, kCloseCount);
  }
}

void body::poros(Runtime& rt, const std::string& text, double row) {
  openText(rt, text, row, Opening::Blanked, kTextCount);
}

void body::poros1(Runtime& rt, const std::string& text, double row) {
  openText(rt, text, row, Opening::Plain, kSlowTextCount);
}

void body::turun(Runtime& rt) {
  rt.vars.makePrivate("X", Value(0));
  rt.con.setCursorShape(0);
  count(rt, "X", kCursorCount, kCursorCount);
  rt.con.setCursorShape(3);
}

}  // namespace pos::screen
