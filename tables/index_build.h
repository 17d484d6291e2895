// Building an index file for a table, for a host program of the suite.
//
// CREA_NTX(table, key, index) opens the table (its name without extension)
// exclusively in the current work area with NET_USE (five attempts a
// second apart), shows a one-line window while it builds the index file on
// the key expression (every record, deleted ones included; not unique; a
// file of that name is replaced whole), closes the work area, marks the
// table locked (KUNCI: 0x1A over a marker value) and reports the end in the
// message box. A missing table file or a table in use is reported in the
// message box instead, and then nothing is built. Returns "" on every path;
// the current work area is left empty except when the table file is
// missing.
//
// Call the routine through its handle (upper case, as it is named); the
// handle opens the routine's frame (platform/runtime/routine.h).
#pragma once

#include <string>

#include "platform/runtime/routine.h"
#include "platform/runtime/runtime.h"

namespace pos::tables {

namespace body {
std::string creaNtx(Runtime& rt, const std::string& table, const std::string& key,
                    const std::string& index);
}  // namespace body

inline constexpr Routine<body::creaNtx> CREA_NTX{"CREA_NTX"};

}  // namespace pos::tables
