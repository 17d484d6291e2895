// Every glyph routine, called by its name, against the picture of its
// glyph written out here on its own, apart from the table the routines draw
// from, so that a wrong cell in that table shows.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "banner/routines.h"
#include "platform/testing/rig.h"

namespace pos::banner {
namespace {

// A glyph: its routine of font 1 (nullptr where font 1 has none), its
// routine of font 2, and its three rows, top first, from the column X to
// the right. Each sign stands for one byte of code page 437: . blank,
// F full block, T upper half block, B lower half block, L left half block,
// R right half block, S backslash.
struct Picture {
  const char* fontOne;
  const char* fontTwo;
  std::string_view rows[3];
};

const Picture kPictures[] = {
    {"A", "AA", {"..RL..", ".R.RL.", ".FTTF."}},
    {"B", "BB", {".FLTF.", ".FTFB.", ".FBBF."}},
    {"C", "CC", {".FRTF.", ".FL...", ".FLBF."}},
    {"D", "DD", {".FRTF.", ".B..FL", ".FLBF."}},
    {"E", "EE", {".FLTT.", ".FTTT.", ".FBBB."}},
    {"F", "FF", {".FRTT.", ".FRB..", ".F...."}},
    {"G", "GG", {".FRTF.", ".F.BB.", ".FBBF."}},
    {"H", "HH", {".FL.F.", ".FLFF.", ".FL.F."}},
    {"I", "II", {".FFR.", "..F..", ".BFB."}},
    {"J", "JJ", {".TTLF.", "....F.", ".FFBF."}},
    {"K", "KK", {".F.FT.", ".FRL..", ".F.FB."}},
    {"L", "LL", {".FR...", ".FR...", ".FRBB."}},
    {"M", "MM", {".FLRF.", ".FRLF.", ".F..F."}},
    {"N", "NN", {".FB.F.", ".FRLF.", ".F.TF."}},
    {"O", "OO", {".FLTF.", ".FL.F.", ".FFBF."}},
    {"P", "PP", {".FRTF.", ".FR.F.", ".F.TT."}},
    {"Q", "QQ", {".FFTF.", ".F..F.", ".FBRB."}},
    {"R", "RR", {".FTTF.", ".F.BL.", ".FTTF."}},
    {"S", "SS", {".FTTF.", ".TRBB.", ".FBBF."}},
    {"T", "TT", {".TFRT.", "..FR..", "..FR.."}},
    {"U", "UU", {".F..F.", ".F..F.", ".FFBF."}},
    {"V", "VV", {".F..F.", ".RLBL.", "..RF.."}},
    {"W", "WW", {".F..F.", ".FRLF.", ".RLRL."}},
    {"X", "XX", {".FLRF.", "..BT..", ".FLRF."}},
    {"Y", "YY", {".FLRF.", "..FF..", "..RL.."}},
    {"Z", "ZZ", {".TTRF.", "..BT..", ".FLBB."}},
    {"_", "_1", {"...", "...", "..."}},
    {"_3", "_2", {"...", "...", "..."}},  // blank
    {nullptr, "BK", {".TF...", "..FTF.", "..FBF."}},
    {nullptr, "EK", {".FTTF.", ".FBBF.", ".FBBB."}},
    {nullptr, "IK", {"..T..", ".TF..", ".BFB."}},
    {nullptr, "UK", {".F.F..", ".F.F..", ".FBFB."}},
    {nullptr, "_4", {"....", "....", ".FF."}},  // "."
    {nullptr, "_00", {".FTTFS", ".F..FS", ".FFBF."}},
    {nullptr, "_11", {"..TF..", "...F..", ".BFFB."}},
    {nullptr, "_22", {".TTTF.", ".FTTT.", ".FFBB."}},
    {nullptr, "_33", {".FTTF.", "...TF.", ".FFBF."}},
    {nullptr, "_44", {".F..F.", ".FFBF.", "....F."}},
    {nullptr, "_55", {".FTTT.", ".TTTF.", ".FFBF."}},
    {nullptr, "_66", {".FTTT.", ".FTTF.", ".FFBF."}},
    {nullptr, "_77", {".TTTF.", "...FF.", "...F.."}},
    {nullptr, "_88", {".FTTF.", ".FTTF.", ".FFBF."}},
    {nullptr, "_99", {".FTTF.", ".FFBF.", ".BBBF."}},
};

// A screen row with the bytes of the legend in their signs; any other byte
// stands for itself.
std::string inSigns(std::string row) {
  constexpr std::string_view signs = ".FTBLRS";
  constexpr std::string_view bytes = " \xDB\xDF\xDC\xDD\xDE\\";
  for (char& c : row) {
    const size_t at = bytes.find(c);
    if (at != std::string_view::npos) c = signs[at];
  }
  return row;
}

TEST(GlyphPicturesTest, EveryGlyphRoutineDrawsItsPictureAndNothingElse) {
  testing::Rig rig;
  Runtime& rt = *rig.rt;
  registerBannerRoutines(rt);
  constexpr int kColumn = 10;
  rt.vars.makePublic("X") = Value(kColumn);
  for (const Picture& p : kPictures) {
    struct Drawn {
      const char* routine;
      int top;  // the font's first glyph row
    };
    for (const Drawn& d : {Drawn{p.fontOne, 7}, Drawn{p.fontTwo, 12}}) {
      if (d.routine == nullptr) continue;
      SCOPED_TRACE(d.routine);
      rig.markScreen("w/n", '#');
      const size_t tones = rig.term.tones().size();
      rt.call(d.routine);
      EXPECT_EQ(rig.term.tones().size(), tones + 1);
      for (int r = 0; r < Screen::kRows; ++r) {
        std::string want(Screen::kCols, '#');
        if (r >= d.top && r < d.top + 3) {
          const std::string_view row = p.rows[r - d.top];
          want.replace(kColumn, row.size(), row);
        }
        EXPECT_EQ(inSigns(rig.row(r)), want) << "row " << r;
      }
    }
  }
}

}  // namespace
}  // namespace pos::banner
