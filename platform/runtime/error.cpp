/*
 * Formats an error as "Error" or "Warning", then subsystem/subCode, two blanks and the
 * description, then the file name, or else the operation. The system code part is empty when the
 * code is 0.
 */
#include "platform/runtime/error.h"

namespace pos {

std::string errorMessage(const Error& e) {
  std::string m = e.severity == Severity::Warning ? "Warning " : "Error ";
  m += e.subsystem;
  m += "/";
  m += std::to_string(e.subCode);
  m += "  ";
  m += e.description;
  if (!e.filename.empty()) {
    m += ": " + e.filename;
  } else if (!e.operation.empty()) {
    m += ": " + e.operation;
  }
  return m;
}

std::string osErrorPart(const Error& e) {
  if (e.osCode == 0) return {};
  return "(DOS Error " + std::to_string(e.osCode) + ")";
}

}  // namespace pos
