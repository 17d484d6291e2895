/*
 * Answers each lookup from the work area's fields in the buffer rec_ first, then hands it to the
 * engine's outer context. When there is no outer context, variables, other aliases and routines
 * are not found, and the date settings fall back to fixed defaults. Every error goes through the
 * Counting wrapper around the engine's handler, which lets raisedError report it afterwards.
 */
#include "platform/table/area_context.h"

namespace pos::table {

bool AreaContext::readName(std::string_view name, Value& out) {
  // A field of this area, else a variable (never a field of whichever other
  // area the program has current).
  return readField(name, out) || readVariable(name, out);
}

bool AreaContext::readAliasField(std::string_view alias, std::string_view field, Value& out) {
  // The area's own alias or FIELD names a field of this area; any other alias, or a field this
  // area lacks, goes to the outer context.
  if ((sameName(alias, a_.alias()) || sameName(alias, "FIELD")) && readField(field, out))
    return true;
  expr::Context* o = a_.eng_.outerContext();
  return o != nullptr && o->readAliasField(alias, field, out);
}

bool AreaContext::readVariable(std::string_view name, Value& out) {
  expr::Context* o = a_.eng_.outerContext();
  return o != nullptr && o->readVariable(name, out);
}

bool AreaContext::readField(std::string_view name, Value& out) {
  int i = a_.fieldIndex(name);
  if (i < 0) return false;
  // Decodes from the buffer given at construction, so the same expression can be evaluated over
  // any record buffer of this area.
  out = decodeField(a_.field(i), rec_);
  return true;
}

std::string_view AreaContext::dateFormat() const {
  expr::Context* o = a_.eng_.outerContext();
  return o != nullptr ? o->dateFormat() : std::string_view("mm/dd/yy");
}

int AreaContext::dateEpoch() const {
  expr::Context* o = a_.eng_.outerContext();
  return o != nullptr ? o->dateEpoch() : kDefaultEpoch;
}

Date AreaContext::today() {
  expr::Context* o = a_.eng_.outerContext();
  // Without an outer context today is the default-constructed Date.
  return o != nullptr ? o->today() : Date{};
}

bool AreaContext::callRoutine(std::string_view name, Args& args, Value& out) {
  expr::Context* o = a_.eng_.outerContext();
  // routines_ is tested first, so a context made with routines false never reaches the program's
  // routines.
  return routines_ && o != nullptr && o->callRoutine(name, args, out);
}

ErrorHandler& AreaContext::errors() { return errors_; }

}  // namespace pos::table
