// sarnid: rewrites every item's category code from its group name, the
// category table and the name and barcode rules.
#include "jobs/job_program.h"
#include "library/library.h"
#include "sarnid/name_job.h"

namespace {

// Describes the job to runJobProgram: its name, the fields it rewrites, the tables and index
// orders it opens, and the index file B.ntx it writes anew.
constexpr pos::jobs::JobProgram kProgram{
    .name = "sarnid",
    .gives = "Rewrites the category code M_VEND of every item in the shop's item master "
             "MASTPOS: every item first gets \"9999\", or \"9006\" when its group name begins "
             "with one of 37 listed prefixes; then an item whose barcode stands in the "
             "category table SARNID takes that table's code, and 182 ordered rules on the "
             "item name (and one on the barcode) overwrite it, the last matching rule "
             "winning.",
    .opens = "MASTPOS (ordered by MASTPOS1.NTX), GROUP (with GROUP.NTX) and SARNID",
    .alsoWrites = "It also writes the index file B.ntx (SARNID on BARCODE) anew, replacing "
                  "one that is there.",
};

}  // namespace

// The library's routines are registered first, nameJob runs as the main routine, and
// runJobProgram's result becomes the exit code.
int main(int argc, char** argv) {
  return pos::jobs::runJobProgram(argc, argv, kProgram, pos::registerLibrary,
                                  pos::sarnid::nameJob);
}
