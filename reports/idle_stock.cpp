/*
 * Runs AFTERDAK: opens the stock and item master tables, then waits five seconds for a key. A key
 * that arrives is put back for the host; otherwise, when both tables opened, display lists the
 * filtered stock line by line, scrolling and recolouring each pass, until a key comes. That key
 * then becomes the only content of the type-ahead buffer. Every table is closed on every path.
 */
#include "reports/idle_stock.h"

#include <string>
#include <string_view>

#include "platform/expr/picture.h"
#include "screen/window.h"
#include "tables/access.h"

namespace pos::reports {

namespace {

constexpr int kStockArea = 1;
constexpr int kMasterArea = 2;
constexpr double kTries = 5;
constexpr double kWaitSeconds = 5;

// Set on the stock area; skip, goTop and eof in display all move through only the records it
// passes.
constexpr char kListed[] = "subs(i_sku,1,2)=\"01\".AND.(i_krt<>0.OR.i_box<>0.OR.i_pcs<>0)";
constexpr std::string_view kColours[] = {"w+/1", "w+/2", "w+/3", "w+/4", "w+/5", "w+/6", "w+/7", "w+/8"};

// The heading rows 0 to 4.
constexpr char kTitle[] = "                  PERSEDIAAN STOCK SETELAH PEMBUATAN  FAKTUR TERAKHIR";
constexpr char kHeads[] = "  KODE      N A M A                          SIZE            CRT    BOX    PCS";
constexpr char kLine = '\xC4', kDoubleLine = '\xCD';
constexpr int kWidth = 80;

// The list: its rows, the columns of a line, the pause after each line.
constexpr int kFirstLine = 5, kLastLine = 21;
constexpr int kCodeColumn = 2, kNameColumn = 12, kStockColumn = 60;
constexpr size_t kNameWidth = 28;
// Passed to pace after each line and stored in HIT as one more than itself.
constexpr int kPause = 40000;

// The rectangle put back at the end, and the display's window.
constexpr int kSavedTop = 1, kSavedLeft = 1, kSavedBottom = 23, kSavedRight = 79;
constexpr int kWindowTop = 2, kWindowLeft = 0, kWindowBottom = 23, kWindowRight = 79;

void set(Runtime& rt, std::string_view name, Value v) { rt.vars.assign(name, std::move(v)); }

// Opens `table` in `area` with `index` as its only order; closes every
// table when it stays in use.
bool open(Runtime& rt, int area, const char* table, const char* index) {
  rt.db.select(area);
  if (!tables::NET_USE(rt, table, false, kTries)) {
    rt.db.closeAll();
    return false;
  }
  // Clearing first makes index the only order, which the seek on the code in writeLine uses.
  rt.db.area().ordListClear();
  rt.db.area().ordListAdd(index);
  return true;
}

// For example, I_PCS 12345 through "9999" comes out as "****".
std::string picture(Runtime& rt, std::string_view field, std::string_view pic) {
  return expr::transform(rt.read(field), pic, rt.settings.dateFormat);
}

void drawHeading(Runtime& rt) {
  rt.say(0, 0, std::string(kWidth, kLine));
  rt.say(1, 0, kTitle);
  rt.say(2, 0, std::string(kWidth, kLine));
  rt.say(3, 0, kHeads);
  rt.say(4, 0, std::string(kWidth, kDoubleLine));
}

// One line for the stock item the stock table stands on.
void writeLine(Runtime& rt, int row) {
  const Value code = rt.read("I_SKU");
  rt.say(row, kCodeColumn, code.textOrEmpty());
  rt.db.select(kMasterArea);
  if (rt.db.area().seek(code)) {
    rt.say(row, kNameColumn,
           rt.read("M_NAMA").textOrEmpty().substr(0, kNameWidth) + " " +
               picture(rt, "M_BOX", "999/") + picture(rt, "M_PCS", "999/") +
               rt.read("M_SIZE").textOrEmpty());
  }
  rt.db.select(kStockArea);
  rt.say(row, kStockColumn,
         picture(rt, "I_KRT", "9999") + "   " + picture(rt, "I_BOX", "9999") + "   " +
             picture(rt, "I_PCS", "9999"));
}

// Lists the stock until a key comes; returns the key.
int display(Runtime& rt) {
  // colour runs 1 to 8 and names the next colour. I, L and C are copied to variables on each
  // change, because callers can see those names.
  int key = 0, row = kFirstLine, colour = 1;
  set(rt, "I", key);
  set(rt, "L", row);
  set(rt, "C", colour);
  rt.db.select(kStockArea);
  table::WorkArea& stock = rt.db.area();
  stock.setFilter(kListed);
  stock.goTop();
  set(rt, "CLR", Value(rt.con.color()));
  set(rt, "SCR", Value(rt.con.saveRect(kSavedTop, kSavedLeft, kSavedBottom, kSavedRight)));
  screen::WOPEN(rt, kWindowTop, kWindowLeft, kWindowBottom, kWindowRight);
  drawHeading(rt);

  while (key == 0) {
    // For example, after the 17th line goes on row 21, row is 22, so rows 5 to 21 scroll up by one
    // and the next line also goes on row 21.
    if (row > kLastLine) {
      row = kLastLine;
      set(rt, "L", row);
      rt.con.scroll(kFirstLine, 1, kLastLine, kWindowRight, 1);
    }
    writeLine(rt, row);
    set(rt, "L", ++row);
    stock.skip();
    rt.con.pace(kPause);
    set(rt, "HIT", kPause + 1);
    // At the end of a pass the colour is set and then advanced; from 8 it wraps: 8 % 8 + 1 = 1.
    if (stock.eof()) {
      stock.goTop();
      rt.con.setColor(kColours[colour - 1]);
      colour = colour % 8 + 1;
      set(rt, "C", colour);
    }
    // A look at the keyboard without waiting; any nonzero key ends the loop.
    key = rt.con.inkeyNow();
    set(rt, "I", key);
  }

  screen::WCLOSE(rt);
  rt.con.setColor(rt.var("CLR").textOrEmpty());
  rt.con.restoreRect(kSavedTop, kSavedLeft, kSavedBottom, kSavedRight, rt.var("SCR").textOrEmpty());
  return key;
}

}  // namespace

void body::afterdak(Runtime& rt) {
  rt.con.setCursorShape(0);
  const bool stock = open(rt, kStockArea, "indistk", "indistk");
  const bool master = open(rt, kMasterArea, "mastpos", "mastpos1");
  set(rt, "I", 0);
  if (const int early = rt.con.inkey(kWaitSeconds); early != 0) {
    rt.con.putBack(early);
  } else if (stock && master) {
    const int key = display(rt);
    // The buffer is emptied first, so it holds only the ending key.
    rt.con.keyboard("");
    rt.con.pushKey(key);
  }
  rt.db.closeAll();
}

}  // namespace pos::reports
