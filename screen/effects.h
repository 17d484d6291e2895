// Screen effects: wipes that open and close the screen, a text that opens
// from the middle of a row outward, and a short pause with the cursor
// hidden.
//
// Every effect is laid out for the fixed 25x80 screen (rows 0 to 24,
// columns 0 to 79; the middle lies between columns 40 and 41) and paces
// its steps with busy counts, which Console::pace turns into the same time
// on every machine. None reads a key: a key pressed meanwhile stays in the
// type-ahead buffer. Their working variables are dynamic: a caller's
// variable of the same name is changed, any other lives until the routine
// returns (the names are listed with each routine).
//
// BKLYR and TTPLYR take no arguments (any given are ignored); POROS and
// POROS1 take the text and the row, both required (a wrong one is the
// argument error, Quit only). All of them return no value.
#pragma once

#include <string>

#include "platform/runtime/routine.h"
#include "platform/runtime/runtime.h"

namespace pos::screen {

namespace body {
// BKLYR: a black-on-cyan band grows from columns 39 and 40 outward, one
// column on each side per step, 40 steps paced by counts of 25, until the
// whole screen is cyan. Leaves "n/3,n/w" in force and the cursor at (0, 0).
// Variables A, C (rows 0 and 24), B (the band's left column + 1), D (its
// right column), HIT (the count).
void bklyr(Runtime& rt);
// TTPLYR: white-on-black bands grow from the left and right edges inward,
// 40 steps paced by counts of 2,500, until the whole screen is black.
// Leaves "w/n" in force and the cursor at (0, 40). Variables A, C, E, G
// (rows), B, D (left band), F, H (right band), I (step), HIT (the count).
void ttplyr(Runtime& rt);
// POROS(text, row): the text opens from the middle of the row outward in
// yellow on black over a blanked stretch; paced by counts of 149.
// POROS1(text, row): the same in the colour in force, slower (counts of
// 3,999), blanking nothing first. Both leave the cursor after the last
// text they wrote. Step i writes the last i characters of the left half
// and the first i of the right half from column 41 - i, so the text grows
// centred on the middle. A text of odd length has the extra character in
// its left half; its last step writes the whole text from column
// 40 - L / 2, so nothing of it is lost. An empty text: POROS only sets its
// colour, POROS1 does nothing.
// Privates TEKS1 (the text) and X (the row); variables TEKS, LENVAR,
// LENVAR1 (the step count), VAR1, VAR2 (the halves), Y (the step's start
// column), I (step), TUNGGU (the count), and for POROS TENGAH (the column
// before the blanked stretch).
void poros(Runtime& rt, const std::string& text, double row);
void poros1(Runtime& rt, const std::string& text, double row);
// TURUN: hides the cursor for a count of 100, then shows it as a full-cell
// block (shape 3) whatever its shape was before; the position stays. Its
// count X is private, so a caller's X is untouched.
void turun(Runtime& rt);
}  // namespace body

}  // namespace pos::screen
