/*
 * Checks that the table file exists, clears its marker, opens the table exclusively, builds the
 * index under a framed window, then closes the table, sets the marker again and reports the end.
 */
#include "tables/index_build.h"

#include "screen/window.h"
#include "tables/access.h"

namespace pos::tables {

std::string body::creaNtx(Runtime& rt, const std::string& table, const std::string& key,
                          const std::string& index) {
  const std::string file = table + ".dbf";
  if (!rt.files.exists(file)) {
    screen::MESS(rt, "File " + file + " not found ...");
    return "";
  }
  // The marker is cleared before the open attempts, so a table found in use is left unmarked.
  KUNCI(rt, file, false);
  NET_USE(rt, table, true, 5);
  if (rt.db.netErr()) {
    screen::MESS(rt, "File " + file + " in used, please retry later");
    return "";
  }
  screen::openFramedWindow(rt, 13, 6, 15, 75);
  rt.con.say(14, 23, " *** Indexing File : " + file + " *** ");
  rt.db.area().createIndex(index, key);
  rt.db.closeArea();
  KUNCI(rt, file, true);
  screen::MESS(rt, "End Of Indexing");
  // The window closes only after the message box is dismissed, so the box stands over it while it
  // waits.
  screen::WCLOSE(rt);
  return "";
}

}  // namespace pos::tables
