#include "reports/price_list.h"

#include <string>
#include <string_view>

#include "platform/console/keys.h"
#include "platform/env/file_names.h"
#include "platform/table/prefix_seek.h"
#include "platform/ui/browser.h"
#include "platform/ui/form.h"
#include "screen/box_util.h"
#include "screen/window.h"
#include "tables/access.h"

namespace pos::reports {

namespace {

constexpr char kColour[] = "w/n";
constexpr int kStockArea = 8;
constexpr int kMasterArea = 1;
constexpr double kTries = 5;

// The outer window, the browse box inside it, and the browse inside that.
struct Rect {
  int top, left, bottom, right;
};
constexpr Rect kOuter{2, 1, 23, 78};
constexpr Rect kBox{7, 2, 21, 77};
constexpr Rect kBrowse{8, 3, 20, 76};

// DAFTAR HARGA in block letters: X a cell of byte 0xB2, a dot a blank.
constexpr int kBannerRow = 3, kBannerColumn = 15;
constexpr std::string_view kBanner[] = {
    "XX..XXX.XXX.XXX.XXX.XXX.....X.X.XXX.XXX..XXXX.XXX",
    "X.X.X.X.X....X..X.X.X.X.....X.X.X.X.X.X..X....X.X",
    "X.X.XXX.XX...X..XXX.XXX.....XXX.XXX.XXX..XXXX.XXX",
    "XX..X.X.X....X..X.X.X..X....X.X.X.X.X..X.XXXX.X.X",
};

// The browse's columns: text, heading, picture.
struct Column {
  const char* text;
  const char* heading;
  const char* picture;
};
constexpr Column kColumns[] = {
    {"m_nama+\"  \"+m_size", "            NAMA BARANG", ""},
    {"m_sell", "HARGA;NORMAL", "9,999,999"},
    {"seekstkt(m_sku)", "STOK;TOKO", "9,999"},
    {"m_sku", "KODE", "@!"},
};

constexpr const char* kStockIndexes[] = {"indistk", "indistk1", "indistk2"};
constexpr const char* kMasterIndexes[] = {"MASTPOS1", "MASTPOS2", "MASTPOS4"};
constexpr char kMasterTable[] = "MASTPOS";
constexpr int kBrowseOrder = 2;
constexpr char kInUse[] = "M_PAKAI = \"1\"";
constexpr size_t kBarcodeKey = 13;

// The files marked locked when the stock table stays in use; INVOICE's
// table comes third, between the two lists.
constexpr const char* kLockedBeforeInvoice[] = {"mastpos.DBF", "Customer.DBF"};
constexpr const char* kLockedAfterInvoice[] = {"salesman.DBF", "nomor.dbf"};
constexpr char kCounters[] = "nomor.dbf";
constexpr char kMasterInUse[] = "Master file in used, please retry later...";

// The search line and the orders it tries.
constexpr int kSearchRow = 22, kSearchLeft = 4, kSearchRight = 63, kEntryColumn = 16;
constexpr size_t kEntryWidth = 14;
constexpr int kSearchOrders[] = {1, 3, 2};
constexpr char kNotFound[] = " Tidak ketemu ";
constexpr char kHint[] = "F1=KODE/NAMA";
constexpr int kHintRow = 23, kHintColumn = 10;

void box(Runtime& rt, const Rect& r) {
  screen::openFramedWindow(rt, r.top, r.left, r.bottom, r.right);
}

void drawBanner(Runtime& rt) {
  int row = kBannerRow;
  for (std::string_view cells : kBanner) {
    std::string line(cells);
    for (char& c : line) c = c == 'X' ? '\xB2' : ' ';
    rt.say(row++, kBannerColumn, line);
  }
}

// Opens `table` in the current work area with `indexes` as its only orders.
template <size_t N>
bool openWithIndexes(Runtime& rt, const std::string& table, const char* const (&indexes)[N],
                     const std::string& folder = {}) {
  if (!tables::NET_USE(rt, table, false, kTries)) return false;
  table::WorkArea& a = rt.db.area();
  a.ordListClear();
  for (const char* index : indexes) a.ordListAdd(joinPath(folder, index));
  return true;
}

// The folder of the item master: DIREK when MASTER begins with "TOKO".
std::string masterFolder(Runtime& rt) {
  const Value master = rt.var("MASTER");
  if (!master.isText() || !beginsWith(master.text(), "TOKO")) return {};
  const Value folder = rt.var("DIREK");
  if (folder.isText()) return folder.text();
  // DIREK + "\MASTPOS" with a DIREK that is no text; after Default, the
  // current folder.
  rt.errors().raise(argumentError("+", 1081));
  return {};
}

void markLocked(Runtime& rt, const std::string& file) { tables::KUNCI(rt, file, Value(true)); }

// The stock table stayed in use.
void stockInUse(Runtime& rt) {
  rt.db.closeAll();
  for (const char* f : kLockedBeforeInvoice) markLocked(rt, f);
  const Value invoice = rt.var("INVOICE");
  if (invoice.isText()) {
    const std::string table = invoice.text() + ".DBF";
    if (plainName(table)) markLocked(rt, table);
  }
  for (const char* f : kLockedAfterInvoice) markLocked(rt, f);
}

// The item master stayed in use.
void masterInUse(Runtime& rt) {
  rt.db.closeAll();
  markLocked(rt, kCounters);
  screen::MESS(rt, kMasterInUse);
}

// The private lists FILA, HEDA and PIKA, and the browse they describe.
ui::Browse columnLists(Runtime& rt) {
  Items texts, headings, pictures;
  for (const Column& c : kColumns) {
    texts.emplace_back(c.text);
    headings.emplace_back(c.heading);
    pictures.emplace_back(c.picture);
  }
  rt.vars.makePrivate("FILA", Value::array(texts));
  rt.vars.makePrivate("HEDA", Value::array(headings));
  rt.vars.makePrivate("PIKA", Value::array(pictures));
  ui::Browse b;
  b.top = kBrowse.top;
  b.left = kBrowse.left;
  b.bottom = kBrowse.bottom;
  b.right = kBrowse.right;
  b.handler = F121CEK.name;
  for (size_t i = 0; i < texts.size(); ++i)
    b.columns.push_back({texts[i].text(), headings[i].text(), pictures[i].text()});
  return b;
}

// One browse, positioned by BARCO; leaves SKU and BARCO on its last item.
void onePass(Runtime& rt, const ui::Browse& b) {
  rt.db.select(kMasterArea);
  table::WorkArea& master = rt.db.area();
  master.setOrder(kBrowseOrder);
  master.setFilter(kInUse);
  box(rt, kBox);
  rt.vars.assign(table::kSeekCounter, Value(table::shrinkingSeek(rt.db, rt.var("BARCO").textOrEmpty())));
  ui::browse(rt, b);
  screen::WCLOSE(rt);
  rt.db.select(kMasterArea);
  rt.vars.assign("SKU", rt.read("M_SKU"));
  rt.vars.assign("BARCO", Value(rt.read("M_URT").textOrEmpty().substr(0, kBarcodeKey)));
  master.clearFilter();
}

// F1: the code or name typed sought in the item master's orders 1, 3, 2.
void search(Runtime& rt) {
  screen::WOPEN(rt, kSearchRow, kSearchLeft, kSearchRow, kSearchRight);
  rt.vars.assign("CURRS", Value(static_cast<long>(rt.db.area().recno())));
  rt.vars.makePrivate("SKU", Value(std::string(kEntryWidth, ' ')));
  rt.vars.makePrivate("GETLIST", Value::array());
  rt.say(kSearchRow, kSearchLeft, "KODE/NAMA :");
  ui::addField(rt, kSearchRow, kEntryColumn, "SKU", "@!");
  ui::readFields(rt);
  ui::clearFields(rt);
  const std::string typed = rt.var("SKU").textOrEmpty();
  rt.say(kSearchRow, kSearchLeft, typed);

  rt.db.selectAlias(kMasterTable);
  table::WorkArea& master = rt.db.area();
  const Value key(trimRight(typed));
  const auto from = static_cast<uint32_t>(rt.varNumber("CURRS"));
  bool found = false;
  for (size_t i = 0; i < std::size(kSearchOrders) && !found; ++i) {
    if (i > 0) master.goTo(from);
    master.setOrder(kSearchOrders[i]);
    found = master.seek(key);
  }
  if (!found) {
    master.goTo(from);
    screen::MESS(rt, kNotFound);
  }
  rt.say(kSearchRow, kSearchLeft, std::string(kEntryWidth + 1, ' '));
  rt.vars.release("SKU");
  screen::WCLOSE(rt);
  screen::restoreColour(rt, "OLD");
}

}  // namespace

Value body::dafhrg(Runtime& rt) {
  rt.setKey(keys::F6, "");
  rt.vars.assign("OLD", Value(rt.con.color()));
  rt.con.setColor(kColour);
  box(rt, kOuter);
  drawBanner(rt);

  rt.db.select(kStockArea);
  if (!openWithIndexes(rt, "indistk", kStockIndexes)) {
    stockInUse(rt);
    return Value();
  }
  const std::string folder = masterFolder(rt);
  rt.db.select(kMasterArea);
  if (!openWithIndexes(rt, joinPath(folder, kMasterTable), kMasterIndexes, folder)) {
    masterInUse(rt);
    return Value();
  }

  const ui::Browse browse = columnLists(rt);
  rt.vars.assign("BARCO", Value(std::string(kBarcodeKey, ' ')));
  do {
    onePass(rt, browse);
  } while (rt.con.lastKey() != keys::Esc);

  rt.db.closeAll();
  screen::restoreColour(rt, "OLD");
  screen::WCLOSE(rt);
  rt.setKey(keys::F6, DAFHRG);
  return Value(0);
}

int body::f121cek(Runtime& rt, double mode, double) {
  rt.say(kHintRow, kHintColumn, kHint);
  screen::restoreColour(rt, "OLD");
  if (mode < ui::browse_mode::Key) return ui::browse_result::GoOn;
  switch (rt.con.lastKey()) {
    case keys::Esc: return ui::browse_result::End;
    case keys::Enter:
      rt.con.setColor(kColour);
      return ui::browse_result::End;
    case keys::F1:
      search(rt);
      return ui::browse_result::Reread;
    default: return ui::browse_result::GoOn;
  }
}

}  // namespace pos::reports
