// Errors that routines and platform facilities hand to the default error
// handler, and the way a program ends from deep inside a routine.
//
// Contract:
//  - Whoever meets an error it does not handle itself builds an Error and
//    calls ErrorHandler::raise(). raise() returns only with a choice the
//    Error allows (Retry when canRetry, Default when canDefault); a Quit
//    never returns: the handler writes the message and the chain of calling
//    routines to the error output and throws ProgramEnd{1}.
//  - ProgramEnd unwinds every routine up to main(), which closes the tables,
//    restores the terminal and exits with `code`. Nothing else ends the
//    program; nothing calls exit() or abort().
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace pos {

enum class Severity { Error, Warning };

struct Error {
  Severity severity = Severity::Error;
  std::string subsystem;    // "BASE", "DBCMD" or the table driver "DBFNTX"
  int genCode = 0;          // generic code (EG_*), for callers that test it
  int subCode = 0;          // the code shown after the subsystem, e.g. 1002
  std::string description;  // "Alias does not exist"
  std::string filename;     // the file concerned, when there is one
  std::string operation;    // the failed operation, when there is no file
  int osCode = 0;           // operating-system error code, 0 when none
  bool canRetry = false;
  bool canDefault = false;
};

// Generic error codes used by the platform.
enum GenCode {
  EG_ARG = 1,
  EG_BOUND = 2,
  EG_NOVAR = 3,
  EG_NOFUNC = 4,
  EG_ZERODIV = 5,
  EG_SYNTAX = 6,
  EG_CREATE = 20,
  EG_OPEN = 21,
  EG_CORRUPTION = 32,
  EG_NOALIAS = 15,
  EG_DUPALIAS = 16,
  EG_NOTABLE = 35,
  EG_NOORDER = 36,
  EG_SHARED = 40,
  EG_WRITE = 24,
  EG_READ = 23,
  EG_LOCK = 41,
};

enum class ErrorChoice { Retry, Default };

// Errors of the subsystem "BASE" that many routines raise.
Error baseError(int genCode, int subCode, std::string description, std::string operation,
                bool canRetry = false, bool canDefault = false);
// A failure on a file, of any subsystem: Retry and Default allowed, the
// file's name as the user sees it and the operating system's code (0 when
// none).
Error fileError(std::string subsystem, int genCode, int subCode, std::string description,
                std::string file, int osCode);
// "Argument error" for a routine or operation (Default allowed).
Error argumentError(std::string operation, int subCode = 1003);
// "Variable does not exist" (BASE/1003) for a name; Retry looks again,
// Default goes on with nil.
Error noVariableError(std::string name);

// The message line of the default handler:
// "Error DBFNTX/1001  Open error: MASTPOS.dbf" and, when there is an
// operating-system code, "(DOS Error 2)" as a second part. The line is
// whole text, shown alike in the alert and in the error output: a NUL byte
// of a name (the file "LPT1\0x") shows as kNulMark ("LPT1^@x").
std::string errorMessage(const Error& e);
inline constexpr std::string_view kNulMark = "^@";
// `text` with each NUL byte written as kNulMark.
std::string visibleText(std::string_view text);
std::string osErrorPart(const Error& e);  // "" or "(DOS Error n)"

class ErrorHandler {
 public:
  virtual ~ErrorHandler() = default;
  virtual ErrorChoice raise(const Error& e) = 0;
};

// Thrown to end the program with an exit code (Quit, cancel, normal end).
struct ProgramEnd {
  int code = 0;
};

// Thrown by code that has no error handler at hand (for instance a
// tool or a test using the table engine directly); carries the Error.
class PosError : public std::runtime_error {
 public:
  explicit PosError(Error e) : std::runtime_error(errorMessage(e)), error(std::move(e)) {}
  Error error;
};

// An ErrorHandler for tools and tests: throws PosError for every error.
class ThrowingErrorHandler : public ErrorHandler {
 public:
  ErrorChoice raise(const Error& e) override { throw PosError(e); }
};

}  // namespace pos
