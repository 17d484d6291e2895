// sarnid2: rewrites every item's category code from its group code.
#include "library/library.h"
#include "platform/runtime/program.h"
#include "sarnid2/group_job.h"

int main() { return pos::runProgram(pos::registerLibrary, pos::sarnid2::groupJob); }
