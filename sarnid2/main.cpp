// sarnid2: rewrites every item's category code from its group code.
#include "jobs/job_program.h"
#include "library/library.h"
#include "sarnid2/group_job.h"

namespace {

// Describes the job: its name, what it does to MASTPOS, the files it opens, and no other file
// written.
constexpr pos::jobs::JobProgram kProgram{
    .name = "sarnid2",
    .gives = "Rewrites the category code M_VEND of every item in the shop's item master "
             "MASTPOS: \"9019\" for the items of 80 listed group codes, \"9020\" for every "
             "other item.",
    .opens = "MASTPOS (ordered by MASTPOS1.NTX) and GROUP (with GROUP.NTX)",
    .alsoWrites = "",
};

}  // namespace

int main(int argc, char** argv) {
  // The runner gets the arguments, this description, the library registration and the group job;
  // its result is the exit status.
  return pos::jobs::runJobProgram(argc, argv, kProgram, pos::registerLibrary,
                                  pos::sarnid2::groupJob);
}
