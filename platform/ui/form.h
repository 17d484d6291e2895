// Form entry: entry fields on names, collected in the variable GETLIST,
// and the read that edits them.
//
// Contract:
//  - A field edits a name as names are read: the field of that name in the
//    current work area when its table has one, else the variable
//    (Runtime::read); its new value is written back the same way
//    (Runtime::assign), when the user leaves the field after changing it.
//  - GETLIST is the entry list: an array holding, per field in the order
//    added, the array {row, column, name, picture}. It must exist before a
//    field is added ("Variable does not exist" otherwise).
//  - Colours: a field shows in the enhanced colour of the colour string in
//    force while it is edited and in its standard colour otherwise.
//  - readFields() reads every field that GETLIST holds when it starts, from
//    the first; a field whose value has no edit position (nil, an empty
//    text) is passed over, and with no field to edit it reads no key.
//    Editing keys are those of platform/ui/field_edit.h, Insert toggling
//    insert mode (overwrite at the start of each read). Enter and Down go to
//    the next field, Up to the previous one; Enter after the last field ends
//    the read, Down on the last and Up on the first stay. PgUp, PgDn and
//    Ctrl+W end the read at once, writing the field being edited; Esc ends
//    it without writing that field (it shows its value again). A changed
//    field that holds an impossible date is not left: a short tone sounds
//    and the cursor stays. A key with a hot-key binding runs it, handed the
//    name being read, and the read goes on; the console keeps the last key
//    (Esc, say, for a caller that asks how the read ended). The read does
//    not empty GETLIST.
#pragma once

#include <string_view>

#include "platform/runtime/runtime.h"

namespace pos::ui {

// Adds a field at (row, col) on `name` with `picture` ("" for none) at the
// end of GETLIST and shows its value through the picture at once.
void addField(Runtime& rt, int row, int col, std::string_view name, std::string_view picture = {});
// Reads the fields of GETLIST (the contract above).
void readFields(Runtime& rt);
// Empties GETLIST.
void clearFields(Runtime& rt);

// The tone that refuses an impossible date.
inline constexpr double kRefuseHz = 880;
inline constexpr double kRefuseTicks = 2;

}  // namespace pos::ui
