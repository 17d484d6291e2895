/*
 * Builds Error values with their retry and default permissions, and formats an error as the
 * one-line message of the default handler.
 */
#include "platform/core/error.h"

#include "platform/core/value.h"

namespace pos {

std::string errorMessage(const Error& e) {
  std::string m = e.severity == Severity::Warning ? "Warning " : "Error ";
  m += e.subsystem;
  m += "/";
  m += std::to_string(e.subCode);
  m += "  ";
  m += e.description;
  // The file name wins over the operation. The operating-system code never goes into this line; it
  // comes from osErrorPart.
  if (!e.filename.empty()) {
    m += ": " + e.filename;
  } else if (!e.operation.empty()) {
    m += ": " + e.operation;
  }
  // NUL bytes are made visible across the whole line, so a NUL in a file name or operation shows
  // as kNulMark.
  return visibleText(m);
}

std::string visibleText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\0') {
      out += kNulMark;
    } else {
      out += c;
    }
  }
  return out;
}

Error baseError(int genCode, int subCode, std::string description, std::string operation,
                bool canRetry, bool canDefault) {
  Error e;
  e.subsystem = "BASE";
  e.genCode = genCode;
  e.subCode = subCode;
  e.description = std::move(description);
  e.operation = std::move(operation);
  e.canRetry = canRetry;
  e.canDefault = canDefault;
  return e;
}

Error fileError(std::string subsystem, int genCode, int subCode, std::string description,
                std::string file, int osCode) {
  // The operation is left empty, since the file name takes its place in the message.
  Error e = baseError(genCode, subCode, std::move(description), "", true, true);
  e.subsystem = std::move(subsystem);
  e.filename = std::move(file);
  e.osCode = osCode;
  return e;
}

Error argumentError(std::string operation, int subCode) {
  return baseError(EG_ARG, subCode, "Argument error", std::move(operation), false, true);
}

Error noVariableError(std::string name) {
  // The name is upper-cased, so the message shows it alike whatever case the routine used.
  return baseError(EG_NOVAR, 1003, "Variable does not exist", upper(name), true, true);
}

std::string osErrorPart(const Error& e) {
  // 0 means there is no code, so nothing is shown.
  if (e.osCode == 0) return {};
  return "(DOS Error " + std::to_string(e.osCode) + ")";
}

}  // namespace pos
