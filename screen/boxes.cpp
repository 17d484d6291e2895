#include "screen/boxes.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/console/draw.h"
#include "screen/box_util.h"
#include "screen/frames.h"
#include "screen/window.h"

namespace pos::screen {

namespace {

// The steps 0, 1, 7, 43, ... below `limit`.
template <class F>
void growthSteps(double limit, F each) {
  for (double s = 0; s < limit; s = 6 * s + 1) each(s);
}

int drawKotak(Runtime& rt, std::string_view colour, double y1, double x1, double y2, double x2,
              std::optional<double> mode) {
  rt.con.setColor(colour);
  std::string_view frame = kKotakFrames[0];
  if (mode && (*mode == 2 || *mode == 3)) frame = kKotakFrames[static_cast<size_t>(*mode) - 1];
  rt.con.box(y1, x1, y2, x2, std::string_view());  // blanks, border included
  rt.con.box(y1, x1, y2, x2, frame);
  return 0;
}

// Gives the cells of a rectangle the attribute `attr`, keeping their
// characters. Off-screen coordinates move to the nearest edge, the same way
// for reading and writing.
void shade(Runtime& rt, double top, double left, double bottom, double right, uint8_t attr) {
  std::string image = rt.con.saveRect(top, left, bottom, right);
  for (size_t i = 1; i < image.size(); i += 2) image[i] = static_cast<char>(attr);
  rt.con.restoreRect(top, left, bottom, right, image);
}

// Draws a growing box of T_BOX with the frame held in T_EDGE, which a mode
// outside 1 to 8 leaves as the caller has it. Without one, the error
// "Variable does not exist" offers Quit and Retry.
void drawEdge(Runtime& rt, const Box& b) {
  if (!requireVariable(rt, "T_EDGE")) return;
  const Value& edge = *rt.vars.find("T_EDGE");
  if (edge.isText()) rt.con.box(b.top, b.left, b.bottom, b.right, edge.text());
  if (edge.isNumber()) rt.con.box(b.top, b.left, b.bottom, b.right, console::toCell(edge.n()));
}

}  // namespace

void forEachKotakStep(double y1, double x1, double y2, double x2,
                      const std::function<void(const Box&)>& step) {
  const double hy = std::trunc((y2 - y1) / 2), cy = y1 + hy;
  const double hx = std::trunc((x2 - x1) / 2), cx = x1 + hx;
  const double small = std::min(hx, hy);
  growthSteps(small, [&](double i) { step(Box{cy - i, cx - i, cy + i, cx + i}); });
  if (hx >= hy) {
    growthSteps(hx - hy, [&](double s) { step(Box{y1, cx - hy - s, y2, cx + hy + s}); });
  } else {
    growthSteps(hy - hx, [&](double s) { step(Box{cy - hx - s, x1, cy + hx + s, x2}); });
  }
}

CounterRange forEachTBoxStep(int top, int left, int bottom, int right,
                             const std::function<void(const Box&, int counter)>& step) {
  const int height = bottom - top + 1, width = right - left + 1;
  // The centre rows: the middle one of an odd height, the two middle ones
  // of an even height; the same for the columns.
  const int row1 = height % 2 != 0 ? top + height / 2 : top + height / 2 - 1;
  const int row2 = height % 2 != 0 ? row1 : row1 + 1;
  const int col1 = width % 2 != 0 ? left + width / 2 : left + width / 2 - 1;
  const int col2 = width % 2 != 0 ? col1 : col1 + 1;
  const bool wide = width > height;
  const int first = wide ? col2 : row2, last = wide ? right : bottom;
  Box b{double(row1), double(col1), double(row2), double(col2)};
  for (int counter = first; counter <= last; ++counter) {
    b = Box{std::max(b.top - 1, double(top)), std::max(b.left - 1, double(left)),
            std::min(b.bottom + 1, double(bottom)), std::min(b.right + 1, double(right))};
    step(b, counter);
  }
  return CounterRange{first, last};
}

int body::kotak1(Runtime& rt, double y1, double x1, double y2, double x2, std::optional<double> mode) {
  return drawKotak(rt, "Gr+/n", y1, x1, y2, x2, mode);
}

int body::kotak2(Runtime& rt, double y1, double x1, double y2, double x2, std::optional<double> mode) {
  keepColour(rt, "AW");
  drawKotak(rt, "GR+/1", y1, x1, y2, x2, mode);
  restoreColour(rt, "AW");
  return 0;
}

int body::kotak(Runtime& rt, Arguments& a) {
  const double y1 = a.number(0), x1 = a.number(1), y2 = a.number(2), x2 = a.number(3);
  keepColour(rt, "AW");
  rt.con.setColor("R/N");
  forEachKotakStep(y1, x1, y2, x2, [&](const Box& b) {
    rt.con.clear(b.top, b.left, b.bottom, b.right);
    rt.con.box(b.top, b.left, b.bottom, b.right, 1);
  });
  // The mode goes to KOTAK1 as it was passed: KOTAK1 checks it.
  Args box{Value::number(y1), Value::number(x1), Value::number(y2), Value::number(x2), a.any(4)};
  KOTAK1.byName(rt, box);
  const auto attr = static_cast<uint8_t>(console::toCell(a.number(5)) & 0xFF);
  shade(rt, y1 + 1, x1 - 1, y2 + 1, x1 - 1, attr);  // the column left of the box
  shade(rt, y2 + 1, x1, y2 + 1, x2 - 1, attr);      // the row below it
  restoreColour(rt, "AW");
  return 0;
}

bool body::tBox(Runtime& rt, Arguments& a) {
  const std::string kept = rt.con.color();
  const int top = console::toCell(a.number(0)), left = console::toCell(a.number(1));
  const int bottom = console::toCell(a.number(2)), right = console::toCell(a.number(3));
  const Value& mode = a.any(4);
  if (mode.isNumber() && mode.n() >= 1 && mode.n() <= 8 && mode.n() == std::trunc(mode.n())) {
    std::string edge(kTBoxFrames[static_cast<size_t>(mode.n()) - 1]);
    const Value& fill = a.count() == 5 ? Value(" ") : a.any(5);
    if (fill.isText()) {
      rt.vars.assign("T_EDGE", Value(edge + fill.text()));
    } else {
      rt.errors().raise(argumentError("+", 1081));
      rt.vars.assign("T_EDGE", Value());
    }
  }
  rt.vars.assign("T_TINGGI", Value(bottom - top + 1));
  rt.vars.assign("T_LEBAR", Value(right - left + 1));
  rt.con.setColor("Gr+/n");
  const CounterRange range = forEachTBoxStep(top, left, bottom, right, [&](const Box& b, int counter) {
    rt.vars.assign("T_START", Value(counter));
    rt.vars.assign("T_CORX1", Value::number(b.top));
    rt.vars.assign("T_CORX2", Value::number(b.bottom));
    rt.vars.assign("T_CORY1", Value::number(b.left));
    rt.vars.assign("T_CORY2", Value::number(b.right));
    drawEdge(rt, b);
  });
  // A counting loop leaves its counter one past the last value, or at the
  // first when it ran no step.
  rt.vars.assign("T_END", Value(range.last));
  rt.vars.assign("T_START", Value(std::max(range.first, range.last + 1)));
  drawEdge(rt, Box{double(top), double(left), double(bottom), double(right)});
  rt.con.setColor(kept);
  return true;
}

bool body::tBtitle(Runtime& rt, Arguments& a) {
  const double top = a.number(0), left = a.number(1), bottom = a.number(2), right = a.number(3);
  const std::string kept = rt.con.color();
  T_BOX(rt, Value::number(top), Value::number(left), Value::number(bottom), Value::number(right),
        Value(2), Value(" "));
  rt.con.setColor("Gr+/n");
  const double row = top + 2;
  rt.con.say(row, left, std::string(1, kOwDouble.joinLeft));
  rt.con.say(row, right, std::string(1, kOwDouble.joinRight));
  rt.con.say(row, left + 1, repeated(kOwDouble.line, right - left - 1));
  rt.con.setColor("bg+/n");
  // Centred in the inside; an odd free column goes to the right.
  const std::string& title = a.text(4);
  const double free = right - left - static_cast<double>(title.size());
  const double col = std::fmod(free, 2) != 0 ? left + free / 2 + 1 : left + free / 2;
  rt.con.say(top + 1, col, title);
  rt.con.setColor(kept);
  return true;
}

void body::ow(Runtime& rt, Arguments& a) {
  const double top = a.number(0), left = a.number(1), bottom = a.number(2), right = a.number(3);
  const Value& style = a.count() == 5 ? Value(2) : a.any(5);
  const TitledFrame& f = style.isNumber() && style.n() == 1 ? kOwSingle : kOwDouble;
  const std::string line = separator(f, right - left - 1);
  rt.vars.assign("GR", Value(line));
  WOPEN(rt, top, left, bottom, right);
  keepColour(rt, "OLD");
  rt.con.setColor("gr+/n");
  rt.con.box(top, left, bottom, right, std::string(f.frame) + " ");
  rt.con.setColor("bg+/n");
  const std::string& title = a.text(4);
  rt.con.say(top + 1, left + (right - left - static_cast<double>(title.size())) / 2, title);
  rt.con.setColor("Gr+/n");
  rt.con.say(top + 2, left, line);
  if (a.count() == 7) rt.con.say(bottom - 2, left, line);
}

}  // namespace pos::screen
