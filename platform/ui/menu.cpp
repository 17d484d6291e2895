/*
 * Builds a light-bar menu in two phases: add() writes each item's text at once and queues it, and
 * run() takes the queue into a local vector, wraps it in a Bar widget and drives that through
 * runModal until a key ends it. Bar keeps a reference to run()'s vector, counts the current item
 * from 1 and sets chosen only when it ends.
 */
#include "platform/ui/menu.h"

#include <cmath>
#include <utility>

#include "platform/console/keys.h"
#include "platform/ui/modal.h"

namespace pos::ui {

namespace {

// Upper-cases only ASCII a to z, so a typed key and an item's first character compare without
// regard to case; every other code passes through unchanged.
char folded(int c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : static_cast<char>(c); }

// The item number a start value gives among `count` items (count >= 1).
int startItem(const Value& start, int count) {
  // NaN fails every comparison, so it is tested on its own; otherwise it would pass the below-1
  // test and reach the cast. Non-numbers, 0 and negatives all give 1.
  if (!start.isNumber() || std::isnan(start.n()) || start.n() < 1) return 1;
  // Clamps from above and truncates toward zero: 7 among 3 items gives 3, and 2.9 gives 2.
  if (start.n() > count) return count;
  return static_cast<int>(start.n());
}

}  // namespace

class LightBarMenu::Bar : public Widget {
 public:
  Bar(const std::vector<Item>& items, int current) : items_(items), current_(current) {}

  void draw(Runtime& rt) override {
    const Colour& c = rt.con.colour();
    for (size_t i = 0; i < items_.size(); ++i) {
      const bool bar = static_cast<int>(i) + 1 == current_;
      rt.con.sayAttr(items_[i].row, items_[i].col, items_[i].text, bar ? c.enhanced() : c.standard());
    }
    rt.con.setCursorShape(0);
  }

  bool key(Runtime&, int k) override {
    const int count = static_cast<int>(items_.size());
    switch (k) {
      case keys::Down:
      case keys::Right:
        if (current_ < count) ++current_;
        return false;
      case keys::Up:
      case keys::Left:
        if (current_ > 1) --current_;
        return false;
      case keys::Home: current_ = 1; return false;
      case keys::End: current_ = count; return false;
      case keys::Enter:
      case keys::PgUp:
      case keys::PgDn: chosen = current_; return true;
      // current_ is left alone, so the final redraw keeps the bar on the item that was current.
      case keys::Esc: chosen = 0; return true;
      default: break;
    }
    // Only codes 1 to 255 are tried as first letters; any other key not handled above is ignored
    // and the menu waits on.
    if (k <= 0 || k > 255) return false;
    for (int i = 0; i < count; ++i) {
      const std::string& t = items_[static_cast<size_t>(i)].text;
      const size_t first = t.find_first_not_of(' ');
      // Leading blanks are skipped and an all-blank item never matches; the unsigned char cast
      // keeps high bytes from turning negative. The first match wins, so with "Save" and "save
      // as", 's' picks item 1.
      if (first != std::string::npos && folded(static_cast<unsigned char>(t[first])) == folded(k)) {
        current_ = i + 1;
        chosen = current_;
        return true;
      }
    }
    return false;
  }

  int chosen = 0;

 private:
  // Refers to run()'s local vector, so a Bar must not outlive that call.
  const std::vector<Item>& items_;
  int current_;
};

LightBarMenu::LightBarMenu(Runtime& rt) : rt_(rt) {}

void LightBarMenu::add(int row, int col, std::string text) {
  rt_.con.say(row, col, text);
  items_.push_back(Item{row, col, std::move(text)});
}

int LightBarMenu::run(const Value& start) {
  std::vector<Item> items = std::move(items_);
  // A moved-from vector is only left valid, not guaranteed empty, so the clear makes the next
  // add() begin a new menu.
  items_.clear();
  if (items.empty()) return 0;
  // Saved before the first draw sets the shape to 0, so it can be put back afterwards.
  const int shape = rt_.con.shape();
  Bar bar(items, startItem(start, static_cast<int>(items.size())));
  runModal(rt_, bar);
  rt_.con.setCursorShape(shape);
  rt_.con.setPos(23, 0);
  return bar.chosen;
}

}  // namespace pos::ui
