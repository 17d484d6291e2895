// sarnid: rewrites every item's category code from its group name, the
// category table and the name and barcode rules.
#include "platform/runtime/program.h"
#include "sarnid/name_job.h"
#include "sarnid2/job_frame.h"

int main() { return pos::runProgram(pos::jobs::registerLibrary, pos::sarnid::nameJob); }
