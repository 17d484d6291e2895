// The group-code category job of the program sarnid2: one pass over the
// item master that writes "9019" for the items of the 80 listed group codes
// and "9020" for every other item.
#pragma once

#include <string_view>

#include "platform/runtime/runtime.h"

namespace pos::sarnid2 {

inline constexpr std::string_view kFinalText =
    "Ganti ketegori dengan milk shop atau baby shop selesai..!, enter";

// The program's main routine.
void groupJob(Runtime& rt);

// The pass alone (work area 1 holds MASTPOS in the order MASTPOS1).
void groupPass(Runtime& rt);

}  // namespace pos::sarnid2
