// SYSDATE(), the change-date dialog: the user edits the host's working date
// DATE, the dialog makes sure that a folder named after the date's year
// holds a copy of pers.dbf, refuses for one shop a date inside the period
// already backed up, and asks for confirmation.
//
// In this order:
//  - A window on rows 11 to 13, columns 30 to 60, framed in "gr+/n"; in
//    "w/n" the prompt "Change Date...:" at row 12, column 32 and an entry
//    field for DATE at column 48, in the date format in force. DATE is read
//    and edited as names are read (the field of the current work area when
//    its table has one, else the variable) through the entry list GETLIST,
//    which is left empty. Enter, Esc (DATE stays as it was) and the other
//    keys that end an entry all go on.
//  - The year folder is characters 7 to 10 of DATE as date text, kept in
//    SAVEDATA ("26" under "mm/dd/yy", "2026" under "dd/mm/yyyy"). Unless
//    it already holds pers.dbf (whatever its age), the folder is made
//    directly (an existing one is fine) and pers.dbf of the current folder
//    is copied into it. Blank characters (the empty date) name no year:
//    nothing is made, without a word. Characters that do not make one
//    plain name in the current folder ("..", a name with "/" or "\", as a
//    format such as "yyyy/mm/dd" gives) make nothing either: they are the
//    Create error of that name, and Retry shows it again. A pers.dbf that
//    another program holds exclusively is not copied, without a word. A
//    folder that cannot be made is the Create error of the folder, with
//    its own system error; a pers.dbf that cannot be opened is its Open
//    error, a copy that cannot be written the Create error of the copy.
//    Each is the standard alert with Retry, which tries again, and
//    Default, which goes on without the copy.
//  - The colour in force at the call is set again.
//  - When NM_PERS3 begins with "DEMA PUSO", BACKUP1 and BACKUP2 are not
//    both empty and BACKUP1 <= DATE <= BACKUP2 (the empty date earlier than
//    every other), the message "Data sudah di backup.!" shows (MESS), the
//    window closes and the result is false.
//  - Otherwise OK(" Valid?", 14, 36) asks. No closes the window and gives
//    false. Yes closes it, writes the date at row 1, column 67 in "w+/r",
//    leaves "gr+/n" in force and gives true.
// DATE keeps the edited value on every way out.
#pragma once

#include "platform/runtime/runtime.h"

namespace pos::dialogs {

namespace body {
bool sysdate(Runtime& rt);
}  // namespace body

}  // namespace pos::dialogs
