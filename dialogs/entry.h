// Entry helpers.
//
//  - RKEY() and LKEY() empty the type-ahead buffer and fill it with Esc,
//    Right and Enter (RKEY) or Esc, Left and Enter (LKEY), so that whatever
//    reads keys next behaves as if the user had typed them. No value.
//  - ACCEPTAT(row, col, prompt) writes the prompt at (row, col) in the
//    colour in force and takes up to 10 characters from the keyboard
//    without showing them: each printable key (32 to 126) shows as "*";
//    Backspace and Left take the last one back (blanking its "*"); Enter
//    and Esc end the entry and both return the text typed (the caller tells
//    them apart by the last key). Other keys, and printable keys once 10
//    are typed, are ignored without a sound. Keys are read plainly: no hot
//    key runs. The cursor stays where the entry ended.
//  - DELETEFILE(name) deletes the file (a relative name counts from the
//    current folder) and reports nothing, whether it was deleted or not.
#pragma once

#include <string>
#include <string_view>

#include "platform/runtime/runtime.h"

namespace pos::dialogs::body {

void rkey(Runtime& rt);
void lkey(Runtime& rt);
std::string acceptat(Runtime& rt, double row, double col, std::string_view prompt);
void deletefile(Runtime& rt, const std::string& name);

}  // namespace pos::dialogs::body
