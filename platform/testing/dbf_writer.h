// A small writer of dBASE III table files, for making demo and test shops.
// The table engine itself only opens existing tables; this writes new ones.
//
// Layout written: version byte 0x03, date of last update (year - 1900,
// month, day), record count, header length 32 + 32n + 1, record length,
// one 32-byte descriptor per field, the terminator 0x0D, the records, and
// the end-of-file byte 0x1A. Records are streamed through a large buffer;
// the record count is patched into the header on close().
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/value.h"

namespace pos::testing {

struct DbfField {
  std::string name;  // at most 10 characters
  char type;         // 'C', 'N' or 'D' (width 8, written with text() as YYYYMMDD)
  int width;         // 1..255
  int decimals = 0;  // N only
};

struct DbfDate {
  int year, month, day;
};

class DbfWriter {
 public:
  DbfWriter();
  ~DbfWriter();
  DbfWriter(const DbfWriter&) = delete;
  DbfWriter& operator=(const DbfWriter&) = delete;

  // Creates (or empties) `path` and writes the header. False with `err` set
  // when a field is malformed or the file cannot be written.
  bool open(const std::string& path, const std::vector<DbfField>& fields, DbfDate date,
            std::string& err);

  // Starts a record of blanks; `deleted` sets the '*' flag.
  void begin(bool deleted = false);
  // Left-aligned, blank-padded, cut to the field's width.
  void text(std::size_t field, std::string_view value);
  // Right-aligned with the field's decimals; a value too wide for the field
  // is stored as asterisks, as dBASE writers do.
  void number(std::size_t field, double value);
  // Appends the record started by begin().
  void end();

  // Writes the end-of-file byte and the final record count. False with
  // `err` set when anything failed on the way.
  bool close(std::string& err);

  std::size_t recordLength() const { return recLen_; }
  uint32_t recordCount() const { return count_; }

 private:
  std::vector<DbfField> fields_;
  std::vector<std::size_t> offsets_;
  std::size_t recLen_ = 0;
  uint32_t count_ = 0;
  std::string record_;
  std::string path_;
  std::unique_ptr<char[]> buffer_;
  std::ofstream out_;
};

// Writes the whole table `path` at once, for fixtures: one record for each
// row, its values in field order (a short row leaves the rest blank). A text
// is written as text() writes it (a date field takes YYYYMMDD), a number as
// number() writes it, nil leaves the field blank. Returns an empty string on
// success, else what went wrong.
using DbfRow = std::vector<Value>;
std::string writeTable(const std::string& path, const std::vector<DbfField>& fields,
                       const std::vector<DbfRow>& rows, DbfDate date);

}  // namespace pos::testing
