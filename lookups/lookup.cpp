#include "lookups/lookup.h"

#include <cstddef>
#include <string>

namespace pos::lookups {

namespace {

// One lookup: the table it reads, the field, and what it returns.
struct Member {
  const char* routine;
  const char* alias;   // as the routine spells it (aliases match in any case)
  const char* field;
  int width;           // text: characters returned when found; 0: a number
  int absentWidth;     // text: blanks returned when the code is absent
  bool stockOrder;     // the order list reduced to the stock index first
  const char* resultVar;
  const char* areaVar;
};

constexpr int kNumber = 0;

// clang-format off
constexpr Member kMembers[] = {
    // routine      alias       field       width    absent stock  result   area
    {"SEEKARE",   "Area",     "A_NAMA",   20,      20,    false, "NAMAS", "CURR_AREA"},
    {"SEEKTYP",   "type",     "T_NAMA",   20,      20,    false, "NAMAS", "CURR_AREA"},
    {"SEEKSLM",   "Salesman", "S_NAMA",   20,      20,    false, "NAMAS", "CURR_AREA"},
    {"SEEKSKU",   "Mastpos",  "M_NAMA",   50,      50,    false, "NAMAS", "CURR_AREA"},
    {"SEEKSELL",  "Mastpos",  "M_SELL",   kNumber, 0,     false, "SELL",  "CURR_AREA"},
    {"SEEKCOST1", "Mastpos",  "M_COST1",  kNumber, 0,     false, "COST1", "CURR_AREA"},
    {"SEEKGRP",   "Group",    "G_NAMA",   25,      25,    false, "NAMAS", "CURR_AREA"},
    {"SEEKSIZE",  "Mastpos",  "M_SIZE",   10,      2,     false, "NAMAS", "CURR_AREA"},
    {"SEEKCUS",   "Customer", "C_NAMA",   20,      20,    false, "NAMAS", "CURR_AREA"},
    {"SEEKCUSD",  "Custdlvr", "C_NAMA",   20,      20,    false, "NAMAS", "CURR_AREA"},
    {"SEEKCUSG",  "Cusgroup", "G_NAMA",   20,      20,    false, "NAMAS", "CURR_AREA"},
    {"SEEKCUSAL", "Customer", "C_ALAMAT", 30,      50,    false, "NAMAS", "CURR_AREA"},
    {"SEEKVEN",   "Vendor",   "V_NAMA",   20,      20,    false, "XYZ",   "OLD"},
    {"SEEKBNK",   "Bank",     "B_NAMA",   20,      20,    false, "NAMAS", "CURR_AREA"},
    {"SEEKLOK",   "mastpos",  "M_PITA",   5,       5,     false, "NAMAS", "CURR_AREA"},
    {"SEEKACC",   "glacc",    "A_NAMA",   25,      25,    false, "NAMAS", "CURR_AREA"},
    {"SEEKSTK",   "indistk",  "I_PCS",    kNumber, 0,     true,  "STOK",  "CURR_AREA"},
    {"SEEKSTKT",  "indistk",  "I_PCSTK",  kNumber, 0,     true,  "STOK",  "CURR_AREA"},
    {"SEEKSTKG",  "indistk",  "I_PCSGD",  kNumber, 0,     true,  "STOK",  "CURR_AREA"},
    {"SEEKSTKR",  "indistk",  "I_PCSRS",  kNumber, 0,     true,  "STOK",  "CURR_AREA"},
};
// clang-format on

// The stock table's item-code index, reopened by every stock lookup.
constexpr char kStockIndex[] = "indistk";

// The first `width` characters of a text, as SUBSTR(text, 1, width) gives
// them: anything but a text is SUBSTR's argument error.
Value leading(Runtime& rt, const Value& v, int width) {
  if (!v.isText()) {
    rt.errors().raise(argumentError("SUBSTR", 1110));
    return Value();
  }
  const std::string& t = v.text();
  return Value(t.substr(0, static_cast<size_t>(width)));
}

Value lookUpMember(Runtime& rt, const Member& m, const RequiredValue& code) {
  const LookupSteps steps{m.alias, m.stockOrder, m.resultVar, m.areaVar};
  return lookUp(rt, steps, code, [&](bool found) -> Value {
    if (m.width == kNumber) return found ? rt.read(m.field) : Value(0);
    if (found) return leading(rt, rt.read(m.field), m.width);
    return Value(std::string(static_cast<size_t>(m.absentWidth), ' '));
  });
}

// One routine for each member; the code is required.
constexpr auto kRoutines = routinesFromRows<kMembers, lookUpMember>(&Member::routine);

}  // namespace

Value lookUp(Runtime& rt, const LookupSteps& steps, const Value& code,
             const std::function<Value(bool found)>& read) {
  rt.vars.makePrivate(steps.resultVar);
  rt.vars.makePrivate(steps.areaVar, Value(rt.db.current()));
  if (!rt.db.selectAlias(steps.alias)) return read(false);
  table::WorkArea& area = rt.db.area();
  if (steps.stockOrder) {
    area.ordListClear();
    area.ordListAdd(kStockIndex);
  }
  area.seek(code);
  rt.vars.assign(steps.resultVar, read(rt.db.area().found()));
  rt.db.select(static_cast<int>(rt.varNumber(steps.areaVar)));
  return rt.var(steps.resultVar);
}

std::span<const RoutineDef> lookupRoutines() { return kRoutines; }

}  // namespace pos::lookups
