// escp_render: draws what a 9-pin ESC/P printer strikes for the bit images
// of a printer stream, as a PBM bitmap, for a bar-code reader to judge.
//
//   escp_render STREAM OUT.pbm
//
// The page is drawn at 1080 dots per inch, a whole number of dots for
// every printer unit: a bit-image column at 120 per inch is 9 dots, a pin
// pitch of 1/72 inch 15 dots, a feed unit of 1/216 inch 5 dots. Each fired
// pin is a round dot 1/72 inch across, its left edge at its column, as a
// pin strikes the ribbon. Text bytes move the head by 1/10 inch (pica) and
// are not drawn. A quarter inch of white surrounds what was struck.
//
// Understood: CR, LF, FF, ESC 2, ESC 3 n, ESC J n, ESC E, ESC F, ESC @ and
// the double-density bit image ESC L nL nH. Any other control byte or
// escape sequence ends the tool with exit code 2, so that a stream the
// printer would read otherwise is not judged by a wrong picture.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kDotsPerColumn = 9;    // 1/120 inch
constexpr int kDotsPerPin = 15;      // 1/72 inch
constexpr int kDotsPerFeedUnit = 5;  // 1/216 inch
constexpr int kDotsPerTextChar = 108;  // 1/10 inch
constexpr int kQuiet = 270;          // 1/4 inch
constexpr int kDotDiameter = 15;     // 1/72 inch
constexpr int kSixthInchUnits = 36;

struct Dot {
  int x, y;  // top-left, in dots
};

[[noreturn]] void fail(const std::string& why, size_t at) {
  std::fprintf(stderr, "escp_render: %s at byte %zu\n", why.c_str(), at);
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: escp_render STREAM OUT.pbm\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "escp_render: cannot read %s\n", argv[1]);
    return 2;
  }
  const std::string s{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

  std::vector<Dot> dots;
  long x = 0, y = 0;  // the head, in dots
  int spacing = kSixthInchUnits;
  auto byteAt = [&](size_t i) {
    if (i >= s.size()) fail("stream ends inside a sequence", i);
    return static_cast<unsigned char>(s[i]);
  };
  for (size_t i = 0; i < s.size();) {
    const unsigned char b = byteAt(i);
    if (b == 0x0D) {
      x = 0;
      ++i;
    } else if (b == 0x0A) {
      y += spacing * kDotsPerFeedUnit;
      ++i;
    } else if (b == 0x0C) {
      x = 0;
      y += 11 * 216 * kDotsPerFeedUnit;
      ++i;
    } else if (b >= 0x20) {
      x += kDotsPerTextChar;
      ++i;
    } else if (b != 0x1B) {
      fail("control byte " + std::to_string(b), i);
    } else {
      const unsigned char c = byteAt(i + 1);
      if (c == '2') {
        spacing = kSixthInchUnits;
        i += 2;
      } else if (c == '3') {
        spacing = byteAt(i + 2);
        i += 3;
      } else if (c == 'J') {
        y += byteAt(i + 2) * kDotsPerFeedUnit;
        i += 3;
      } else if (c == 'E' || c == 'F' || c == '@') {
        if (c == '@') spacing = kSixthInchUnits;
        i += 2;
      } else if (c == 'L') {
        const size_t n = byteAt(i + 2) + 256u * byteAt(i + 3);
        i += 4;
        for (size_t col = 0; col < n; ++col) {
          const unsigned char pins = byteAt(i + col);
          for (int pin = 0; pin < 8; ++pin)
            if (pins & (0x80 >> pin))
              dots.push_back({static_cast<int>(x + static_cast<long>(col) * kDotsPerColumn),
                              static_cast<int>(y + pin * kDotsPerPin)});
        }
        i += n;
        x += static_cast<long>(n) * kDotsPerColumn;
      } else {
        fail("escape sequence ESC " + std::to_string(c), i);
      }
    }
  }
  if (dots.empty()) {
    std::fprintf(stderr, "escp_render: no bit image in the stream\n");
    return 2;
  }

  int maxX = 0, maxY = 0;
  for (const Dot& d : dots) {
    maxX = std::max(maxX, d.x);
    maxY = std::max(maxY, d.y);
  }
  const int width = maxX + kDotDiameter + 2 * kQuiet;
  const int height = maxY + kDotDiameter + 2 * kQuiet;
  const size_t rowBytes = static_cast<size_t>((width + 7) / 8);
  std::vector<unsigned char> page(rowBytes * static_cast<size_t>(height), 0);
  const double r = kDotDiameter / 2.0;
  for (const Dot& d : dots) {
    for (int dy = 0; dy < kDotDiameter; ++dy) {
      for (int dx = 0; dx < kDotDiameter; ++dx) {
        const double cx = dx + 0.5 - r, cy = dy + 0.5 - r;
        if (cx * cx + cy * cy > r * r) continue;
        const int px = kQuiet + d.x + dx, py = kQuiet + d.y + dy;
        page[static_cast<size_t>(py) * rowBytes + static_cast<size_t>(px / 8)] |=
            static_cast<unsigned char>(0x80 >> (px % 8));
      }
    }
  }
  std::FILE* out = std::fopen(argv[2], "wb");
  if (!out) {
    std::fprintf(stderr, "escp_render: cannot write %s\n", argv[2]);
    return 2;
  }
  std::fprintf(out, "P4\n%d %d\n", width, height);
  std::fwrite(page.data(), 1, page.size(), out);
  return std::fclose(out) == 0 ? 0 : 2;
}
