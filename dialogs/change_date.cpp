#include "dialogs/change_date.h"

#include <memory>

#include "dialogs/date_texts.h"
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

Error fileError(int genCode, int subCode, const char* description, std::string file, int os) {
  Error e = baseError(genCode, subCode, description, "", true, true);
  e.filename = std::move(file);
  e.osCode = os;
  return e;
}

// Copies pers.dbf of the current folder to `to`. The source stays open
// (shared) while it is copied, so a failure of the copy is the copy's own.
void copyTable(Runtime& rt, const std::string& to) {
  for (;;) {
    const int h = rt.files.open(std::string(kTable), files::Access::Read, files::Share::DenyNone);
    if (h < 0) {
      // A file that opens without the sharing lock is held by another
      // program: it is not copied.
      std::unique_ptr<File> probe;
      const int os = rt.env.open(rt.env.resolve(std::string(kTable)), OpenMode::Read, probe);
      if (os == 0) return;
      if (rt.errors().raise(fileError(EG_OPEN, 2012, "Open error", std::string(kTable), os)) ==
          ErrorChoice::Default)
        return;
      continue;
    }
    const bool copied = rt.files.copy(std::string(kTable), to);
    const int os = rt.files.lastError();
    rt.files.close(h);
    if (copied) return;
    if (rt.errors().raise(fileError(EG_CREATE, 2013, "Create error", to, os)) ==
        ErrorChoice::Default)
      return;
  }
}

void keepYearCopy(Runtime& rt, std::string_view dateText) {
  rt.vars.assign("SAVEDATA", Value(textPiece(dateText, 7, 4)));
  const std::optional<std::string> folder = yearFolder(dateText);
  if (!folder) return;
  const std::string copy = *folder + "/" + std::string(kTable);
  if (rt.files.exists(copy)) return;
  // A folder that cannot be made shows as the copy's failure.
  rt.files.makeFolder(*folder);
  copyTable(rt, copy);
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

std::optional<std::string> yearFolder(std::string_view dateText) {
  const std::string name = textPiece(dateText, 7, 4);
  if (name.find_first_not_of(' ') == std::string::npos) return std::nullopt;
  if (name == "." || name == ".." || name.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos)
    return std::nullopt;
  return name;
}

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
