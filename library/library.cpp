/*
 * Fills one runtime with the whole shared library by calling each subsystem's registration in
 * turn: screen, tables, dialogs, lookups, reports, banner.
 */
#include "library/library.h"

#include "banner/routines.h"
#include "dialogs/routines.h"
#include "lookups/routines.h"
#include "reports/routines.h"
#include "screen/routines.h"
#include "tables/routines.h"

namespace pos {

void registerLibrary(Runtime& rt) {
  screen::registerScreenRoutines(rt);
  tables::registerTableRoutines(rt);
  dialogs::registerDialogRoutines(rt);
  lookups::registerLookupRoutines(rt);
  reports::registerReportRoutines(rt);
  banner::registerBannerRoutines(rt);
}

}  // namespace pos
