#include "platform/table/prefix_seek.h"

#include <string>

namespace pos::table {

long shrinkingSeek(TableEngine& db, std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  for (long n = static_cast<long>(text.size());; --n) {
    db.area().seek(Value(std::string(text.substr(0, static_cast<size_t>(n)))));
    if (n == 0) {
      // Down to the empty text: the first record of the order, which on a
      // table without a visible record is its end; stop there.
      db.area().goTop();
      return -1;
    }
    if (!db.area().eof()) return n - 1;
  }
}

}  // namespace pos::table
