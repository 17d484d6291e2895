// The technician's checks and repair of a shop's table files after a crash
// (a till killed between writing a record and its index leaves the index
// stale; a copy gone wrong cuts a table short).
//
// checkTable() reads a table and its indexes and names what is wrong:
//  - the table: its header against its file (parseHeader(), the check every
//    open of the engine makes) and the first byte of every record (' ' or
//    '*'). A file longer than its record count is sound: an append killed
//    before it wrote the count leaves one;
//  - each index: its pages (ntx::checkTree: the tree, key order, the free
//    pages), then its entries against the table: every record number in
//    1..count, every entry's key equal to its record's key (the key
//    expression stored in the index, evaluated on the record's fields by
//    the engine, WorkArea::keyInOrder), and every record listed exactly
//    once (in a unique index: every record whose key is not listed with a
//    lower record). An index with a condition lists only some records: its
//    pages alone are checked;
//  - beside each index: temporary files of the pattern NAME.~XXXXXXXX (8
//    hexadecimal digits) that an index build killed before its rename left
//    behind. A build at work holds a lock on byte 0 of its file; a file
//    whose byte 0 can be locked has no builder any more.
// Everything is only read: every file is opened for reading and shared, as
// a till opens it, so a check can run while the tills work; it may then
// meet a record whose index is being changed at that moment, and only a
// check with the tills stopped is a firm answer.
//
// reindex() rebuilds one index from the key expression in its own header,
// through the engine's index build (WorkArea::createIndex, as CREA_NTX
// builds), with the table open exclusively, and touches nothing of the
// table.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/env/env.h"

namespace pos::table {

// One thing a check found in one file.
struct Finding {
  enum class Kind {
    Damage,      // the file is damaged (or left behind): it needs repair
    Missing,     // the file is not there
    NotChecked,  // the file could not be read or is held by another station
    Note,        // worth knowing, no damage
  };
  Kind kind = Kind::Damage;
  std::string file;  // the file's path as resolved in its folder
  std::string text;
};

// At most this many lines of each kind of fault of one file; a count of
// all of them follows when there are more.
inline constexpr int kLinesPerFault = 3;

// Checks the table `table` (".dbf" added to a name without extension) and
// each of `indexes` (".ntx" likewise) against it; names match without
// regard to case. Returns what was found, nothing when all is sound.
std::vector<Finding> checkTable(Env& env, const std::string& table,
                                const std::vector<std::string>& indexes);

struct ReindexResult {
  enum class Outcome {
    Rebuilt,
    Refused,  // nothing changed: the table is in use or marked, the index
              // header unreadable, or the index of a kind this build does
              // not make
    Failed,   // a file cannot be opened or written
  };
  Outcome outcome = Outcome::Failed;
  std::string message;  // one line, for the technician
};

// Rebuilds the index `index` of the table `table` (names as checkTable()
// takes them) from the key expression in the index's header: opens the
// table exclusively (refused while another station has it open) and builds
// the index through WorkArea::createIndex, a new file written beside the
// old one and renamed over it. The table's bytes stay as they are, its
// marker and date included; a table marked locked by a program of the
// suite (first byte 0x1A or 0x04) is refused. Only plain indexes are
// rebuilt: one with a condition or a unique one is refused.
ReindexResult reindex(Env& env, const std::string& table, const std::string& index);

// Why an open failed, as the technician reads it: "not found", "no
// permission", or the system's text for other codes.
std::string openFailure(int osCode);

// The files as a reader that changes nothing sees them: every open is made
// for reading only (an open for writing is refused with EROFS, as on a
// read-only file system, and the index code then opens for reading), and
// the first byte of a file marked locked by a program of the suite (0x1A
// or 0x04) reads as the released 0x03, so that the engine opens such a
// table as the jobs read it once they have released it. Removing, renaming
// and making folders are refused with EROFS as well: no byte of any file
// changes.
class ReadOnlyEnv : public EnvWrapper {
 public:
  using EnvWrapper::EnvWrapper;
  int open(const std::string& path, OpenMode mode, std::unique_ptr<File>& out) override;
  int remove(const std::string& path) override;
  int rename(const std::string& from, const std::string& to) override;
  int makeDir(const std::string& path) override;
};

}  // namespace pos::table
