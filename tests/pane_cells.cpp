// pane_cells: turns what `tmux capture-pane -p -e` printed into one line per
// screen cell, so that scripts can check colours cell by cell:
//
//   pane_cells FILE ROW     prints "COL FG BG ATTRS CHAR" for every cell of
//                           row ROW (0-based)
//
// FG and BG are colour numbers 0-15 (0-7 the normal colours, 8-15 the bright
// ones, whether they came as 30-37/90-97, 40-47/100-107 or as 38;5;n /
// 48;5;n) or "d" for the terminal's default; ATTRS holds "b" for bold, "k"
// for blink, "r" for reverse, or "-". The attributes carry from one row to
// the next as tmux writes them. A blank cell prints "." as its CHAR.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Attr {
  int fg = -1, bg = -1;  // -1: default
  bool bold = false, blink = false, reverse = false;
};

std::string colour(int c) { return c < 0 ? "d" : std::to_string(c); }

void applySgr(Attr& a, const std::string& params) {
  std::vector<int> p;
  std::stringstream ss(params);
  std::string part;
  while (std::getline(ss, part, ';')) p.push_back(part.empty() ? 0 : std::stoi(part));
  if (p.empty()) p.push_back(0);
  for (size_t i = 0; i < p.size(); ++i) {
    const int v = p[i];
    if (v == 0) a = Attr{};
    else if (v == 1) a.bold = true;
    else if (v == 5) a.blink = true;
    else if (v == 7) a.reverse = true;
    else if (v == 22) a.bold = false;
    else if (v == 25) a.blink = false;
    else if (v == 27) a.reverse = false;
    else if (v >= 30 && v <= 37) a.fg = v - 30;
    else if (v == 39) a.fg = -1;
    else if (v >= 40 && v <= 47) a.bg = v - 40;
    else if (v == 49) a.bg = -1;
    else if (v >= 90 && v <= 97) a.fg = v - 90 + 8;
    else if (v >= 100 && v <= 107) a.bg = v - 100 + 8;
    else if ((v == 38 || v == 48) && i + 2 < p.size() && p[i + 1] == 5) {
      (v == 38 ? a.fg : a.bg) = p[i + 2];
      i += 2;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: pane_cells FILE ROW\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "pane_cells: cannot read %s\n", argv[1]);
    return 2;
  }
  const int want = std::stoi(argv[2]);
  Attr a;
  std::string line;
  for (int row = 0; std::getline(in, line); ++row) {
    int col = 0;
    for (size_t i = 0; i < line.size();) {
      const auto c = static_cast<unsigned char>(line[i]);
      if (c == 0x1b && i + 1 < line.size() && line[i + 1] == '[') {
        size_t end = i + 2;
        while (end < line.size() && !(line[end] >= 0x40 && line[end] <= 0x7e)) ++end;
        if (end < line.size() && line[end] == 'm') applySgr(a, line.substr(i + 2, end - i - 2));
        i = end + 1;
        continue;
      }
      size_t len = 1;  // one UTF-8 character is one cell
      if (c >= 0xf0) len = 4;
      else if (c >= 0xe0) len = 3;
      else if (c >= 0xc0) len = 2;
      if (row == want) {
        std::string attrs = std::string(a.bold ? "b" : "") + (a.blink ? "k" : "") + (a.reverse ? "r" : "");
        std::string ch = line.substr(i, len);
        std::printf("%d %s %s %s %s\n", col, colour(a.fg).c_str(), colour(a.bg).c_str(),
                    attrs.empty() ? "-" : attrs.c_str(), ch == " " ? "." : ch.c_str());
      }
      i += len;
      ++col;
    }
  }
  return 0;
}
