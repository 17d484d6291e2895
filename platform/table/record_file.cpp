#include "platform/table/record_file.h"

#include <cstring>

#include "platform/table/table.h"
#include "platform/table/table_errors.h"

namespace pos::table {

namespace {

// Records appended past the mapping before it is extended over them.
constexpr uint32_t kExtendRecords = 64;

// The header's date bytes: year - 1900, month, day.
void putDate(char* p, const Date& d) {
  int y, m, day;
  ymdFromDate(d, y, m, day);
  p[0] = static_cast<char>(y >= 1900 ? y - 1900 : 0);
  p[1] = static_cast<char>(m);
  p[2] = static_cast<char>(day);
}

}  // namespace

int readHeaderBytes(File& f, uint64_t size, std::string& h) {
  h.assign(kHeaderFixed, '\0');
  size_t got = 0;
  int rc = f.readAt(0, h.data(), h.size(), got);
  if (rc != 0) return rc;
  if (got >= kHeaderFixed) {
    const size_t headerLen = getU16(h.data() + 8);
    if (headerLen > kHeaderFixed && headerLen <= size) {
      h.resize(headerLen);
      if ((rc = f.readAt(0, h.data(), h.size(), got)) != 0) return rc;
    }
  }
  h.resize(got);
  return 0;
}

OpenResult RecordFile::open(Env& env, const std::string& path, const std::string& shown,
                                        bool exclusive, bool readOnly, Error& err) {
  std::unique_ptr<File> f;
  int rc = env.open(path, readOnly ? OpenMode::Read : OpenMode::ReadWrite, f);
  if (rc != 0) {
    if (sharingRefusal(rc)) return OpenResult::Sharing;
    err = openError(shown, rc);
    return OpenResult::Failed;
  }
  bool ex = exclusive && !readOnly;
  if (!f->tryLock(kShareLockOffset, 1, ex ? LockKind::Exclusive : LockKind::Shared))
    return OpenResult::Sharing;

  uint64_t size = 0;
  if ((rc = f->size(size)) != 0) {
    err = openError(shown, rc);
    return OpenResult::Failed;
  }
  std::string h;
  if ((rc = readHeaderBytes(*f, size, h)) != 0) {
    err = readError(shown, rc);
    return OpenResult::Failed;
  }
  DbfHeader hdr;
  std::string why = parseHeader(h, size, hdr);
  if (!why.empty()) {
    err = corruptError(shown);
    return OpenResult::Failed;
  }

  file_ = std::move(f);
  hdr_ = std::move(hdr);
  shown_ = shown;
  exclusive_ = ex;
  readOnly_ = readOnly;
  lastRec_ = hdr_.recCount;
  map_ = nullptr;
  mapRecs_ = 0;
  mapOk_ = hdr_.recLen > 0;
  if (lastRec_ > 0 && size > hdr_.headerLen) extendMapping();
  return OpenResult::Ok;
}

void RecordFile::close() {
  map_ = nullptr;  // unmapped with the file
  mapOk_ = false;
  mapRecs_ = 0;
  file_.reset();  // releases every lock of this open
  hdr_ = DbfHeader{};
  shown_.clear();
  exclusive_ = readOnly_ = false;
  lastRec_ = 0;
}

void RecordFile::refreshCount() {
  if (exclusive_) return;  // nobody else can append
  char c[4];
  if (map_ != nullptr) {
    std::memcpy(c, map_ + 4, 4);  // the header lies in the mapping
  } else {
    size_t got = 0;
    if (file_->readAt(4, c, 4, got) != 0 || got != 4) return;
  }
  lastRec_ = getU32(c);
}

// ---------------------------------------------------------------------------
// The mapping

// Maps the records that both the count and the file's size say are there.
bool RecordFile::extendMapping() {
  uint64_t size = 0;
  if (file_->size(size) != 0 || size <= hdr_.headerLen) return false;
  uint64_t inFile = (size - hdr_.headerLen) / hdr_.recLen;
  uint32_t recs = inFile < lastRec_ ? static_cast<uint32_t>(inFile) : lastRec_;
  if (recs <= mapRecs_) return false;
  uint64_t len = recordOffset(recs + 1);
  uint8_t* m = file_->mapShared(len, !readOnly_);
  if (m == nullptr) {
    mapOk_ = false;  // an earlier mapping, if any, stays as it was
    return false;
  }
  map_ = m;
  mapRecs_ = recs;
  return true;
}

// The record's bytes in the mapping, or null when it lies past the mapping
// (or there is none): the caller then reads or writes with a call.
char* RecordFile::mapped(uint32_t r, bool forWrite) {
  if (r == 0 || (forWrite && readOnly_)) return nullptr;
  if (r > mapRecs_) {
    if (!mapOk_ || r > lastRec_ || lastRec_ - mapRecs_ < kExtendRecords) return nullptr;
    if (!extendMapping() || r > mapRecs_) return nullptr;
  }
  return reinterpret_cast<char*>(map_) + recordOffset(r);
}

// ---------------------------------------------------------------------------
// Records

bool RecordFile::outOfRange(uint32_t r) {
  if (r > lastRec_) refreshCount();
  if (r >= 1 && r <= lastRec_) return true;
  // No caller asks for such a record knowingly: record numbers from an
  // index are checked before they get here.
  Error e = corruptError(shown_);
  e.canRetry = e.canDefault = false;
  errors_.raise(e);
  return false;
}

bool RecordFile::read(uint32_t r, char* dst) {
  if (!inRange(r)) {
    std::memset(dst, ' ', hdr_.recLen);
    return false;
  }
  if (const char* m = mapped(r, false)) {
    std::memcpy(dst, m, hdr_.recLen);
    return true;
  }
  for (;;) {
    size_t got = 0;
    int rc = file_->readAt(recordOffset(r), dst, hdr_.recLen, got);
    if (rc == 0) {
      if (got < hdr_.recLen) std::memset(dst + got, ' ', hdr_.recLen - got);
      return true;
    }
    if (errors_.raise(withoutDefault(readError(shown_, rc))) != ErrorChoice::Retry) {
      std::memset(dst, ' ', hdr_.recLen);
      return false;
    }
  }
}

bool RecordFile::write(uint32_t r, const char* src) {
  if (!inRange(r)) return false;
  for (;;) {
    if (char* m = mapped(r, true)) {
      std::memcpy(m, src, hdr_.recLen);
      return true;
    }
    int rc = file_->writeAt(recordOffset(r), src, hdr_.recLen);
    if (rc == 0) return true;
    if (errors_.raise(withoutDefault(writeError(shown_, rc))) != ErrorChoice::Retry) return false;
  }
}

bool RecordFile::readRecords(uint32_t first, uint32_t count, std::string& out) {
  out.resize(size_t(count) * hdr_.recLen);
  for (;;) {
    size_t got = 0;
    int rc = file_->readAt(recordOffset(first), out.data(), out.size(), got);
    if (rc == 0) {
      if (got < out.size()) std::memset(out.data() + got, ' ', out.size() - got);
      return true;
    }
    if (errors_.raise(readError(shown_, rc)) != ErrorChoice::Retry) return false;
  }
}

// The record and the end byte first, then the count: a crash between the
// two leaves a longer file whose count ignores the new record.
bool RecordFile::appendBlank(uint32_t n, const Date& today) {
  std::string rec(hdr_.recLen, ' ');
  rec.push_back(static_cast<char>(kEofByte));
  int rc;
  while ((rc = file_->writeAt(recordOffset(n + 1), rec.data(), rec.size())) != 0) {
    if (errors_.raise(writeError(shown_, rc)) != ErrorChoice::Retry) return false;
  }
  char head[7];
  putDate(head, today);
  putU32(head + 3, n + 1);
  while ((rc = file_->writeAt(1, head, sizeof head)) != 0) {
    if (errors_.raise(writeError(shown_, rc)) != ErrorChoice::Retry) break;
  }
  lastRec_ = n + 1;
  return true;
}

void RecordFile::stampDate(const Date& today) {
  char date[3];
  putDate(date, today);
  file_->writeAt(1, date, 3);
}

void RecordFile::prepareWrites() {
  if (map_ == nullptr || readOnly_ || mapRecs_ == 0) return;
  file_->prepareStores(hdr_.headerLen, recordOffset(mapRecs_ + 1) - hdr_.headerLen);
}

void RecordFile::sync() {
  int rc;
  while (!readOnly_ && (rc = file_->sync()) != 0) {
    if (errors_.raise(withoutDefault(writeError(shown_, rc))) != ErrorChoice::Retry) break;
  }
}

}  // namespace pos::table
