// Library routines: typed C++ functions with a name, callable by name (from
// an expression, a key binding, Runtime::call) and from C++.
//
// A routine is its body, a plain function `R body(Runtime&, P...)`, and a
// handle that gives it its name and says what a wrong argument offers. A
// folder registers its routines from one table of handles; a routine that
// C++ code calls has its handle in the folder's header, the others are
// written straight into the table:
//
//   namespace body { bool netUse(Runtime&, const std::string& file, bool ex, double wait); }
//   inline constexpr Routine<body::netUse> NET_USE{"NET_USE"};     // header
//   const RoutineDef kRoutines[] = {NET_USE, Routine<body::fx>{"FX"}};  // table
//
// Contract:
//  - Calling the handle from C++ (`netUse(rt, "MASTPOS", false, 5)`) runs
//    the body inside the routine's frame, named after the routine, as a call
//    by name does (Runtime::call opens the frame of the routine it calls).
//    So the chain of calling routines ("Called from ...", "Cancelled at: ")
//    is right however a routine was reached, and no body names itself.
//    Call the handle, never the body.
//  - Called by name, each parameter of the body is read from the argument
//    of its position by its type: double (a number), bool (a logical),
//    std::string / std::string_view (a text), Date, Array (an array),
//    Value (any value, nil when not passed) and std::optional<T> (a T, or
//    nothing when the argument is missing or nil). Arguments beyond the
//    parameters are ignored. A body that decides by the count of arguments
//    passed takes `Arguments&` as its only parameter and reads them itself,
//    before it changes anything (a refused argument ends the body); its
//    handle, called from C++, takes the arguments as values.
//  - Results: void gives no value (nil), bool a logical, std::string a text,
//    Number and int a number, Value itself.
//  - A wrong or missing argument is the platform's "Argument error"
//    (subsystem BASE) raised through the error handler, with the choices of
//    the handle's ArgumentRule: Quit always, Retry (the argument is checked
//    again) and Default where the rule allows them. After Default the
//    argument reads as its type's empty value and the body runs, or, when
//    the rule says so, the routine returns its empty result without running
//    the body. A handler that returns from an error that offered neither
//    (a test's handler) gets the empty result as well.
#pragma once

#include <cstddef>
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

// The arguments of one call, counted as passed, with typed getters that
// apply the routine's ArgumentRule to a wrong or missing argument.
class Arguments {
 public:
  Arguments(Runtime& rt, Args& args, std::string_view routine, const ArgumentRule& rule)
      : rt_(rt), args_(args), routine_(routine), rule_(rule) {}

  // The three ways of an optional argument: the count passed, a missing
  // value (not passed or nil), an empty text.
  size_t count() const { return args_.size(); }
  bool passed(size_t i) const { return i < args_.size(); }
  bool given(size_t i) const { return passed(i) && !args_[i].isNil(); }
  // A text, "" when the argument is missing or nil.
  std::string_view textOrEmpty(size_t i);

  // Any value; nil when not passed.
  const Value& any(size_t i) const;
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
  // The argument when it has type `t`; nullptr when it reads as empty.
  const Value* check(size_t i, Type t);

  Runtime& rt_;
  Args& args_;
  std::string_view routine_;
  const ArgumentRule& rule_;
};

// What registration keeps of a routine: its name, its rule and the reader
// of its arguments (the body run without a frame of its own). A handle is
// nothing more, so a table of them is an array of RoutineDef.
struct RoutineDef {
  const char* name;
  ArgumentRule rule;
  Value (*run)(Runtime& rt, Args& args, const RoutineDef& def);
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
      : RoutineDef{routineName, argumentRule, &Routine::runByName} {}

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

  // The call by name from C++: the arguments are checked by the rule, in
  // the routine's frame.
  Value byName(Runtime& rt, Args& args) const {
    Runtime::Frame frame(rt, name);
    return runByName(rt, args, *this);
  }

 private:
  static Result readAndRun(Runtime& rt, Args& args, const RoutineDef& def) {
    Arguments in(rt, args, def.name, def.rule);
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

// Registers every routine of a folder's table by name.
inline void defineRoutines(Runtime& rt, std::span<const RoutineDef> table) {
  for (const RoutineDef& def : table) rt.define(def);
}

}  // namespace pos
