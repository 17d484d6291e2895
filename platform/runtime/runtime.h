// The runtime object: everything that is program-wide. The settings, the
// console, the table engine with its work areas, the named variables (and
// with them the window stack), the routines callable by name, the chain of
// calling routines and the default error handler. Every routine of the
// system receives it; nothing lives in globals.
//
// Contract:
//  - Routines are registered by name (matched without regard to case) and
//    called with positional arguments; the count of arguments passed is
//    args.size(). Library routines are registered from their handles
//    (platform/runtime/routine.h), which read and check typed arguments.
//  - A call by name (call(), an expression, a key binding) runs the routine
//    inside a Frame named after it; a library routine called from C++
//    through its handle gets the same frame. The frames keep the chain of
//    calling routines for the error output and own the private variables
//    the routine creates.
//  - Names read without saying field or variable (readName) give the field
//    of the current work area when its table has one, else the variable;
//    assign() writes a name the same way.
//  - The settings (platform/core/settings.h) live here; the table engine,
//    the console and the printer read and write them, never a copy of their
//    own. The evaluator's date format and two-digit-year epoch are
//    settings.dateFormat and settings.epoch; its DATE() is today() (the
//    environment's clock).
//  - Text at a row and column (say) goes to the screen, or to the printer
//    when the output device is the printer; line output of the console
//    (qout, qqout, the key wait's prompt) is copied to the printer while the
//    printer switch is on.
//  - Errors handed to errors() go to the default error handler (or to the
//    handler a test installs): an alert with Quit, Retry and Default where
//    the error allows them. Quit writes the message and the chain to the
//    error output and ends the program with exit code 1; a division by zero
//    is answered with Default (0) without an alert.
//  - Cancel (Alt+C, Ctrl+C, the break key) writes "Cancelled at: " and the
//    chain to the error output and ends the program with exit code 0.
//  - The error output is collected and written by the program frame after
//    the terminal has been restored (see program.h).
#pragma once

#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/console.h"
#include "platform/env/env.h"
#include "platform/expr/expr.h"
#include "platform/files/files.h"
#include "platform/printer/printer.h"
#include "platform/core/error.h"
#include "platform/core/settings.h"
#include "platform/core/value.h"
#include "platform/runtime/hot_keys.h"
#include "platform/runtime/variables.h"
#include "platform/table/table.h"

namespace pos {

class Runtime;
struct RoutineDef;
// A routine as registered by name: it receives the arguments as passed.
using RoutineFn = std::function<Value(Runtime&, Args&)>;

class Runtime : public expr::Context {
 public:
  Runtime(Env& env, Console& console);
  ~Runtime() override;
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // One source of truth for the program-wide settings; declared first, so
  // that it outlives the facilities that read it.
  Settings settings;
  Env& env;
  Console& con;
  table::TableEngine db;
  files::ByteFiles files{env};
  Printer printer;
  Variables vars;
  HotKeys hotKeys;

  // Text at a row and column on the output device in force: the console's
  // say() on the screen, or the printer positioned there.
  void say(double row, double col, std::string_view text);

  // --- routines by name ---------------------------------------------------
  void define(std::string_view name, RoutineFn fn);
  // A library routine, under the name its handle gives it.
  void define(const RoutineDef& def);
  bool hasRoutine(std::string_view name) const;
  // Calls a registered routine inside its frame. An unknown name is the
  // error "Undefined function" (BASE/1001), Quit only.
  Value call(std::string_view name, Args args = {});

  // Binds a key to a routine called by name: the waits that run hot keys
  // (the wait behind a prompt, menus, form entry) call it with three values
  // (the calling routine's name, a line number and the variable being
  // read) that the library's hot-key routines ignore. An empty name clears
  // the binding.
  void setKey(int code, std::string_view routine);
  // The same for a library routine, given by its handle.
  void setKey(int code, const RoutineDef& routine);
  // For the waits that run hot keys: runs the action bound to `key`, handed
  // the routine that waits (the innermost of the chain), line 0 and
  // `variable`; false when the key has no binding.
  bool runHotKey(int key, std::string_view variable = {});

  // --- chain of calling routines -----------------------------------------
  class Frame {
   public:
    Frame(Runtime& rt, std::string_view name);
    ~Frame();
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

   private:
    Runtime& rt_;
  };
  // The names of the running routines, outermost first (upper case).
  std::vector<std::string> chain() const { return {chain_.begin(), chain_.begin() + depth_}; }
  // "Called from NAME" lines, innermost first.
  std::string chainText() const;

  // --- names ----------------------------------------------------------------
  // Field of the current work area, else variable; a missing name is the
  // error "Variable does not exist" (Retry looks again; Default gives nil).
  Value read(std::string_view name);
  // Assigns a name the way names are read: the field of the current work
  // area when its table has one (the engine's ordinary field write: a
  // pending change of the record, written when the area locks again,
  // moves, releases its locks or commits), else the variable (the visible
  // one, or a new private of the current routine).
  void assign(std::string_view name, const Value& v);
  // The variable of that name, ignoring fields; the same error when missing.
  Value var(std::string_view name);
  // Number held by a variable (0 when it is no number).
  double varNumber(std::string_view name);

  // --- errors ---------------------------------------------------------------
  ErrorHandler& errors() override { return dispatch_; }
  // Replaces the default handler (tests); nullptr restores it.
  void setErrorHandler(ErrorHandler* h) { dispatch_.override_ = h; }
  // Raises an error that allows neither Retry nor Default: returns only
  // when a test's handler returns.
  void fail(Error e);

  // Text for the error output, written when the program ends.
  void writeErrorOutput(std::string_view text) { errorOutput_ += text; }
  const std::string& errorOutput() const { return errorOutput_; }

  // Ends the program now: Cancel as the cancel key does.
  [[noreturn]] void cancel();

  // --- expr::Context ----------------------------------------------------------
  bool readName(std::string_view name, Value& out) override;
  bool readAliasField(std::string_view alias, std::string_view field, Value& out) override;
  bool callRoutine(std::string_view name, Args& args, Value& out) override;
  bool readVariable(std::string_view name, Value& out) override;
  bool readField(std::string_view name, Value& out) override;
  std::string_view dateFormat() const override { return settings.dateFormat; }
  int dateEpoch() const override { return settings.epoch; }
  // Today's date from the clock (Clock::wallTime; virtual in tests).
  Date today() override;

 private:
  class DefaultHandler : public ErrorHandler {
   public:
    explicit DefaultHandler(Runtime& rt) : rt_(rt) {}
    ErrorChoice raise(const Error& e) override;

   private:
    Runtime& rt_;
  };
  class Dispatch : public ErrorHandler {
   public:
    explicit Dispatch(Runtime& rt) : default_(rt) {}
    ErrorChoice raise(const Error& e) override {
      return override_ ? override_->raise(e) : default_.raise(e);
    }
    ErrorHandler* override_ = nullptr;
    DefaultHandler default_;
  };

  struct Registered {
    std::string name;  // upper case, the frame's name
    RoutineFn fn;
  };
  const Registered* find(std::string_view name) const;
  // The index of the field `name` in the current work area; -1 when the
  // area is unused or its table has no such field.
  int currentField(std::string_view name);
  Value run(const Registered& r, Args& args);

  Dispatch dispatch_;
  std::map<std::string, Registered> routines_;
  // The chain: the first depth_ names. The strings beyond it are kept for
  // the frames to come, so that opening a frame allocates nothing.
  std::vector<std::string> chain_;
  size_t depth_ = 0;
  std::span<const std::string> frames() const { return {chain_.data(), depth_}; }
  std::string errorOutput_;
};

// The alert of the default error handler: a box in the middle of the
// screen with the message lines and the choices; Left/Right and the first
// letter choose, Enter takes the highlighted choice. Returns the index of
// the choice taken. The screen is put back before it returns.
int alertBox(Console& con, const std::vector<std::string>& lines,
             const std::vector<std::string>& choices);

}  // namespace pos
