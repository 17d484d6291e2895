/*
 * Wires the program-wide facilities to one object and keeps the chain of running routines. The
 * constructor points the table engine, console and printer at the single Settings and installs
 * console hooks for printer output, cancel keys and releasing index read locks; the destructor
 * removes the console's hooks and the engine's outer context again. Routines live in a map under
 * upper-case names, and each call runs inside a Frame that pushes its name onto the chain and
 * opens a variable frame. Names resolve to a current-area field before a variable. Errors pass
 * through Dispatch to a test handler or the alert of the default handler, whose Quit, like
 * cancel(), throws ProgramEnd.
 */
#include "platform/runtime/runtime.h"

#include <algorithm>
#include <cctype>

#include "platform/console/keys.h"
#include "platform/runtime/routine.h"

namespace pos {

Runtime::Runtime(Env& e, Console& c)
    : env(e), con(c), db(e, dispatch_), printer(e, dispatch_), dispatch_(*this) {
  // The facilities below obey the runtime's settings, not copies of their own.
  db.useSettings(&settings);
  con.useSettings(&settings);
  printer.useSettings(&settings);
  // Each piece of console line output reaches the printer with whether it starts a line; the
  // printer's own handling decides whether anything is printed.
  con.setLineOutputTap(
      [this](std::string_view text, bool lineStart) { printer.lineOutput(text, lineStart); });
  db.setOuterContext(this);
  // cancel() throws ProgramEnd, so the console's key read never resumes after this handler runs.
  con.setCancelHandler([this] { cancel(); });
  // Before the program waits for its user, it gives back the index read
  // locks it keeps between reads.
  con.setWaitHook([this] { db.releaseReadLocks(); });
  // A long pass gives them back every few milliseconds, so that an index it
  // read once (GROUP in the second pass, say) does not stay locked for the
  // rest of the pass while another station waits to change it.
  con.setPollHook([this] { db.releaseReadLocks(); });
}

// The hooks capture this while the console is only referenced, so they are removed to keep a
// console that lives on from calling into a destroyed runtime.
Runtime::~Runtime() {
  con.useSettings(nullptr);
  con.setLineOutputTap(nullptr);
  db.setOuterContext(nullptr);
  con.setCancelHandler(nullptr);
  con.setWaitHook(nullptr);
  con.setPollHook(nullptr);
}

void Runtime::say(double row, double col, std::string_view text) {
  if (settings.device == Settings::Device::Printer) {
    printer.moveTo(row, col);
    printer.write(text);
  } else {
    con.say(row, col, text);
  }
}

// --- routines -------------------------------------------------------------

void Runtime::define(std::string_view name, RoutineFn fn) {
  // Registering a name again replaces the earlier routine under the same upper-case key.
  std::string key = upper(name);
  routines_[key] = Registered{key, std::move(fn)};
}

void Runtime::define(const RoutineDef& def) {
  // The lambda holds its own copy of def and hands it to def.run, so the handle can read and check
  // its typed arguments.
  define(def.name, [def](Runtime& rt, Args& args) { return def.run(rt, args, def); });
}

bool Runtime::hasRoutine(std::string_view name) const { return find(name) != nullptr; }

const Runtime::Registered* Runtime::find(std::string_view name) const {
  auto it = routines_.find(upper(name));
  return it == routines_.end() ? nullptr : &it->second;
}

Value Runtime::run(const Registered& r, Args& args) {
  // The frame is a local, so its destructor pops the chain and leaves the variable frame even when
  // the routine throws.
  Frame frame(*this, r.name);
  return r.fn(*this, args);
}

Value Runtime::call(std::string_view name, Args args) {
  const Registered* r = find(name);
  if (r == nullptr) {
    fail(baseError(EG_NOFUNC, 1001, "Undefined function", upper(name)));
    // fail() allows only Quit, so this return is reached only when a test's handler returns.
    return Value();
  }
  return run(*r, args);
}

void Runtime::setKey(int code, std::string_view routine) {
  if (routine.empty()) {
    hotKeys.clear(code);
    return;
  }
  std::string name = upper(routine);
  // Only the upper-case name is captured: the routine is looked up when the key is pressed, so a
  // later definition is the one called, and an unknown name raises "Undefined function".
  hotKeys.set(code, [this, name](const HotKeyCall& c) {
    call(name, {Value(c.routine), Value(c.line), Value(c.variable)});
  });
}

void Runtime::setKey(int code, const RoutineDef& routine) { setKey(code, routine.name); }

bool Runtime::runHotKey(int key, std::string_view variable) {
  if (!hotKeys.bound(key)) return false;
  // The waiting routine is the innermost name of the chain, or empty at depth 0; inside ENTRY the
  // bound routine receives ("ENTRY", 0, variable).
  HotKeyCall c{key, depth_ == 0 ? std::string() : chain_[depth_ - 1], 0, std::string(variable)};
  return hotKeys.run(c);
}

// --- frames -----------------------------------------------------------------

// A frame is opened for every routine call, also in the jobs' loops: the
// name goes into a string kept from an earlier frame of that depth.
Runtime::Frame::Frame(Runtime& rt, std::string_view name) : rt_(rt) {
  // The vector grows only when depth reaches its size; deeper strings from earlier calls keep
  // their capacity for reuse.
  if (rt_.depth_ == rt_.chain_.size()) rt_.chain_.emplace_back();
  std::string& slot = rt_.chain_[rt_.depth_++];
  slot.assign(name);
  // Upper-cased in place, so a routine named "Seekstkt" appears in the chain as "SEEKSTKT".
  for (char& c : slot) c = upperChar(c);
  rt_.vars.enterFrame();
}

Runtime::Frame::~Frame() {
  rt_.vars.leaveFrame();
  --rt_.depth_;
}

namespace {

// "Called from NAME" lines for the routines of `frames`, innermost first.
std::string calledFrom(std::span<const std::string> frames) {
  std::string out;
  // Frames are stored outermost first, so walking them backwards puts the innermost first: MAIN
  // then NET_USE gives "Called from NET_USE\nCalled from MAIN\n".
  for (auto it = frames.rbegin(); it != frames.rend(); ++it) out += "Called from " + *it + "\n";
  return out;
}

}  // namespace

std::string Runtime::chainText() const { return calledFrom(frames()); }

// --- names --------------------------------------------------------------------

bool Runtime::readName(std::string_view name, Value& out) {
  // The field is tried first and the variable only when the current area has no such field.
  return readField(name, out) || readVariable(name, out);
}

bool Runtime::readAliasField(std::string_view alias, std::string_view field, Value& out) {
  // M and MEMVAR name variables, FIELD names the current area, and any other alias names a work
  // area; an unused area or unknown field gives false.
  if (sameName(alias, "M") || sameName(alias, "MEMVAR")) return readVariable(field, out);
  table::WorkArea* a = sameName(alias, "FIELD") ? &db.area() : db.findAlias(alias);
  if (!a || !a->used()) return false;
  int i = a->fieldIndex(field);
  if (i < 0) return false;
  out = a->get(i);
  return true;
}

bool Runtime::readVariable(std::string_view name, Value& out) {
  if (Value* v = vars.find(name)) {
    out = *v;
    return true;
  }
  return false;
}

int Runtime::currentField(std::string_view name) {
  table::WorkArea& a = db.area();
  return a.used() ? a.fieldIndex(name) : -1;
}

bool Runtime::readField(std::string_view name, Value& out) {
  const int i = currentField(name);
  if (i < 0) return false;
  out = db.area().get(i);
  return true;
}

bool Runtime::callRoutine(std::string_view name, Args& args, Value& out) {
  const Registered* r = find(name);
  if (r == nullptr) return false;
  out = run(*r, args);
  return true;
}

Value Runtime::read(std::string_view name) {
  for (;;) {
    Value v;
    if (readName(name, v)) return v;
    // Retry loops and looks again, Default gives nil, and Quit in the default handler throws
    // instead of returning.
    if (errors().raise(noVariableError(std::string(name))) == ErrorChoice::Default) return Value();
  }
}

void Runtime::assign(std::string_view name, const Value& v) {
  // A field write goes through the area's put, otherwise the variable is assigned or created as a
  // private of the current routine.
  if (const int i = currentField(name); i >= 0) {
    db.area().put(i, v);
  } else {
    vars.assign(name, v);
  }
}

Value Runtime::var(std::string_view name) {
  for (;;) {
    if (Value* v = vars.find(name)) return *v;
    if (errors().raise(noVariableError(std::string(name))) == ErrorChoice::Default) return Value();
  }
}

double Runtime::varNumber(std::string_view name) {
  Value v = var(name);
  // A missing variable has already been through the error in var(); a value that is not a number
  // gives 0.
  return v.isNumber() ? v.n() : 0;
}

Date Runtime::today() {
  const WallTime t = env.clock().wallTime();
  // Only the date part is used: 23:59:59 on 28 February still gives 28 February.
  return dateFromYmd(t.year, t.month, t.day);
}

// --- errors -----------------------------------------------------------------

void Runtime::fail(Error e) {
  e.canRetry = false;
  e.canDefault = false;
  errors().raise(e);
}

void Runtime::cancel() {
  // The innermost routine names the place; its callers follow as in the
  // error output.
  const auto f = frames();
  // The innermost frame is named in the first line and excluded from the callers: MAIN, REC_LOCK
  // gives "Cancelled at: REC_LOCK\nCalled from MAIN\n".
  const auto callers = f.empty() ? f : f.first(f.size() - 1);
  writeErrorOutput("Cancelled at: " + (f.empty() ? std::string() : f.back()) + "\n" +
                   calledFrom(callers));
  // Cancel ends the program with exit code 0.
  throw ProgramEnd{0};
}

ErrorChoice Runtime::DefaultHandler::raise(const Error& e) {
  // A division by zero is answered with 0, without asking.
  if (e.genCode == EG_ZERODIV && e.canDefault) return ErrorChoice::Default;

  std::vector<std::string> lines{errorMessage(e)};
  if (e.osCode != 0) lines.push_back(osErrorPart(e));
  // Quit is always index 0 and the order matters, because alertBox returns the index of the choice
  // taken.
  std::vector<std::string> choices{"Quit"};
  if (e.canRetry) choices.push_back("Retry");
  if (e.canDefault) choices.push_back("Default");

  int pick = alertBox(rt_.con, lines, choices);
  const std::string& chosen = choices[static_cast<size_t>(pick)];
  if (chosen == "Retry") return ErrorChoice::Retry;
  if (chosen == "Default") return ErrorChoice::Default;

  // Quit writes the message, any OS part and the chain to the error output, then ends with exit
  // code 1.
  std::string out = errorMessage(e);
  if (e.osCode != 0) out += " " + osErrorPart(e);
  out += "\n";
  out += rt_.chainText();
  rt_.writeErrorOutput(out);
  throw ProgramEnd{1};
}

namespace {

// The widest message line the alert shows; a longer one is cut.
constexpr size_t kAlertTextColumns = 70;

}  // namespace

int alertBox(Console& con, const std::vector<std::string>& lines,
             const std::vector<std::string>& choices) {
  // The screen, colour, cursor shape and position are saved so the alert leaves nothing behind.
  std::string saved = con.saveScreen();
  std::string colour = con.color();
  int shape = con.shape();
  int row0 = con.row(), col0 = con.col();

  size_t buttons = 0;
  // Each button takes its label plus 4 columns: one space on each side and a gap of 2. Quit, Retry
  // and Default give 16 + 12 = 28.
  for (const auto& c : choices) buttons += c.size() + 4;
  size_t inner = buttons;
  for (const auto& l : lines) inner = std::max(inner, std::min(l.size(), kAlertTextColumns));
  int width = static_cast<int>(inner) + 4;
  // With one message line, height 5 covers the top border, the line, a blank row, the button row
  // and the bottom border.
  int height = static_cast<int>(lines.size()) + 4;
  int top = (Screen::kRows - height) / 2, left = (Screen::kCols - width) / 2;
  int bottom = top + height - 1, right = left + width - 1;

  con.setColor("W+/R,W+/B");
  con.clear(top, left, bottom, right);
  con.box(top, left, bottom, right, 2);
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string l = lines[i].substr(0, kAlertTextColumns);
    con.say(top + 1 + static_cast<int>(i), left + (width - static_cast<int>(l.size())) / 2, l);
  }
  // The alert reads its keys itself, not through the modal loop of the
  // user interface: no hot key runs while it waits.
  const int count = static_cast<int>(choices.size());
  int sel = 0;
  int buttonRow = bottom - 1;
  for (;;) {
    int c = left + (width - static_cast<int>(buttons)) / 2;
    for (size_t i = 0; i < choices.size(); ++i) {
      std::string b = " " + choices[i] + " ";
      con.sayAttr(buttonRow, c + 1, b,
                  static_cast<int>(i) == sel ? con.colour().enhanced() : con.colour().standard());
      c += static_cast<int>(b.size()) + 2;
    }
    con.setCursorShape(0);
    auto key = con.readKey(-1);
    // No key yet: the loop redraws the buttons and reads again.
    if (!key) continue;
    int k = *key;
    if (k == keys::Enter) break;
    // Moves wrap round: with three choices, Left from Quit gives (0 + 3 - 1) % 3 = 2, Default.
    if (k == keys::Right || k == keys::Tab) sel = (sel + 1) % count;
    if (k == keys::Left) sel = (sel + count - 1) % count;
    bool letter = false;
    for (size_t i = 0; i < choices.size(); ++i) {
      // The key is upper-cased and compared with each label's first letter, so 'r' picks Retry and
      // ends the wait at once.
      if (k > 0 && k < 256 && std::toupper(k) == choices[i][0]) {
        sel = static_cast<int>(i);
        letter = true;
      }
    }
    if (letter) break;
  }
  con.restoreScreen(saved);
  con.setColor(colour);
  con.setCursorShape(shape);
  con.setPos(row0, col0);
  return sel;
}

}  // namespace pos
