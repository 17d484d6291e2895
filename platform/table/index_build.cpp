// Building an index file over every record of a work area's table.
#include "platform/table/area_context.h"
#include "platform/table/orders.h"
#include "platform/table/table_errors.h"

namespace pos::table {

namespace {
constexpr size_t kChunkBytes = size_t(1) << 20;  // records are read 1 MiB at a time
}  // namespace

bool WorkArea::collectKeys(const expr::Expression& key, int bareField, uint16_t& keySize,
                           uint16_t& decimals, ntx::KeyBatch& batch, const std::string& shown) {
  rec_.refreshCount();
  const uint32_t n = rec_.lastRec();
  const size_t recLen = rec_.header().recLen;
  const uint32_t perChunk = static_cast<uint32_t>(kChunkBytes / recLen > 0 ? kChunkBytes / recLen : 1);
  std::string chunk;

  // The key's type and size come from the first record (a blank record
  // when the table is empty).
  uint32_t count = n < perChunk ? n : perChunk;
  if (n > 0 && !rec_.readRecords(1, count, chunk)) return false;
  const char* rec0 = n > 0 ? chunk.data() : blank_.data();
  decimals = 0;
  if (bareField >= 0) {
    const FieldDesc& f = field(bareField);
    keySize = f.type == 'D' ? 8 : f.type == 'L' ? 1 : f.width;
    if (f.type == 'N') decimals = f.decimals;
  } else {
    AreaContext ctx(*this, rec0);
    Value v = key.eval(ctx);
    switch (v.type()) {
      case Type::Text:
        keySize = static_cast<uint16_t>(v.text().size() > 0xFFFF ? 0xFFFF : v.text().size());
        break;
      case Type::Number:
        decimals = static_cast<uint16_t>(v.num().decimals > 0 ? v.num().decimals : 0);
        keySize = static_cast<uint16_t>(10 + decimals);
        break;
      case Type::Date:
        keySize = 8;
        break;
      case Type::Logical:
        keySize = 1;
        break;
      default:
        raise(dataTypeError(key.text()));
        return false;
    }
  }
  // A page must hold at least two keys: (keySize + 10) * 3 <= 1022.
  if (keySize == 0 || 1022 / (keySize + 10) < 3) {
    Error e = createError(shown, 0);
    e.canRetry = false;
    raise(e);
    return false;
  }

  Order probe;
  probe.field = bareField;
  probe.keySize = keySize;
  probe.decimals = decimals;
  batch.keySize = keySize;
  batch.keys.reserve(size_t(n) * keySize);
  batch.recnos.reserve(n);
  for (uint64_t r = 1; r <= n; r += count) {
    count = static_cast<uint32_t>(n - r + 1 < perChunk ? n - r + 1 : perChunk);
    if (r > 1 && !rec_.readRecords(static_cast<uint32_t>(r), count, chunk)) return false;
    for (uint32_t j = 0; j < count; ++j) {
      const char* rec = chunk.data() + size_t(j) * recLen;
      if (bareField >= 0) {
        keyOf(probe, rec, keyA_);
      } else {
        AreaContext ctx(*this, rec);
        keyBytes(key.eval(ctx), keySize, decimals, keyA_);
      }
      batch.add(keyA_, static_cast<uint32_t>(r + j));
    }
  }
  return true;
}

bool WorkArea::createIndex(const std::string& file, const std::string& keyText) {
  if (!require("DBCREATEINDEX")) return false;
  writePending();
  const std::string shown = withExtension(file, ".ntx");
  Error ce;
  std::unique_ptr<expr::Expression> key = expr::Expression::compile(keyText, &ce);
  if (!key) {
    raise(ce);
    return false;
  }
  int bare = key->bareName().empty() ? -1 : fieldIndex(key->bareName());
  // The area's own index files are closed first, so that the one being
  // replaced is not held open here.
  orders_.clear();
  ctrl_ = 0;
  curValid_ = false;
  eng_.releaseReadLocks();  // the build may wait for locks on the file it replaces
  std::string path;
  for (;;) {
    // Matched on every try: a folder or file may come back under another
    // case.
    path = eng_.env().resolve(shown);
    ntx::KeyBatch batch;
    uint16_t keySize = 0, decimals = 0;
    if (!collectKeys(*key, bare, keySize, decimals, batch, shown)) return false;
    ntx::Status st =
        ntx::NtxIndex::build(eng_.env(), path, keyText, decimals, false, std::move(batch));
    if (st.ok()) break;
    if (raiseChoice(createError(shown, st.err)) != ErrorChoice::Retry) return false;
  }
  if (!addOrderWithRetry(path)) return false;
  orders_.back()->shown = shown;
  orders_.back()->trusted = true;
  ctrl_ = 1;
  found_ = false;
  moveTop();
  return true;
}

}  // namespace pos::table
