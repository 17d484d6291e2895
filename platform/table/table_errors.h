// The errors of the table engine as the default error handler receives
// them (texts and codes in table.h), and what counts as a sharing refusal.
#pragma once

#include <string>

#include "platform/core/error.h"

namespace pos::table {

Error tableError(const char* subsystem, int gen, int code, const char* what);

// Failures on a file: Retry and Default allowed, the file's name as shown
// to the user and the operating system's code.
Error openError(const std::string& file, int os);
Error createError(const std::string& file, int os);
Error readError(const std::string& file, int os);
Error writeError(const std::string& file, int os);
Error corruptError(const std::string& file);
// The same error met while moving through a table or locking a record:
// Retry, and no Default. A walk that went on past it would skip records or
// act on the wrong one, so the only ways on are trying again and Quit.
Error withoutDefault(Error e);

// "Argument error" of `operation` (a field number out of range).
Error argumentError(const char* operation);
// "Data type error": a value that does not suit a field or key; `operation`
// names the field or the key expression.
Error dataTypeError(const std::string& operation);

// An open or lock refused because another open file holds the file: the
// caller sets the network-error flag instead of reporting it.
bool sharingRefusal(int err);

}  // namespace pos::table
