// dBASE III table files at the byte level: the header and its field
// descriptors, and the conversion of field bytes to values and back.
// No I/O here; WorkArea (table.h) does the reading and writing.
//
// Layout (little-endian):
//   0      marker: 0x03 plain table, 0x83 table with a memo file; 0x1A or
//          0x04 is the suite's mark of a table locked (see below)
//   1..3   date of last update: year (year-1900 written, year mod 100 read
//          too), month, day
//   4..7   record count, deleted records included
//   8..9   header length = file offset of record 1
//   10..11 record length = 1 (deletion flag) + sum of field widths
//   32...  32-byte field descriptors, ended by 0x0D; the bytes after it up
//          to the header length are 0x00 (some writers add one) or 0x0D
// Record r starts at headerLen + (r-1)*recLen; byte 0 is ' ' or '*'.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/value.h"

namespace pos::table {

// The first byte of a table file is the suite's table marker: a program of
// the suite marks a table locked by writing 0x1A (or 0x04) there and
// releases it by writing 0x03 back. The engine opens no table so marked.
inline constexpr unsigned char kReleased = 0x03;
inline constexpr unsigned char kWithMemo = 0x83;
inline constexpr unsigned char kLocked = 0x1A;
inline constexpr unsigned char kLockedToo = 0x04;
inline constexpr bool markedLocked(unsigned char first) {
  return first == kLocked || first == kLockedToo;
}

struct FieldDesc {
  std::string name;  // upper case as stored, at most 10 characters
  char type = 'C';   // C N D L M
  uint16_t width = 0;
  uint8_t decimals = 0;  // N only
  uint32_t offset = 0;   // from the start of the record (flag byte = 0)
};

struct DbfHeader {
  uint8_t marker = kReleased;
  int year = 0, month = 0, day = 0;  // full year
  uint32_t recCount = 0;
  uint16_t headerLen = 0;
  uint16_t recLen = 0;
  std::vector<FieldDesc> fields;
};

constexpr uint64_t kHeaderFixed = 32;
constexpr uint8_t kEofByte = 0x1A;

// Little-endian numbers of the header at `p`.
inline uint16_t getU16(const char* p) {
  return static_cast<uint16_t>(static_cast<uint8_t>(p[0]) | (static_cast<uint8_t>(p[1]) << 8));
}
inline uint32_t getU32(const char* p) {
  return static_cast<uint32_t>(static_cast<uint8_t>(p[0])) |
         (static_cast<uint32_t>(static_cast<uint8_t>(p[1])) << 8) |
         (static_cast<uint32_t>(static_cast<uint8_t>(p[2])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(p[3])) << 24);
}
inline void putU32(char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Parses the header bytes `h` (at least the first 32; the whole header for
// the descriptors) of a file of `fileSize` bytes. Returns "" when sound,
// otherwise why the file is no table this engine can read.
std::string parseHeader(std::string_view h, uint64_t fileSize, DbfHeader& out);

// Reads the value of field `f` from a record buffer (`rec` points at the flag
// byte). C and M give their bytes, N a number with the field's decimals
// (all blanks: 0), D a date (blanks or an invalid date: the empty date),
// L true for T t Y y.
Value decodeField(const FieldDesc& f, const char* rec);

// The number as an N field of `width` and `decimals` stores it:
// right-aligned, rounded half away from zero, "*" in every position when it
// does not fit.
std::string formatNumber(double v, int width, int decimals);

// Writes `v` into field `f` of `rec`. False (record unchanged) when the
// value's type does not suit the field: C takes text (cut or blank-padded),
// N a number, D a date, L a logical; M is never written.
bool encodeField(const FieldDesc& f, const Value& v, char* rec);

// Key bytes of a value for an index key of `keySize` bytes (and `decimals`
// for numeric keys): text cut or blank-padded, a date as YYYYMMDD, a logical
// as T or F, a number as numericKey(). Nil and arrays give blanks.
void keyBytes(const Value& v, uint16_t keySize, uint16_t decimals, std::string& out);

// The fixed-width text of a numeric key, transformed so that comparing the
// bytes gives numeric order (see the definition for the transform).
void numericKey(double v, int width, int decimals, std::string& out);

}  // namespace pos::table
