/*
 * Runs the shrinking seek in the current work area and leaves its result in the counter variable
 * MPCRT.
 */
#include "lookups/prefix_seek.h"

#include "platform/table/prefix_seek.h"

namespace pos::lookups {

bool body::fSubseek(Runtime& rt, const std::string& text) {
  rt.vars.assign(table::kSeekCounter, Value(table::shrinkingSeek(rt.db, text)));
  return true;
}

}  // namespace pos::lookups
