// The table engine: work areas 1..250, the current one, opening tables by
// name, and what is done for every area at once.
#include "platform/table/orders.h"
#include "platform/table/table.h"
#include "platform/table/table_errors.h"

namespace pos::table {

TableEngine::TableEngine(Env& env, ErrorHandler& errors) : env_(env), errors_(errors) {
  // Every slot exists from the start but stays null until areaAt makes its WorkArea.
  areas_.resize(kMaxAreas);
}

TableEngine::~TableEngine() {
  for (auto& a : areas_) {
    if (!a || !a->used()) continue;
    try {
      a->close();
    } catch (...) {
      // A handler that ends the program cannot do so from here; the
      // remaining areas are still closed.
    }
  }
}

Date TableEngine::today() const {
  const WallTime t = env_.clock().wallTime();
  return dateFromYmd(t.year, t.month, t.day);
}

WorkArea& TableEngine::areaAt(int n) {
  // Out-of-range numbers are clamped: 0 gives area 1, 300 gives the last area.
  if (n < 1) n = 1;
  if (n > kMaxAreas) n = kMaxAreas;
  auto& slot = areas_[static_cast<size_t>(n - 1)];
  if (!slot) slot = std::make_unique<WorkArea>(*this, n);
  return *slot;
}

bool TableEngine::select(int n) {
  // Zero picks the lowest-numbered unused area, making WorkArea objects for the slots it inspects;
  // false when every area is in use, leaving the current one unchanged.
  if (n == 0) {
    for (int i = 1; i <= kMaxAreas; ++i) {
      if (!areaAt(i).used()) {
        current_ = i;
        return true;
      }
    }
    return false;
  }
  if (n < 1 || n > kMaxAreas) return false;
  current_ = n;
  return true;
}

WorkArea* TableEngine::findAlias(std::string_view alias) {
  for (auto& a : areas_)
    if (a && a->used() && sameName(a->alias(), alias)) return a.get();
  return nullptr;
}

bool TableEngine::selectAlias(std::string_view alias) {
  // Tries again each time the handler answers Retry, so the handler can open the alias meanwhile;
  // any other answer gives false.
  for (;;) {
    if (WorkArea* a = findAlias(alias)) {
      current_ = a->number();
      return true;
    }
    Error e = tableError("BASE", EG_NOALIAS, 1002, "Alias does not exist");
    e.operation = std::string(alias);
    e.canRetry = true;
    if (errors_.raise(e) != ErrorChoice::Retry) return false;
  }
}

bool TableEngine::use(const std::string& file, std::optional<std::string> alias,
                      std::optional<bool> exclusive, bool readOnly) {
  WorkArea& a = area();
  // Closing first takes this area's own alias out of findAlias, so only other areas count as
  // duplicates; a duplicate still leaves this area closed.
  a.close();
  netErr_ = false;
  std::string shown = withExtension(file, ".dbf");
  // Without an alias the file's base name is used, upper-cased like every alias.
  std::string al = upper(alias ? *alias : baseName(file));
  WorkArea* other = findAlias(al);
  if (other != nullptr && other != &a) {
    Error e = tableError("DBCMD", EG_DUPALIAS, 2015, "Alias already in use");
    e.operation = al;
    e.canDefault = true;
    errors_.raise(e);
    return false;
  }
  // An unspecified exclusive takes the engine's default.
  bool ex = exclusive.value_or(exclusiveDefault());
  for (;;) {
    Error err;
    switch (a.open(shown, env_.resolve(shown), al, ex, readOnly, err)) {
      case OpenResult::Ok:
        return true;
      case OpenResult::Sharing:
        netErr_ = true;
        // Sharing raises no error: it only sets netErr_ and releases read locks on every area's
        // indexes.
        releaseReadLocks();  // the caller waits and tries again
        return false;
      case OpenResult::Failed:
        // Failed reports err; Retry opens again, any other answer clears netErr_ and gives false.
        if (errors_.raise(err) != ErrorChoice::Retry) {
          netErr_ = false;
          return false;
        }
        break;
    }
  }
}

void TableEngine::closeArea() {
  releaseReadLocks();
  area().close();
}

void TableEngine::closeAll() {
  releaseReadLocks();
  for (auto& a : areas_)
    if (a && a->used()) a->close();
  // Area 1 becomes current again after all areas are closed.
  current_ = 1;
}

void TableEngine::releaseReadLocks() {
  for (auto& a : areas_) {
    if (!a || !a->used()) continue;
    // Each open area's indexes drop their read locks, closed areas are skipped.
    for (auto& o : a->orders_) o->idx->releaseReadLock();
  }
}

void TableEngine::flushAll() {
  // Commits every area in use, leaving closed ones alone.
  for (auto& a : areas_)
    if (a && a->used()) a->commit();
}

}  // namespace pos::table
