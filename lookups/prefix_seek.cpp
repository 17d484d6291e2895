#include "lookups/prefix_seek.h"

namespace pos::lookups {

namespace {
constexpr char kCounter[] = "MPCRT";
}  // namespace

void shrinkingSeek(Runtime& rt, std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  double n = static_cast<double>(text.size());
  rt.vars.assign(kCounter, Value(static_cast<long>(n)));
  for (;;) {
    const size_t len = n > 0 ? static_cast<size_t>(n) : 0;
    table::WorkArea& area = rt.db.area();
    area.seek(Value(std::string(text.substr(0, len))));
    n = rt.varNumber(kCounter) - 1;
    rt.vars.assign(kCounter, Value(static_cast<long>(n)));
    if (n < 0) {
      // Even the empty text found nothing: the first record of the order,
      // which on a table without a visible record is its end; stop there.
      rt.db.area().goTop();
      return;
    }
    if (!rt.db.area().eof()) return;
  }
}

bool body::fSubseek(Runtime& rt, const std::string& text) {
  shrinkingSeek(rt, text);
  return true;
}

}  // namespace pos::lookups
