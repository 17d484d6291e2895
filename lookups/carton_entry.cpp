/*
 * Runs the carton entry window as a loop of two form reads that ends when the user answers Yes, or
 * with Esc in the second read. HRGKRT carries the price across passes: piece price in, carton
 * price shown, then piece price again on No.
 */
#include "lookups/carton_entry.h"

#include <memory>
#include <string_view>

#include "platform/console/keys.h"
#include "platform/expr/expr.h"
#include "platform/ui/form.h"
#include "screen/ok_box.h"
#include "screen/window.h"

namespace pos::lookups {

namespace {

constexpr int kTop = 14, kLeft = 26, kBottom = 18, kRight = 63;
constexpr int kLabelCol = 27, kFieldCol = 42, kLoosePiecesCol = 53;
constexpr int kFullBlock = 3;

// name := the value of `formula`, with the evaluator's arithmetic.
void compute(Runtime& rt, std::string_view name, std::string_view formula) {
  // Compiled on each call, so the arithmetic, a zero divisor included, is the evaluator's.
  std::unique_ptr<expr::Expression> e = expr::Expression::compile(formula);
  rt.assign(name, e->eval(rt));
}

// A non-number counts as zero, so the carton price is then left as typed.
bool isZero(const Value& v) { return !v.isNumber() || v.n() == 0; }

}  // namespace

Value body::caripcs(Runtime& rt) {
  screen::openFramedWindow(rt, kTop, kLeft, kBottom, kRight);
  rt.con.setCursorShape(kFullBlock);
  // Zeroed before the first read; a caller's own variable of the same name is overwritten.
  for (const char* name : {"KRTPCS", "KRTTRM", "PCSTRM"}) rt.assign(name, Value(0));

  bool keepCartonPrice = false;
  for (;;) {
    rt.con.say(kTop + 1, kLabelCol, "1 karton     =");
    ui::addField(rt, kTop + 1, kFieldCol, "KRTPCS", "9999 pcs");
    ui::readFields(rt);
    ui::clearFields(rt);

    // Piece price to carton price: 1500 with KRTPCS 24 gives 36,000.
    if (!keepCartonPrice) compute(rt, "HRGKRT", "HRGKRT * KRTPCS");
    rt.con.say(kTop + 2, kLabelCol, "Harga/krt    =");
    ui::addField(rt, kTop + 2, kFieldCol, "HRGKRT", "999,999,999,999");
    rt.con.say(kTop + 3, kLabelCol, "Terima/kirim =");
    ui::addField(rt, kTop + 3, kFieldCol, "KRTTRM", "9999 krt");
    ui::addField(rt, kTop + 3, kLoosePiecesCol, "PCSTRM", "9999 pcs");
    ui::readFields(rt);
    ui::clearFields(rt);
    // Only checked after the second read; Esc in the first just moves on.
    if (rt.con.lastKey() == keys::Esc) {
      screen::WCLOSE(rt);
      return Value();
    }

    if (screen::OK(rt, "Benar?")) break;
    // No: the next pass multiplies by the pieces per carton entered then,
    // so the carton price goes back to the price of one piece first.
    keepCartonPrice = isZero(rt.read("KRTPCS"));
    // Back to one piece: 48,000 / 24 = 2,000, so a count of 12 next pass shows 24,000.
    if (!keepCartonPrice) compute(rt, "HRGKRT", "HRGKRT / KRTPCS");
  }

  compute(rt, "PCS", "KRTTRM * KRTPCS + PCSTRM");
  compute(rt, "COS", "HRGKRT / KRTPCS");
  compute(rt, "SEL", "HRGKRT / KRTPCS");
  screen::WCLOSE(rt);
  // Queues one Enter for the caller's next key wait.
  rt.con.keyboard("\r");
  return Value(0);
}

}  // namespace pos::lookups
