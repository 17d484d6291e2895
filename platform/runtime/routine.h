// Library routines: typed C++ functions with a name, callable by name (from
// an expression, a key binding, Runtime::call) and from C++.
//
// A routine is its body, a plain function `R body(Runtime&, P...)`, and a
// handle that gives it its name and says what a wrong argument offers. A
// folder registers its routines from its tables (routineTables() of its
// routines.h): its table of handles, in which a routine that C++ code calls
// is named by its handle in the folder's header and the others are written
// straight in,
//
//   namespace body { bool netUse(Runtime&, const std::string& file, bool ex, double wait); }
//   inline constexpr Routine<body::netUse> NET_USE{"NET_USE"};     // header
//   const RoutineDef kRoutines[] = {NET_USE, Routine<body::fx>{"FX"}};  // table
//
// and the routines made from the rows of a data table by routinesFromRows,
// where routines differ only in the row they work on (the code lookups, the
// pack layouts, the banner's glyphs): one body taking the row, one routine
// per row, named by the row.
//
// Contract:
//  - Calling the handle from C++ (`netUse(rt, "MASTPOS", false, 5)`) runs
//    the body inside the routine's frame, named after the routine, as a call
//    by name does (Runtime::call opens the frame of the routine it calls,
//    RoutineDef::byName the frame of its routine). So the chain of calling
//    routines ("Called from ...", "Cancelled at: ") is right however a
//    routine was reached, and no body names itself or opens a frame.
//    Call the handle, never the body.
//  - Called by name, each parameter of the body is read from the argument
//    of its position by its type: double (a number), bool (a logical),
//    std::string / std::string_view (a text), Date, Array (an array),
//    Value (any value, nil when not passed), RequiredValue (any value but
//    nil) and std::optional<T> (a T, or nothing when the argument is
//    missing or nil). Arguments beyond the parameters are ignored. A body
//    that decides by the count of arguments passed, or checks an argument
//    only where it first uses it, takes `Arguments&` as its only parameter
//    and reads them itself; a refused argument ends the body there, leaving
//    what it had already done. Its handle, called from C++, takes the
//    arguments as values.
//  - Results: void gives no value (nil), bool a logical, std::string a text,
//    Number and int a number, Value itself.
//  - A wrong or missing argument is the platform's "Argument error"
//    (subsystem BASE) raised through the error handler, with the choices of
//    the handle's ArgumentRule for that argument (one rule for all, or one
//    for each of the first arguments): Quit always, Retry (the argument is
//    checked again) and Default where the rule allows them. After Default
//    the argument reads as its type's empty value and the body runs, or,
//    when the rule says so, the routine returns its empty result without
//    running the rest of the body. A handler that returns from an error that
//    offered neither (a test's handler) gets the empty result as well.
//  - Hot keys are bound to a routine through its handle
//    (Runtime::setKey(code, HANDLE)), which calls it by its name.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/core/error.h"
#include "platform/core/value.h"
#include "platform/runtime/runtime.h"

namespace pos {

using Array = std::shared_ptr<Items>;

// What a wrong or missing argument of a routine offers beside Quit.
struct ArgumentRule {
  bool retry = false;
  bool allowDefault = false;
  // After Default: true, the argument reads as its type's empty value (0,
  // "", false, the empty date, nil, an empty array) and the routine goes
  // on; false, the routine returns its empty result at once.
  bool defaultGoesOn = true;
  // The error's code and the operation it names ("Argument error: WOPEN");
  // a null operation names the routine.
  int subCode = 1003;
  const char* operation = nullptr;
};

// Quit alone.
inline constexpr ArgumentRule kQuitOnArgumentError{};
// Quit and Default; after Default the argument reads as empty.
inline constexpr ArgumentRule kDefaultOnArgumentError{.allowDefault = true};

struct RoutineDef;

// The arguments of one call, counted as passed, with typed getters that
// apply the routine's ArgumentRule for that argument to a wrong or missing
// one.
class Arguments {
 public:
  Arguments(Runtime& rt, Args& args, const RoutineDef& routine)
      : rt_(rt), args_(args), routine_(routine) {}

  // The three ways of an optional argument: the count passed, a missing
  // value (not passed or nil), an empty text.
  size_t count() const { return args_.size(); }
  bool passed(size_t i) const { return i < args_.size(); }
  bool given(size_t i) const { return passed(i) && !args_[i].isNil(); }
  // A text, "" when the argument is missing or nil.
  std::string_view textOrEmpty(size_t i);

  // Any value; nil when not passed.
  const Value& any(size_t i) const;
  // Any value but nil: a missing or nil argument goes through the rule.
  const Value& required(size_t i);
  // Typed getters: a wrong or missing argument goes through the rule.
  double number(size_t i);
  Number numberWithDecimals(size_t i);
  const std::string& text(size_t i);
  bool logical(size_t i);
  Date date(size_t i);
  Array array(size_t i);

  // Thrown by a getter when the routine is to return its empty result.
  struct Refused {};

 private:
  // The argument when it has type `t` (any type but nil when `t` is nil);
  // nullptr when it reads as empty.
  const Value* check(size_t i, Type t);

  Runtime& rt_;
  Args& args_;
  const RoutineDef& routine_;
};

// A parameter of any type that the caller must give (the code of a
// lookup): the value passed, never nil.
struct RequiredValue : Value {
  RequiredValue(const Value& v) : Value(v) {}
};

// What registration keeps of a routine: its name, its rules and the reader
// of its arguments (the body run without a frame of its own). A handle is
// nothing more, so a table of them is an array of RoutineDef.
struct RoutineDef {
  const char* name;
  // The rule of every argument, except the first ones that argumentRules
  // gives a rule of their own.
  ArgumentRule rule;
  std::span<const ArgumentRule> argumentRules;
  Value (*run)(Runtime& rt, Args& args, const RoutineDef& def);

  const ArgumentRule& ruleFor(size_t i) const {
    return i < argumentRules.size() ? argumentRules[i] : rule;
  }
  // The call by name from C++: the arguments are checked by the rules, in
  // the routine's frame.
  Value byName(Runtime& rt, Args& args) const {
    Runtime::Frame frame(rt, name);
    return run(rt, args, *this);
  }
};

namespace routine_detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// The argument at position i read as a parameter of type T.
template <class T>
decltype(auto) read(Arguments& a, size_t i) {
  if constexpr (std::is_same_v<T, double>) {
    return a.number(i);
  } else if constexpr (std::is_same_v<T, Number>) {
    return a.numberWithDecimals(i);
  } else if constexpr (std::is_same_v<T, bool>) {
    return a.logical(i);
  } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view>) {
    return a.text(i);
  } else if constexpr (std::is_same_v<T, Date>) {
    return a.date(i);
  } else if constexpr (std::is_same_v<T, Array>) {
    return a.array(i);
  } else if constexpr (std::is_same_v<T, Value>) {
    return a.any(i);
  } else if constexpr (std::is_same_v<T, RequiredValue>) {
    return a.required(i);
  } else if constexpr (IsOptional<T>::value) {
    if (!a.given(i)) return T();
    return T(read<typename T::value_type>(a, i));
  } else {
    static_assert(!sizeof(T), "a routine's parameter of a type that no argument reader reads");
  }
}

template <class R>
R emptyResult() {
  if constexpr (std::is_void_v<R>)
    return;
  else
    return R{};
}

template <class F>
struct Body;
template <class R, class... P>
struct Body<R (*)(Runtime&, P...)> {
  using Result = R;
  static constexpr bool readsItself =
      sizeof...(P) == 1 && (std::is_same_v<P, Arguments&> && ...);
};

}  // namespace routine_detail

template <auto BodyFn>
struct Routine : RoutineDef {
  using Traits = routine_detail::Body<decltype(BodyFn)>;
  using Result = typename Traits::Result;

  constexpr Routine(const char* routineName, ArgumentRule argumentRule = {})
      : RoutineDef{routineName, argumentRule, {}, &Routine::runByName} {}
  // A rule for each of the first arguments (an array with static storage);
  // any further argument offers Quit alone.
  constexpr Routine(const char* routineName, std::span<const ArgumentRule> perArgument)
      : RoutineDef{routineName, {}, perArgument, &Routine::runByName} {}

  // The C++ call: the body in the routine's frame. A body that reads its
  // arguments itself takes them as values (anything a Value is made of).
  template <class... A>
  Result operator()(Runtime& rt, A&&... a) const {
    Runtime::Frame frame(rt, name);
    if constexpr (Traits::readsItself) {
      Args args{Value(std::forward<A>(a))...};
      return readAndRun(rt, args, *this);
    } else {
      return BodyFn(rt, std::forward<A>(a)...);
    }
  }

 private:
  static Result readAndRun(Runtime& rt, Args& args, const RoutineDef& def) {
    Arguments in(rt, args, def);
    try {
      if constexpr (Traits::readsItself) {
        return BodyFn(rt, in);
      } else {
        return applyRead(rt, in, BodyFn);
      }
    } catch (const Arguments::Refused&) {
      return routine_detail::emptyResult<Result>();
    }
  }

  template <class R, class... P>
  static R applyRead(Runtime& rt, Arguments& in, R (*fn)(Runtime&, P...)) {
    return readAt(rt, in, fn, std::index_sequence_for<P...>{});
  }
  template <class R, class... P, size_t... I>
  static R readAt(Runtime& rt, Arguments& in, R (*fn)(Runtime&, P...), std::index_sequence<I...>) {
    // A braced list is evaluated left to right: arguments are checked in
    // their order.
    std::tuple<std::remove_cvref_t<P>...> values{
        routine_detail::read<std::remove_cvref_t<P>>(in, I)...};
    return fn(rt, std::get<I>(values)...);
  }

  static Value runByName(Runtime& rt, Args& args, const RoutineDef& def) {
    if constexpr (std::is_void_v<Result>) {
      readAndRun(rt, args, def);
      return Value();
    } else {
      return Value(readAndRun(rt, args, def));
    }
  }
};

namespace routine_detail {

// The body of the routine of one row: the table's body with that row.
template <const auto& Rows, auto BodyFn, class F = decltype(BodyFn)>
struct RowBody;
template <const auto& Rows, auto BodyFn, class R, class Row, class... P>
struct RowBody<Rows, BodyFn, R (*)(Runtime&, const Row&, P...)> {
  template <size_t I>
  static R run(Runtime& rt, P... p) {
    return BodyFn(rt, Rows[I], std::forward<P>(p)...);
  }
};

}  // namespace routine_detail

// The routines made from the first `Count` rows of a data table `Rows` (an
// array with static storage): the routine of row i is named name(Rows[i])
// (a member pointer or a function of the row) and runs
// `Body(rt, Rows[i], arguments...)`, where Body is
// `R body(Runtime&, const Row&, P...)` and P are read as the parameters of
// any body, by `rule`. Like every routine, its frame is opened by the call.
//
//   constexpr auto kRoutines = routinesFromRows<kMembers, lookUpMember>(&Member::routine);
template <const auto& Rows, auto Body, size_t Count = std::size(Rows)>
constexpr std::array<RoutineDef, Count> routinesFromRows(auto name, ArgumentRule rule = {}) {
  using Made = routine_detail::RowBody<Rows, Body>;
  return [&]<size_t... I>(std::index_sequence<I...>) {
    return std::array<RoutineDef, Count>{
        Routine<&Made::template run<I>>{std::invoke(name, Rows[I]), rule}...};
  }(std::make_index_sequence<Count>{});
}

// One table of routines: a folder's handles, or routines made from rows.
using RoutineTable = std::span<const RoutineDef>;

// Registers every routine of a table by name.
inline void defineRoutines(Runtime& rt, RoutineTable table) {
  for (const RoutineDef& def : table) rt.define(def);
}
// Registers every routine of every table by name.
inline void defineRoutines(Runtime& rt, std::span<const RoutineTable> tables) {
  for (RoutineTable table : tables) defineRoutines(rt, table);
}

}  // namespace pos
