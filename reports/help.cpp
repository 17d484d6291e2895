#include "reports/help.h"

#include <cctype>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "platform/console/keys.h"
#include "platform/core/date.h"
#include "platform/ui/wait_key.h"
#include "screen/window.h"

namespace pos::reports {

namespace {

// A text at a row of a window; "&name" marks where a value of HELPSTK goes.
struct Line {
  int row;
  std::string_view text;
};

// A window: its rectangle, the column its texts start at, the width they
// are filled to with blanks, and its texts.
struct Window {
  int top, left, bottom, right;
  int textColumn;
  size_t width;
  std::span<const Line> lines;
};

constexpr std::string_view kColour = "n/w";

// How to connect the printer. The share name, address and variable name of
// rows 6, 8 and 9 are examples.
constexpr Line kPrinterLines[] = {
    {2, "SETTING PRINTER LX 300 xx"},
    {3, "Jika pakai kabel paralel LPT, tidak ada setting"},
    {4, "------------------------------------------------------------------------"},
    {5, "Jika pakai kabel USB, printer harus disharing"},
    {6, "  misal nama printer sharing KASIR, ip 192.0.2.10"},
    {7, "- Buatkan file TOBU.BAT untuk menjalankan program, isi tobu.bat sbb:"},
    {8, "      set POSOPT=F100"},
    {9, "      net use lpt1 \\\\192.0.2.10\\kasir /persistent:yes"},
    {10, "      call tobu.exe"},
    {11, "      net use lpt1 /dele"},
    {12, "------------------------------------------------------------------------"},
    {13, "Jika komputer bukan jaringan (stand alone) buatkan LAN loopback"},
    {14, "Windows XP : - Control panel - Add hardware - Next - Yes I have already"},
    {15, "             - Next - Add a new hardware device - Next - Install the"},
    {16, "               hardware that i manually select  from list (advanced) -"},
    {17, "               Next - Network adapter - Next - Microsoft - Microsoft"},
    {18, "               loopback adapter - Next - Next"},
    {19, "Windows 7  : - Di Run ketik HDWWIZ.EXE terus lanjutkan seperti yg diatas"},
};

// The daily stock processing.
constexpr Line kStockDailyLines[] = {
    {2, "SETIAP HARI BUKA ATAU TUTUP TOKO LAKUKAN"},
    {3, "PROSES STOK"},
    {4, "CARANYA:"},
    {5, "Pilih menu MAINTENANCE STOK -> STOK TOKO"},
    {6, "-> 10.#PROSES MAINTENANCE STOK"},
    {7, "Terus masukan tanggal hari ini &skrg"},
};

// The stock-taking procedure.
constexpr Line kStockTakingLines[] = {
    {2, "STOK OPNAME"},
    {3, "Misal stok opname tgl &skrg"},
    {4, "1.Semua transaksi barang masuk dan"},
    {5, "  keluar harus sudah diinput"},
    {6, "2.Lakukan proses stok bln kemarin"},
    {7, "  tgl &blkmrn"},
    {8, "3.Lakukan proses stok bln sekarang"},
    {9, "  &awskrg s/d tgl STOK OPNAME"},
    {10, "  &skrg"},
    {11, "4.Nol kan stok pada tgl &skrg"},
    {12, "  Pilih 9.Entry nolkan stok auto"},
    {13, "  Isi ambil file dengan GT&gt"},
    {14, "5.Input hasil hitungan stok opname"},
    {15, "  pada tgl &ot"},
    {16, "6.Print laporan stok opname"},
    {17, "    Tgl di nolkan : &skrg"},
    {18, "    Tgl opname    : &ot"},
};

// The first steps with a new installation.
constexpr Line kFirstUseLines[] = {
    {10, "UNTUK YG PERTAMA KALI PAKAI PROGRAM INI"},
    {11, "1. Input nama barang di MASTER BARANG"},
    {12, "2. Hitung stok yg ada di toko kemudian"},
    {13, "   input di TERIMA BARANG dengan nama"},
    {14, "   supplier STOK OPNAME TOKO"},
    {15, "3. Isi harga jual di MASTER BARANG dgn"},
    {16, "   cara pilih edit harga"},
    {17, "4. Program siap dipakai unutk transaksi"},
};

// The printer help's texts fill the window's 72 inner columns; the last
// text of the stock help's third window is 40 wide, which leaves the cursor
// at column 42.
constexpr Window kPrinterWindows[] = {{1, 6, 20, 79, 7, 72, kPrinterLines}};
constexpr Window kStockWindows[] = {
    {1, 1, 8, 43, 2, 0, kStockDailyLines},
    {1, 44, 19, 79, 45, 0, kStockTakingLines},
    {9, 1, 19, 43, 2, 40, kFirstUseLines},
};

struct NamedText {
  std::string_view name;
  std::string value;
};

// `text` with each "&name" of a value replaced by the value.
std::string expand(std::string_view text, std::span<const NamedText> values) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    size_t amp = text.find('&', i);
    out.append(text.substr(i, amp == std::string_view::npos ? amp : amp - i));
    if (amp == std::string_view::npos) break;
    size_t end = amp + 1;
    while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_'))
      ++end;
    std::string_view name = text.substr(amp + 1, end - amp - 1);
    const NamedText* found = nullptr;
    for (const NamedText& v : values)
      if (sameName(v.name, name)) found = &v;
    out.append(found != nullptr ? std::string_view(found->value) : text.substr(amp, end - amp));
    i = end;
  }
  return out;
}

// Characters `from` (counted from 1) to `from + n - 1` of `s`, fewer where
// `s` is shorter.
std::string_view part(std::string_view s, size_t from, size_t n) {
  return from > s.size() ? std::string_view() : s.substr(from - 1, n);
}

// The help screen's frame: the key unbound, the windows shown, one key
// waited for with console output off, everything put back, the key bound
// to the routine again.
void showHelp(Runtime& rt, int key, const RoutineDef& routine, std::span<const Window> windows,
              std::span<const NamedText> values) {
  rt.setKey(key, "");
  // Kept here as well as in OLD: a help screen opened from within this one
  // assigns OLD too.
  const std::string old = rt.con.color();
  rt.vars.assign("OLD", Value(old));
  rt.con.setColor(kColour);
  for (const Window& w : windows) {
    screen::openFramedWindow(rt, w.top, w.left, w.bottom, w.right);
    for (const Line& line : w.lines) {
      std::string text = expand(line.text, values);
      if (text.size() < w.width) text.resize(w.width, ' ');
      rt.say(line.row, w.textColumn, text);
    }
  }
  ui::waitAnyKeyQuietly(rt);
  rt.con.setColor(old);
  for (size_t i = 0; i < windows.size(); ++i) screen::WCLOSE(rt);
  rt.setKey(key, routine);
}

}  // namespace

void body::helpPrin(Runtime& rt) { showHelp(rt, keys::F7, HELPPRIN, kPrinterWindows, {}); }

void body::helpStk(Runtime& rt) {
  const Date today = rt.today();
  const Date tgl1 = addDays(today, 1 - dayOf(today));
  const Date tgl = addDays(tgl1, -5);
  const Date tgl3 = addDays(tgl, 1 - dayOf(tgl));
  const Date later = addDays(tgl, 32);  // the 28th of this month
  const Date tgl4 = addDays(later, -dayOf(later));
  auto text = [&rt](Date d) { return dtoc(d, rt.settings.dateFormat); };
  const std::string awskrg = text(tgl1);
  const NamedText values[] = {
      {"SKRG", text(today)},
      {"AWSKRG", awskrg},
      {"OT", text(addDays(today, 1))},
      {"BLKMRN", text(tgl3) + " s/d " + text(tgl4)},
      {"GT", std::string(part(awskrg, 1, 2)) + std::string(part(awskrg, 4, 2)) +
                 std::string(part(awskrg, 9, 2))},
  };
  const std::pair<const char*, Date> dates[] = {
      {"TGL1", tgl1}, {"TGL", tgl}, {"TGL3", tgl3}, {"TGL4", tgl4}};
  for (const auto& [name, d] : dates) rt.vars.assign(name, Value(d));
  for (const NamedText& v : values) rt.vars.assign(v.name, Value(v.value));
  showHelp(rt, keys::F10, HELPSTK, kStockWindows, values);
}

}  // namespace pos::reports
