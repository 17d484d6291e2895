// sarnid2: rewrites every item's category code from its group code.
#include "platform/runtime/program.h"
#include "sarnid2/group_job.h"
#include "sarnid2/job_frame.h"

int main() { return pos::runProgram(pos::jobs::registerLibrary, pos::sarnid2::groupJob); }
