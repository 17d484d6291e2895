// Names seen by key and filter expressions of one work area: the area's
// fields (read from a given record buffer) first, then the program's outer
// context. `routines` false: the expression came from an index file, which
// anyone with access to the shared folder can write, so it may not call the
// program's routines (only the side-effect-free built-ins).
#pragma once

#include <string_view>

#include "platform/expr/expr.h"
#include "platform/table/table.h"

namespace pos::table {

class AreaContext final : public expr::Context {
 public:
  AreaContext(WorkArea& area, const char* rec, bool routines = true)
      : a_(area), rec_(rec), routines_(routines) {}

  bool readName(std::string_view name, Value& out) override;
  bool readAliasField(std::string_view alias, std::string_view field, Value& out) override;
  bool readVariable(std::string_view name, Value& out) override;
  bool readField(std::string_view name, Value& out) override;
  std::string_view dateFormat() const override;
  int dateEpoch() const override;
  Date today() override;
  bool callRoutine(std::string_view name, Args& args, Value& out) override;
  ErrorHandler& errors() override;

  // Whether an evaluation in this context raised an error (answered with
  // Retry or Default, so it returned a value all the same).
  bool raisedError() const { return errors_.raised; }

 private:
  // The engine's handler, counting what passes through it.
  struct Counting final : ErrorHandler {
    explicit Counting(ErrorHandler& h) : inner(h) {}
    ErrorChoice raise(const Error& e) override {
      raised = true;
      return inner.raise(e);
    }
    ErrorHandler& inner;
    bool raised = false;
  };

  WorkArea& a_;
  const char* rec_;
  bool routines_;
  Counting errors_{a_.eng_.errors()};
};

}  // namespace pos::table
