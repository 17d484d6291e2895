// The price list that a host program binds to F6: DAFHRG, a full-screen
// browse of the items in use (M_PAKAI beginning with "1") with their name
// and size, normal selling price, shop stock and item code, and F121CEK,
// its key handler, which the browser calls by name.
//
// DAFHRG (the three values a hot-key binding passes are not used):
//  - Clears the F6 binding, keeps the colour in force in OLD and sets
//    "w/n"; opens the outer window (rows 2-23, columns 1-78, the standard
//    frame) with DAFTAR HARGA in block letters of byte 0xB2 on rows 3-6.
//  - Opens the stock table indistk in work area 8 (orders indistk,
//    indistk1, indistk2) and the item master MASTPOS in work area 1 (orders
//    MASTPOS1, MASTPOS2, MASTPOS4), both through NET_USE with five tries in
//    the opening mode in force. The item master lies in the current folder,
//    or, when MASTER begins with "TOKO" (case counts), in the folder DIREK
//    names: the table and index names are joined to it as one component
//    each (an empty DIREK is the current folder).
//  - Browses (platform/ui/browser.h) rows 8-20, columns 3-76 inside a
//    framed box (rows 7-21, columns 2-77) in MASTPOS2's order under the
//    filter M_PAKAI = "1"; the columns are held in the private arrays
//    FILA, HEDA and PIKA: name and size, "HARGA;NORMAL" with "9,999,999",
//    "STOK;TOKO" with "9,999" from SEEKSTKT by name, "KODE" with "@!". Each
//    browse starts on the item its barcode key BARCO finds (the shrinking
//    seek of platform/table/prefix_seek.h; 13 blanks: the first item, at
//    the start). After each browse SKU (the caller's, else the price list's
//    own) holds the current item's M_SKU and BARCO the first 13 characters
//    of its M_URT; the filter is cleared. Enter ends a browse and starts
//    the next one positioned on that item; Esc ends the price list: every
//    table of every work area closed, the colour of OLD set, the outer
//    window closed, F6 bound to DAFHRG again; returns 0.
//  - indistk still in use after five tries: every table is closed and the
//    files mastpos.DBF, Customer.DBF, INVOICE's table (.DBF), salesman.DBF
//    and nomor.dbf of the current folder are marked locked (KUNCI); an
//    INVOICE whose table name is no plain name of this folder (a folder
//    separator in it, say) marks nothing for it. The item master still in
//    use after five tries: every table is closed, nomor.dbf is marked
//    locked and MESS shows "Master file in used, please retry later...".
//    On both ways the outer window stays open, "w/n" stays in force, F6
//    stays unbound and no value is returned.
//
// F121CEK(mode, column): writes "F1=KODE/NAMA" at row 23, column 10 and
// sets the colour of OLD; modes 0 to 3 give 1; for a key (mode 4) Esc gives
// 0, Enter sets "w/n" and gives 0, F1 runs the search and gives 2, any
// other key gives 1.
//
// The search: a one-row window (row 22, columns 4-63) with "KODE/NAMA :"
// and a 14-character entry on SKU with "@!". The entry has an entry list
// and a SKU of its own (GETLIST and SKU private to the handler), so a
// host's form entry that F6 interrupted keeps its fields and the caller's
// SKU is left alone. The text typed, trailing blanks dropped, is sought in
// orders 1 (item code), 3 and 2 of the item master in turn, from the
// record the browse stood on (CURRS); the first order that finds an item
// under the filter stays current with that item. When none does, the
// browse stays on its record in order 2 and MESS shows " Tidak ketemu ".
//
// Call the routines through their handles (upper case, as the routines are
// named); the handles open the routine's frame (platform/runtime/routine.h).
#pragma once

#include "platform/core/value.h"
#include "platform/runtime/routine.h"
#include "platform/runtime/runtime.h"

namespace pos::reports {

namespace body {
Value dafhrg(Runtime& rt);
int f121cek(Runtime& rt, double mode, double column);
}  // namespace body

inline constexpr Routine<body::dafhrg> DAFHRG{"DAFHRG"};
inline constexpr Routine<body::f121cek> F121CEK{"F121CEK"};

}  // namespace pos::reports
