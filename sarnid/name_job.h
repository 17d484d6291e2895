// The name-rule category job of the program sarnid: rebuilds the category
// table's barcode index B, then two passes over the item master. Pass 1
// writes "9999" and, for items whose group name begins with a listed
// prefix, "9006"; pass 2 copies the category table's code for an item whose
// barcode it finds and then applies the 182 rules in order, every matching
// rule writing its code. Each test reads the item's fields as they stand:
// a record lock reads the record again, and a name or barcode that another
// station changed meanwhile is what the later tests see.
#pragma once

#include <string_view>

#include "platform/runtime/runtime.h"

namespace pos::sarnid {

inline constexpr std::string_view kFinalText = "Ganti kategori selesai..!, enter";
inline constexpr std::string_view kCategoryInUse = "Master file in used, please retry later...";

// The program's main routine.
void nameJob(Runtime& rt);

// The passes alone: work area 1 holds MASTPOS (order MASTPOS1), 2 holds
// SARNID (order B), 3 holds GROUP (order GROUP).
void groupNamePass(Runtime& rt);
void rulePass(Runtime& rt);

}  // namespace pos::sarnid
