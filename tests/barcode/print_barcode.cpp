// print_barcode: prints a bar code with the library's BARCODE on the
// printer in force (the default "LPT1", so POS_PRINTER_LPT1 says where its
// bytes go), on a headless console.
//
//   print_barcode TEXT [HEIGHT]
//
// Exit code 0 when BARCODE returned, 1 when the program ended otherwise
// (its error output is written to stderr).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "library/library.h"
#include "platform/console/headless_terminal.h"
#include "platform/runtime/program.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: print_barcode TEXT [HEIGHT]\n");
    return 2;
  }
  pos::VirtualClock clock;
  pos::PosixEnv env(clock);
  pos::HeadlessTerminal term(clock);
  pos::Console con(term, clock);
  pos::Args args{pos::Value(argv[1])};
  if (argc == 3) args.push_back(pos::Value::number(std::atof(argv[2]), 0));
  bool returned = false;
  std::string errors;
  int code = pos::runMain(env, con, pos::registerLibrary,
                          [&](pos::Runtime& rt) {
                            rt.call("BARCODE", args);
                            returned = true;
                          },
                          &errors);
  std::fputs(errors.c_str(), stderr);
  return code == 0 && returned ? 0 : 1;
}
