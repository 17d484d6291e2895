#include "screen/window.h"

#include <string>

namespace pos::screen {

namespace {

std::string levelName(int level) { return "WO" + std::to_string(level); }

// NO_LYR, read as a number; false when it does not exist and the handler
// answered Default.
bool depth(Runtime& rt, int& out) {
  Value v = rt.var("NO_LYR");
  if (!v.isNumber()) return false;
  out = static_cast<int>(v.n());
  return true;
}

}  // namespace

void body::wopen(Runtime& rt, double top, double left, double bottom, double right) {
  for (int level = 1; level <= 9; ++level) rt.vars.makePublic(levelName(level));
  int n;
  if (!depth(rt, n)) return;
  ++n;
  rt.vars.assign("NO_LYR", Value(n));
  if (n >= 1 && n <= 9) rt.vars.assign(levelName(n), Value(rt.con.saveScreen()));
  rt.con.clear(top, left, bottom, right);
  rt.con.setPos(top, left);
}

void body::wclose(Runtime& rt) {
  int n;
  if (!depth(rt, n)) return;
  if (n >= 1 && n <= 9) {
    Value img = rt.var(levelName(n));
    if (img.isText()) rt.con.restoreScreen(img.text());
  }
  rt.vars.assign("NO_LYR", Value(n - 1));
}

void body::wclose1(Runtime& rt) {
  Value img = rt.var("LYR1");
  if (img.isText()) rt.con.restoreScreen(img.text());
}

void body::saySpread(Runtime& rt, std::string_view text) {
  rt.con.setCursorShape(0);
  // The column is cut toward zero: 77 characters start at column 0, 78 and
  // more at a negative column, where nothing is shown.
  int col = (76 - static_cast<int>(text.size())) / 2;
  rt.say(22, col, text);
}

void body::sound(Runtime& rt) { rt.con.tone(261.63, 8); }

std::string body::bell(Runtime& rt) {
  SOUND(rt);
  return "";
}

void body::nothing(Runtime&) {}

std::string body::mess(Runtime& rt, Arguments& texts) {
  std::string kept = rt.con.color();
  rt.con.setColor("/w");
  openFramedWindow(rt, 21, 0, 23, 78);
  Args shown;
  if (texts.count() == 0) {
    shown.push_back(Value("Press any key to continue ..."));
  } else if (texts.count() <= 3) {
    for (size_t i = 0; i < texts.count(); ++i) shown.push_back(texts.any(i));
  }
  rt.con.setColor("R*/w");
  // Each text as it was passed: SAYSPREAD checks that it is a text.
  for (auto& t : shown) {
    Args one{t};
    SAYSPREAD.byName(rt, one);
  }
  SOUND(rt);
  rt.con.inkey(0);
  rt.con.setColor(kept);
  rt.con.setCursorShape(3);
  WCLOSE(rt);
  return "";
}

void openFramedWindow(Runtime& rt, double top, double left, double bottom, double right) {
  WOPEN(rt, top, left, bottom, right);
  rt.con.box(top, left, bottom, right, kStandardFrame);
}

}  // namespace pos::screen
