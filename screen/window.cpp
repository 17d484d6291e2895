#include "screen/window.h"

#include <string>

namespace pos::screen {

namespace {

double numArg(Runtime& rt, Args& a, size_t i, const char* routine) {
  for (;;) {
    if (i < a.size() && a[i].isNumber()) return a[i].n();
    if (rt.errors().raise(argumentError(routine, 1085)) == ErrorChoice::Default) return 0;
  }
}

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

Value WOPEN(Runtime& rt, Args& args) {
  Runtime::Frame frame(rt, "WOPEN");
  double top = numArg(rt, args, 0, "WOPEN"), left = numArg(rt, args, 1, "WOPEN");
  double bottom = numArg(rt, args, 2, "WOPEN"), right = numArg(rt, args, 3, "WOPEN");
  for (int level = 1; level <= 9; ++level) rt.vars.makePublic(levelName(level));
  int n;
  if (!depth(rt, n)) return Value();
  ++n;
  rt.vars.assign("NO_LYR", Value(n));
  if (n >= 1 && n <= 9) rt.vars.assign(levelName(n), Value(rt.con.saveScreen()));
  rt.con.clear(top, left, bottom, right);
  rt.con.setPos(top, left);
  return Value();
}

Value WCLOSE(Runtime& rt, Args&) {
  Runtime::Frame frame(rt, "WCLOSE");
  int n;
  if (!depth(rt, n)) return Value();
  if (n >= 1 && n <= 9) {
    Value img = rt.var(levelName(n));
    if (img.isText()) rt.con.restoreScreen(img.text());
  }
  rt.vars.assign("NO_LYR", Value(n - 1));
  return Value();
}

Value WCLOSE1(Runtime& rt, Args&) {
  Runtime::Frame frame(rt, "WCLOSE1");
  Value img = rt.var("LYR1");
  if (img.isText()) rt.con.restoreScreen(img.text());
  return Value();
}

Value SAYSPREAD(Runtime& rt, Args& args) {
  Runtime::Frame frame(rt, "SAYSPREAD");
  std::string text;
  if (!args.empty() && args[0].isText()) {
    text = args[0].text();
  } else {
    rt.errors().raise(argumentError("LEN", 1111));
    return Value();
  }
  rt.con.setCursorShape(0);
  // The column is cut toward zero: 77 characters start at column 0, 78 and
  // more at a negative column, where nothing is shown.
  int col = (76 - static_cast<int>(text.size())) / 2;
  rt.con.say(22, col, text);
  return Value();
}

Value SOUND(Runtime& rt, Args&) {
  Runtime::Frame frame(rt, "SOUND");
  rt.con.tone(261.63, 8);
  return Value();
}

Value BELL(Runtime& rt, Args& args) {
  Runtime::Frame frame(rt, "BELL");
  SOUND(rt, args);
  return Value("");
}

Value MESS(Runtime& rt, Args& args) {
  Runtime::Frame frame(rt, "MESS");
  std::string kept = rt.con.color();
  rt.con.setColor("/w");
  Args box{Value(21), Value(0), Value(23), Value(78)};
  WOPEN(rt, box);
  rt.con.box(21, 0, 23, 78, kStandardFrame);
  Args texts;
  if (args.empty()) {
    texts.push_back(Value("Press any key to continue ..."));
  } else if (args.size() <= 3) {
    texts = args;
  }
  rt.con.setColor("R*/w");
  for (auto& t : texts) {
    Args one{t};
    SAYSPREAD(rt, one);
  }
  Args none;
  SOUND(rt, none);
  rt.con.inkey(0);
  rt.con.setColor(kept);
  rt.con.setCursorShape(3);
  WCLOSE(rt, none);
  return Value("");
}

void mess(Runtime& rt, std::string_view text) {
  Args a{Value(text)};
  MESS(rt, a);
}

void registerWindowRoutines(Runtime& rt) {
  rt.define("WOPEN", WOPEN);
  rt.define("WCLOSE", WCLOSE);
  rt.define("WCLOSE1", WCLOSE1);
  rt.define("MESS", MESS);
  rt.define("SAYSPREAD", SAYSPREAD);
  rt.define("SOUND", SOUND);
  rt.define("BELL", BELL);
  // Routines kept for the suite's host programs that call them; they take
  // any arguments and do nothing.
  for (const char* name : {"CLEARSLOW", "WSELECT", "SETKXLAT", "CSETREF", "SHOWTIME", "WMODE",
                           "WBOARD", "WSETSHADOW", "WBOX"}) {
    rt.define(name, [](Runtime&, Args&) { return Value(); });
  }
}

}  // namespace pos::screen
