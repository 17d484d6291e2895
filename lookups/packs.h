// Quantities in pieces written as cartons, boxes and pieces.
//
// A carton holds KEM_1 boxes and a box KEM_2 pieces. A quantity P splits,
// in this order, into cartons C = INT(P / (KEM_1 * KEM_2)), boxes
// B = INT((P - C * KEM_1 * KEM_2) / KEM_2) and loose pieces
// R = P - C * KEM_1 * KEM_2 - B * KEM_2, the whole part cut toward zero. A
// division by zero is the error "Zero divisor", which the default handler
// answers with 0: a pack size of 0 leaves the cartons 0, and a box size of
// 0 the boxes as well, so the pieces keep the rest.
//
// Each routine writes the parts through its own number pictures (digit
// positions "9", "*" in each of them when the number does not fit, "/"
// copied):
//   K2P(P, KEM_1, KEM_2)  C "9999/", B "999/", R "999", each stripped of
//                         blanks, joined:                        "2/0/10"
//   CBP(P, KEM_1, KEM_2)  C "99999", B "999", R "9999", blank between
//                         (14 characters):               "    2   0   10"
//   CP(P, KEM_1, KEM_2)   C "99999/", then everything beyond the cartons
//                         (P - C * KEM_1 * KEM_2) "99999", blank between
//                         (12 characters):                 "    2/    10"
//   CLP(P, KEM_1, KEM_2)  C "9999", B "999", R "999", blank between (12
//                         characters); with 12 pieces a box (a dozen) the
//                         cartons show in the middle field and 0 in the
//                         first:                              "   0   2  10"
//   SEEKCBP(code, P)      CBP's layout with KEM_1 and KEM_2 from M_BOX and
//                         M_PCS of the item found in the item master (alias
//                         "Mastpos"), 1 and 1 when the code is absent; the
//                         master is sought as the code lookups seek.
//
// Variables: the arguments of K2P, CBP, CP and CLP are PIECES, KEM_1 and
// KEM_2, private to the call. The parts go into _K, _B and _P (CP leaves _B
// alone), K2P's texts of them into _KK, _BB and _PP, and SEEKCBP's pack
// sizes into KEM_1 and KEM_2: these are not private, so a caller's variable
// of such a name is changed, and one that no caller has lives only for the
// call. SEEKCBP keeps its result and the saved work area in NAMAS and
// CURR_AREA, private to the call. Every argument is required: a missing or
// wrong one is an "Argument error".
#pragma once

#include <span>
#include <string>

#include "platform/core/value.h"
#include "platform/runtime/routine.h"
#include "platform/runtime/runtime.h"

namespace pos::lookups {

// K2P, CBP, CP and CLP, one routine for each row of the layout table.
std::span<const RoutineDef> conversionRoutines();

namespace body {
std::string seekCbp(Runtime& rt, const std::string& code, Number pieces);
}  // namespace body

}  // namespace pos::lookups
