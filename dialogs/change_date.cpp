#include "dialogs/change_date.h"

#include <optional>

#include "dialogs/date_texts.h"
#include "platform/env/file_names.h"
#include "platform/files/files.h"
#include "platform/ui/form.h"
#include "screen/ok_box.h"
#include "screen/window.h"

namespace pos::dialogs {

namespace {

constexpr std::string_view kPrompt = "Change Date...:";
constexpr std::string_view kShop = "DEMA PUSO";
constexpr std::string_view kTable = "pers.dbf";

// A name read as names are read, as a date; another value is the argument
// error of `operation` (after Default: the empty date).
Date readDate(Runtime& rt, std::string_view name, const char* operation) {
  const Value v = rt.read(name);
  if (v.isDate()) return v.date();
  rt.errors().raise(argumentError(operation));
  return Date{};
}

// What stands in the way of the year copy of pers.dbf in `folder`: nothing
// when the copy is there or made, or when another program holds pers.dbf
// (no copy, without a word). Every failure is the file's standard Open or
// Create error: a name that is no plain name is refused before anything is
// made, a folder that cannot be made shows its own error, and the source
// stays open (shared) while it is copied, so that a failure of the copy is
// the copy's own.
std::optional<Error> yearCopy(Runtime& rt, const std::string& folder) {
  if (!plainName(folder)) return files::createError(folder, 0);
  const std::string copy = joinPath(folder, kTable);
  if (rt.files.exists(copy)) return std::nullopt;
  if (!rt.files.makeFolder(folder)) return files::createError(folder, rt.files.lastError());
  const std::string table(kTable);
  const int h = rt.files.open(table, files::Access::Read, files::Share::DenyNone);
  if (h < 0) {
    const int os = rt.files.lastError();
    if (rt.files.heldByAnother(table)) return std::nullopt;
    return files::openError(table, os);
  }
  const bool copied = rt.files.copy(table, copy);
  const int os = rt.files.lastError();
  rt.files.close(h);
  if (copied) return std::nullopt;
  return files::createError(copy, os);
}

// SAVEDATA and the year copy. The empty date names no year: no copy and no
// word. Retry tries the whole again (for a name that is no plain name the
// alert comes back, since nothing has changed); Default goes on without the
// copy.
void keepYearCopy(Runtime& rt, std::string_view dateText) {
  const std::string folder = textPiece(dateText, 7, 4);
  rt.vars.assign("SAVEDATA", Value(folder));
  if (trimLeft(folder).empty()) return;
  while (const std::optional<Error> e = yearCopy(rt, folder))
    if (rt.errors().raise(*e) == ErrorChoice::Default) return;
}

bool inBackedUpPeriod(Runtime& rt, Date date) {
  const Value shop = rt.read("NM_PERS3");
  if (!shop.isText()) {
    rt.errors().raise(argumentError("="));
    return false;
  }
  if (!beginsWith(shop.text(), kShop)) return false;
  const Date from = readDate(rt, "BACKUP1", "<="), to = readDate(rt, "BACKUP2", "<=");
  if (from.empty() && to.empty()) return false;
  return from.jdn <= date.jdn && date.jdn <= to.jdn;
}

}  // namespace

bool body::sysdate(Runtime& rt) {
  screen::WOPEN(rt, 11, 30, 13, 60);
  const std::string kept = rt.con.color();
  rt.con.setColor("gr+/n");
  rt.con.box(11, 30, 13, 60, screen::kStandardFrame);
  rt.con.setColor("w/n");
  rt.con.say(12, 32, kPrompt);
  ui::addField(rt, 12, rt.con.col() + 1, "DATE");
  ui::readFields(rt);
  ui::clearFields(rt);
  const Date date = readDate(rt, "DATE", "DTOC");
  const std::string text = dtoc(date, rt.settings.dateFormat);
  keepYearCopy(rt, text);
  rt.con.setColor(kept);
  if (inBackedUpPeriod(rt, date)) {
    screen::MESS(rt, "Data sudah di backup.!");
    screen::WCLOSE(rt);
    return false;
  }
  if (!screen::OK(rt, " Valid?", 14, 36)) {
    screen::WCLOSE(rt);
    return false;
  }
  screen::WCLOSE(rt);
  rt.con.setColor("w+/r");
  rt.con.say(1, 67, text);
  rt.con.setColor("gr+/n");
  return true;
}

}  // namespace pos::dialogs
