// Four short tunes played through the console's tone operation: PBBA,
// SLRM, AP and SOWE. Each plays its fixed list of tones one after the
// other (a rest is a tone of 0 Hz, silence for its duration) and returns
// when the last one has ended. They draw nothing, read no keys (a key
// pressed meanwhile stays for the next read), ignore any arguments and
// return no value.
#pragma once

#include "platform/runtime/routine.h"
#include "platform/runtime/runtime.h"

namespace pos::screen {

namespace body {
// 66 tones, 392 ticks (about 21 s).
void pbba(Runtime& rt);
// 42 tones, the 17th a rest of 4 ticks; 248 ticks (about 14 s).
void slrm(Runtime& rt);
// 103 tones, 524 ticks (about 29 s).
void ap(Runtime& rt);
// 27 tones, 256 ticks (about 14 s).
void sowe(Runtime& rt);
}  // namespace body

}  // namespace pos::screen
