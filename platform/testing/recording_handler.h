// An error handler for tests: records every error it is handed and answers
// from a script (front first). When the script is empty it answers
// `fallback`, or, when no fallback is set, throws PosError so that an
// unexpected error fails the test.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/error.h"

namespace pos::testing {

class RecordingHandler : public ErrorHandler {
 public:
  RecordingHandler() = default;
  explicit RecordingHandler(ErrorChoice answer) : fallback(answer) {}

  ErrorChoice raise(const Error& e) override {
    errors.push_back(e);
    if (onRaise) onRaise(e);
    if (!script.empty()) {
      ErrorChoice c = script.front();
      script.pop_front();
      return c;
    }
    if (fallback) return *fallback;
    throw PosError(e);
  }

  // The message line of the last error, "" when none came.
  std::string last() const { return errors.empty() ? "" : errorMessage(errors.back()); }

  std::deque<ErrorChoice> script;
  std::optional<ErrorChoice> fallback;
  std::vector<Error> errors;
  std::function<void(const Error&)> onRaise;
};

}  // namespace pos::testing
