/*
 * Writes a table file in one pass for tests. open checks the field list and writes the header with
 * a record count of zero. Each record is then built in record_ by begin, text and number, and
 * written by end. close writes the end byte and patches the real count into the header. writeTable
 * runs this sequence over a list of rows and returns an empty string on success, or the error
 * text.
 */
#include "platform/testing/dbf_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace pos::testing {

namespace {

constexpr std::size_t kBufferSize = 1 << 20;

// Little-endian, low byte first: 0x0141 is stored as 0x41, 0x01.
void putU16(char* p, std::size_t v) {
  p[0] = static_cast<char>(v & 0xFF);
  p[1] = static_cast<char>((v >> 8) & 0xFF);
}

void putU32(char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

DbfWriter::DbfWriter() : buffer_(new char[kBufferSize]) {}

DbfWriter::~DbfWriter() = default;

bool DbfWriter::open(const std::string& path, const std::vector<DbfField>& fields, DbfDate date,
                     std::string& err) {
  fields_ = fields;
  offsets_.clear();
  recLen_ = 1;
  count_ = 0;
  for (const DbfField& f : fields_) {
    // Widths are held in one byte, so C stops at 255. N allows at most 19, with decimals leaving
    // room for a point and a digit: width 8 allows 0 to 6. D must be 8 wide.
    if (f.name.empty() || f.name.size() > 10 || (f.type != 'C' && f.type != 'N' && f.type != 'D') ||
        f.width < 1 || f.width > 255 ||
        (f.type == 'N' && (f.width > 19 || f.decimals < 0 || f.decimals > f.width - 2)) ||
        (f.type != 'N' && f.decimals != 0) || (f.type == 'D' && f.width != 8)) {
      err = "bad field " + f.name;
      return false;
    }
    // offsets_ start at 1 because byte 0 of each record is the deletion flag.
    offsets_.push_back(recLen_);
    recLen_ += static_cast<std::size_t>(f.width);
  }
  // 32 bytes of file header, 32 per field, and one terminator byte: three fields give 129.
  const std::size_t headerLen = 32 + 32 * fields_.size() + 1;
  if (fields_.empty() || fields_.size() > 128 || recLen_ > 4000) {
    err = "bad field list for " + path;
    return false;
  }

  path_ = path;
  out_.rdbuf()->pubsetbuf(buffer_.get(), kBufferSize);
  out_.open(path, std::ios::binary | std::ios::trunc);
  if (!out_) {
    err = "cannot create " + path;
    return false;
  }
  std::string header(headerLen, '\0');
  header[0] = 0x03;
  header[1] = static_cast<char>(date.year - 1900);
  header[2] = static_cast<char>(date.month);
  header[3] = static_cast<char>(date.day);
  putU32(&header[4], 0);
  putU16(&header[8], headerLen);
  putU16(&header[10], recLen_);
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    char* d = &header[32 + 32 * i];
    // The name is copied without a terminator; the rest of the 32 bytes stay zero from the
    // header's initial fill.
    fields_[i].name.copy(d, fields_[i].name.size());
    d[11] = fields_[i].type;
    d[16] = static_cast<char>(fields_[i].width);
    d[17] = static_cast<char>(fields_[i].decimals);
  }
  header[headerLen - 1] = 0x0D;
  out_.write(header.data(), static_cast<std::streamsize>(header.size()));
  record_.assign(recLen_, ' ');
  return static_cast<bool>(out_);
}

void DbfWriter::begin(bool deleted) {
  record_.assign(recLen_, ' ');
  record_[0] = deleted ? '*' : ' ';
}

void DbfWriter::text(std::size_t field, std::string_view value) {
  const auto width = static_cast<std::size_t>(fields_[field].width);
  const std::size_t n = value.size() < width ? value.size() : width;
  // Replacing n bytes with n bytes keeps the record's length. A longer value is cut to the width;
  // a shorter one leaves the spaces from begin: "AB" in width 6 gives "AB    ".
  record_.replace(offsets_[field], n, value.data(), n);
}

void DbfWriter::number(std::size_t field, double value) {
  const DbfField& f = fields_[field];
  char buf[64];
  // Right-aligned at the field's width: width 8 with 2 decimals turns 3.5 into "    3.50". A text
  // that does not fit, or a NaN or infinity, fills the field with '*'.
  const int n = std::snprintf(buf, sizeof buf, "%*.*f", f.width, f.decimals, value);
  char* dst = &record_[offsets_[field]];
  if (n < 0 || n > f.width || !std::isfinite(value)) {
    std::fill(dst, dst + f.width, '*');
    return;
  }
  std::copy(buf, buf + n, dst);
}

void DbfWriter::end() {
  out_.write(record_.data(), static_cast<std::streamsize>(recLen_));
  ++count_;
}

bool DbfWriter::close(std::string& err) {
  const char eof = 0x1A;
  out_.write(&eof, 1);
  char count[4];
  putU32(count, count_);
  // The count is written last, back at offset 4, once end has counted every record.
  out_.seekp(4);
  out_.write(count, 4);
  out_.close();
  if (out_.fail()) {
    err = "cannot write " + path_;
    return false;
  }
  return true;
}

std::string writeTable(const std::string& path, const std::vector<DbfField>& fields,
                       const std::vector<DbfRow>& rows, DbfDate date) {
  DbfWriter w;
  std::string err;
  if (!w.open(path, fields, date, err)) return err;
  for (const DbfRow& row : rows) {
    // A row may have fewer values than fields; the rest stay blank. Values that are neither text
    // nor number leave their field blank.
    if (row.size() > fields.size()) return "a row of more values than fields in " + path;
    w.begin();
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (row[i].isText()) w.text(i, row[i].text());
      else if (row[i].isNumber()) w.number(i, row[i].n());
    }
    w.end();
  }
  return w.close(err) ? std::string() : err;
}

}  // namespace pos::testing
