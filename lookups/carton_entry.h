// CARIPCS(): the carton entry window, for goods received or sent by the
// carton. The caller hands in the price of one piece in HRGKRT; the user
// enters the pieces a carton holds, the carton price and the cartons and
// loose pieces received or sent; the caller gets the total in pieces and
// the price of one piece back.
//
// Window rows 14 to 18, columns 26 to 63, a window of the stack in the
// library's standard frame, in the colour in force; the cursor shape is set
// to 3 at the start and stays so. Two reads of the form entry, each over
// every field that GETLIST holds then (fields a caller left there are read
// too), GETLIST emptied after each:
//   1. "1 karton     =" KRTPCS "9999 pcs" (pieces per carton; Esc only ends
//      this read);
//   2. HRGKRT becomes the carton price (the piece price times KRTPCS), then
//      "Harga/krt    =" HRGKRT "999,999,999,999" and "Terima/kirim ="
//      KRTTRM "9999 krt" and PCSTRM "9999 pcs" (cartons and loose pieces).
//      Esc here closes the window and returns no value: HRGKRT holds the
//      carton price of that pass, PCS, COS and SEL stay as they were, no key
//      is put into the type-ahead buffer.
// Then OK("Benar?") over the window. No: back to read 1 with the values
// entered so far; the carton price is first turned back into the price of
// one piece (divided by the pieces per carton), so that read 2 shows the
// price of one carton of the count now entered; when the count was 0 the
// carton price shown or typed stays as it is. Yes: PCS := KRTTRM * KRTPCS +
// PCSTRM, COS and SEL := HRGKRT / KRTPCS (0 when KRTPCS is 0: the zero
// divisor is answered with 0), the window closes, the type-ahead buffer
// holds one Enter, and the result is 0.
//
// Variables: HRGKRT, PCS, COS and SEL are the caller's (a name the caller
// lacks lives only for the call; HRGKRT and GETLIST must exist, else
// "Variable does not exist"); KRTPCS, KRTTRM and PCSTRM, set to 0 at the
// start, are the caller's when it has them. Names are read and written as
// names are (the field of the current work area first), and the arithmetic
// is the expression evaluator's.
#pragma once

#include "platform/core/value.h"
#include "platform/runtime/routine.h"
#include "platform/runtime/runtime.h"

namespace pos::lookups {

namespace body {
Value caripcs(Runtime& rt);
}  // namespace body

inline constexpr Routine<body::caripcs> CARIPCS{"CARIPCS"};

}  // namespace pos::lookups
