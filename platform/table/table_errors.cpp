/*
 * Builds the Error values that the table engine raises. tableError fills the subsystem, generic
 * code, sub-code and description. The file helpers pass fixed DBFNTX codes to fileError with the
 * file name and the operating system's code: 1001 open, 1004 create, 1010 read, 1011 write, 1012
 * corruption. withoutDefault and sharingRefusal then shape how an error may be answered.
 */
#include "platform/table/table_errors.h"

#include <cerrno>

namespace pos::table {

namespace {

constexpr int kEgDataType = 33;  // generic code of a value of the wrong type
constexpr char kDriver[] = "DBFNTX";

}  // namespace

Error tableError(const char* subsystem, int gen, int code, const char* what) {
  Error e;
  e.subsystem = subsystem;
  e.genCode = gen;
  e.subCode = code;
  e.description = what;
  return e;
}

Error openError(const std::string& file, int os) {
  return fileError(kDriver, EG_OPEN, 1001, "Open error", file, os);
}

Error createError(const std::string& file, int os) {
  return fileError(kDriver, EG_CREATE, 1004, "Create error", file, os);
}

Error readError(const std::string& file, int os) {
  return fileError(kDriver, EG_READ, 1010, "Read error", file, os);
}

Error writeError(const std::string& file, int os) {
  return fileError(kDriver, EG_WRITE, 1011, "Write error", file, os);
}

// Corruption carries OS code 0.
Error corruptError(const std::string& file) {
  return fileError(kDriver, EG_CORRUPTION, 1012, "Corruption detected", file, 0);
}

// Whatever the error allowed before, it now offers Retry and never Default.
Error withoutDefault(Error e) {
  e.canRetry = true;
  e.canDefault = false;
  return e;
}

Error argumentError(const char* operation) {
  Error e = tableError("DBCMD", EG_ARG, 2021, "Argument error");
  e.operation = operation;
  return e;
}

Error dataTypeError(const std::string& operation) {
  Error e = tableError(kDriver, kEgDataType, 1020, "Data type error");
  e.operation = operation;
  return e;
}

// Only EACCES, EPERM and EAGAIN count; any other code, zero included, returns false.
bool sharingRefusal(int err) { return err == EACCES || err == EPERM || err == EAGAIN; }

}  // namespace pos::table
