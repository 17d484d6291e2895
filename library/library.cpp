#include "library/library.h"

#include "banner/routines.h"
#include "screen/routines.h"
#include "tables/routines.h"

namespace pos {

void registerLibrary(Runtime& rt) {
  screen::registerScreenRoutines(rt);
  tables::registerTableRoutines(rt);
  banner::registerBannerRoutines(rt);
}

}  // namespace pos
