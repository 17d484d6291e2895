// make_shop: writes a demo or fixture shop folder for the category jobs and
// the library routines (tools/shop_maker.h lists the tables).
#include <cstdio>
#include <string>
#include <vector>

#include "platform/env/env.h"
#include "tools/shop_maker.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  // --help or -h anywhere among the arguments, even beside a bad option, prints the usage to
  // standard output and ends with 0 before any parsing.
  for (const std::string& a : args)
    if (a == "--help" || a == "-h") {
      std::fputs(pos::tools::shopUsage().c_str(), stdout);
      return 0;
    }
  pos::tools::ShopOptions opt;
  // A non-empty message means the options were refused: it goes with the usage to the error output
  // with exit code 2, while a failure inside makeShop gives 1.
  if (std::string err = pos::tools::parseShopOptions(args, opt); !err.empty()) {
    std::fprintf(stderr, "make_shop: %s\n%s", err.c_str(), pos::tools::shopUsage().c_str());
    return 2;
  }
  pos::RealClock clock;
  pos::PosixEnv env(clock);
  pos::tools::ShopSummary sum;
  if (std::string err = pos::tools::makeShop(env, opt, &sum); !err.empty()) {
    std::fprintf(stderr, "make_shop: %s\n", err.c_str());
    return 1;
  }
  std::printf("make_shop: %u items (%u deleted), %u groups, %u category rows in %s\n", sum.items,
              sum.deletedItems, sum.groups, sum.sarnidRows, opt.dir.c_str());
  // The second summary line appears only when the library tables were made.
  if (opt.libraryTables)
    std::printf("make_shop: %u stock rows, code tables, NOMOR, FAKTUR and PERS\n", sum.stockRows);
  return 0;
}
