// sarnid: rewrites every item's category code from its group name, the
// category table and the name and barcode rules.
#include "library/library.h"
#include "platform/runtime/program.h"
#include "sarnid/name_job.h"

int main() { return pos::runProgram(pos::registerLibrary, pos::sarnid::nameJob); }
