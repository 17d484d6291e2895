#include "lookups/carton_entry.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "lookups/routines.h"
#include "lookups/value_print_test_util.h"
#include "platform/console/keys.h"
#include "platform/testing/rig.h"
#include "screen/routines.h"

namespace pos::lookups {
namespace {

using namespace keys;

// A caller with the unit price in HRGKRT, its own PCS, COS and SEL, the
// window stack and an empty entry list; F6 keeps the screen as it stands.
struct CartonEntryTest : ::testing::Test {
  testing::Rig rig;
  Runtime& rt = *rig.rt;
  Screen seen;

  CartonEntryTest() {
    screen::registerScreenRoutines(rt);
    registerLookupRoutines(rt);
    rig.likeAHost();
    rt.vars.makePublic("HRGKRT") = Value(1500);
    for (const char* name : {"PCS", "COS", "SEL"}) rt.vars.makePublic(name) = Value("before");
    rig.markScreen("W/N,N/W");
    rt.hotKeys.set(F6, [this](const HotKeyCall&) { seen = rt.con.screen(); });
  }
  // Queues `text` (each byte one key), then the keys `then`.
  void type(std::string_view text, std::initializer_list<int> then = {}) {
    rig.term.pushText(std::string(text));
    rig.term.pushKeys(then);
  }
  void keys(std::initializer_list<int> ks) { rig.term.pushKeys(ks); }
  std::string seenAt(int row, int col, size_t n) { return seen.rowText(row).substr(size_t(col), n); }
  Value var(std::string_view name) { return rt.var(name); }
};

TEST_F(CartonEntryTest, ConfirmedEntryHandsBackPiecesAndThePriceOfOnePiece) {
  const std::string before = rig.row(14);
  // 24 pieces a carton; the carton price (36,000) left as it is, F6 looks
  // at the window; 3 cartons and 5 pieces; Yes.
  type("24", {Enter});
  keys({F6, Enter});
  type("3", {Enter});
  type("5", {Enter, 'y'});
  EXPECT_EQ(rt.call("CARIPCS"), Value(0));
  EXPECT_EQ(rig.term.keysLeft(), 0u);

  EXPECT_EQ(seenAt(14, 26, 38), "\xD5" + std::string(36, '\xCD') + "\xB8");
  EXPECT_EQ(seenAt(15, 26, 38), "\xB3" "1 karton     =   24 pcs             \xB3");
  EXPECT_EQ(seenAt(16, 26, 38), "\xB3" "Harga/krt    =          36,000      \xB3");
  EXPECT_EQ(seenAt(17, 26, 38), "\xB3" "Terima/kirim =    0 krt      0 pcs  \xB3");

  EXPECT_EQ(var("PCS").n(), 77);
  EXPECT_EQ(var("COS").n(), 1500);
  EXPECT_EQ(var("SEL").n(), 1500);
  EXPECT_EQ(var("HRGKRT").n(), 36000);
  // The counts it set up were its own.
  EXPECT_FALSE(rt.vars.exists("KRTPCS"));
  EXPECT_FALSE(rt.vars.exists("KRTTRM"));
  // The window is gone, the cursor a full block, and the caller's next key is Enter.
  EXPECT_EQ(rig.row(14), before);
  EXPECT_EQ(var("NO_LYR"), Value(0));
  EXPECT_EQ(rt.con.shape(), 3);
  EXPECT_EQ(rt.con.typeAheadCount(), 1u);
  EXPECT_EQ(rt.con.inkeyNow(), Enter);
  EXPECT_EQ(var("GETLIST").arr()->size(), 0u);
}

TEST_F(CartonEntryTest, EscInThePriceReadReturnsNothingAndLeavesTheResults) {
  rt.vars.makePublic("KRTTRM") = Value(9);  // a caller's count is the one used
  type("24", {Enter, Esc});
  EXPECT_EQ(rt.call("CARIPCS"), Value());
  EXPECT_EQ(rig.term.keysLeft(), 0u);
  EXPECT_EQ(var("HRGKRT").n(), 36000);  // the carton price of that pass
  EXPECT_EQ(var("KRTTRM"), Value(0));
  for (const char* name : {"PCS", "COS", "SEL"}) EXPECT_EQ(var(name), Value("before")) << name;
  EXPECT_EQ(rt.con.typeAheadCount(), 0u);
  EXPECT_EQ(var("NO_LYR"), Value(0));
}

// After No the fields keep what was entered, and the carton price follows a
// changed count with the price of one piece it stood for: 48,000 typed for
// 24 pieces is 2,000 a piece, so 24,000 for 12.
TEST_F(CartonEntryTest, AfterNoTheCartonPriceStaysThePriceOfOneCarton) {
  type("24", {Enter});
  type("48000", {Enter});
  type("3", {Enter});
  type("5", {Enter, 'n'});
  keys({F6});  // back in the first read
  type("12", {Enter, Enter, Enter, Enter, 'y'});
  EXPECT_EQ(rt.call("CARIPCS"), Value(0));
  EXPECT_EQ(rig.term.keysLeft(), 0u);
  EXPECT_EQ(seenAt(15, 42, 8), "  24 pcs");
  EXPECT_EQ(seenAt(16, 42, 15), "         48,000");
  EXPECT_EQ(seenAt(17, 42, 19), "   3 krt      5 pcs");
  EXPECT_EQ(var("HRGKRT").n(), 24000);
  EXPECT_EQ(var("COS").n(), 2000);
  EXPECT_EQ(var("PCS").n(), 41);
}

// With no pieces a carton the carton price is 0 unless typed, and the price
// of one piece is 0 whatever the carton price (the zero divisor answered
// with 0). A carton price typed then stays through a No.
TEST_F(CartonEntryTest, NoPiecesACartonGivesAPiecePriceOfZero) {
  keys({Enter});
  type("36000", {Enter, Enter, Enter, 'n'});
  keys({Enter, F6, Enter, Enter, Enter, 'y'});
  EXPECT_EQ(rt.call("CARIPCS"), Value(0));
  EXPECT_EQ(rig.term.keysLeft(), 0u);
  EXPECT_EQ(seenAt(16, 42, 15), "         36,000");
  EXPECT_EQ(var("HRGKRT").n(), 36000);
  EXPECT_EQ(var("COS").n(), 0);
  EXPECT_EQ(var("SEL").n(), 0);
  EXPECT_EQ(var("PCS").n(), 0);
}

}  // namespace
}  // namespace pos::lookups
