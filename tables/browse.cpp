#include "tables/browse.h"

#include "screen/ok_box.h"
#include "tables/access.h"

namespace pos::tables {

namespace {

// One record on; from the end of the table to its first record.
void forward(Runtime& rt) {
  auto& a = rt.db.area();
  a.skip(1);
  if (a.eof()) a.goTop();
}

}  // namespace

std::string body::foward(Runtime& rt) {
  forward(rt);
  return "";
}

std::string body::back(Runtime& rt) {
  auto& a = rt.db.area();
  a.skip(-1);
  if (a.bof()) a.goBottom();
  return "";
}

std::string body::eraser(Runtime& rt) {
  if (!screen::OK(rt, " Delete")) return "";
  REC_LOCK(rt, 0);
  rt.db.area().deleteRecord();
  // Every lock of the area goes, a file lock the host took included; the
  // delete mark reaches the file here.
  rt.db.area().unlock();
  forward(rt);
  return "";
}

}  // namespace pos::tables
