// Shops damaged the way a shop meets them after a crash or a bad copy: an
// index that lists a record number outside the table, or lists a record
// twice, or under a key the record no longer has; a table header that does
// not describe its records; an index page that points back. Each job is run
// on each in a child process under an alarm (so a job that hangs fails the
// test instead of hanging it), and the item master's bytes are compared
// with what they were before the run.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "jobs/job_test_util.h"
#include "platform/table/table_check.h"
#include "platform/testing/files.h"
#include "platform/testing/ntx_pages.h"

namespace pos::jobs::testing {

// The shop every case starts from: 200 items whose item codes run in
// another order than their records (record r has code S + (37 r mod 200)),
// so the walk in index order jumps about the file and an index of 6-byte
// keys has two levels. Half the items are in group A002 ("BAJU ANAK"),
// half in a group the group table lacks.
inline constexpr int kDamagedShopItems = 200;

inline void makeBaseShop(Shop& s, Widths w = {}) {
  std::vector<Item> items;
  for (int r = 1; r <= kDamagedShopItems; ++r) {
    char sku[8];
    std::snprintf(sku, sizeof sku, "S%04d", (37 * r) % kDamagedShopItems);
    items.push_back({sku, "ITEM", r % 2 == 0 ? "A002" : "Z999", "OLD",
                     "000000000000" + std::to_string(r % 10)});
  }
  s.items(items, w);
  s.groups({{"A002", "BAJU ANAK"}});
  s.categories({{"9999999999999", "9100"}});
}

struct DamagedShop {
  const char* name;
  // Damages the base shop's files; `item` is the item master's file and
  // `index` its index MASTPOS1.
  std::function<void(const std::string& item, const std::string& index)> damage;
  Widths widths;
  bool sound = false;  // widths only: the job must succeed
  // The table itself is damaged: a check names MASTPOS.DBF, and no
  // rebuild of its index mends it (the shop restores its copy).
  bool tableDamaged = false;
};

namespace damage {

// The entry of index order that the damage hits: in the middle of the walk.
inline constexpr size_t kHit = 120;

inline void recnoOfEntry(const std::string& index, uint32_t recno) {
  pos::testing::NtxPages pages(index);
  pages.put32(pages.entries()[kHit].recnoAt, recno);
}

// The item's code (M_SKU, the first field) of record `r` rewritten in the
// table, its index left as it was.
inline void skuOfRecord(const std::string& item, uint32_t r, const std::string& sku) {
  std::string bytes = pos::testing::readFile(item);
  const size_t headerLen = table::getU16(bytes.data() + 8);
  const size_t recLen = table::getU16(bytes.data() + 10);
  bytes.replace(headerLen + (r - 1) * recLen + 1, sku.size(), sku);
  pos::testing::writeFile(item, bytes);
}

}  // namespace damage

inline DamagedShop damaged(const char* name,
                           std::function<void(const std::string&, const std::string&)> f,
                           bool tableDamaged = false) {
  return {name, std::move(f), Widths{}, false, tableDamaged};
}
inline DamagedShop soundShop(const char* name, Widths w) {
  return {name, [](const std::string&, const std::string&) {}, w, true, false};
}

inline std::vector<DamagedShop> damagedShops() {
  using namespace damage;
  auto hitRecord = [](const std::string& index) {
    return pos::testing::NtxPages(index).entries()[kHit].recno;
  };
  Widths vend1, vend255;
  vend1.vend = 1;
  vend255.vend = 255;
  return {
      damaged("record number 0 in an index entry", [](auto&, auto& ix) { recnoOfEntry(ix, 0); }),
      damaged("record number past the count",
              [](auto&, auto& ix) { recnoOfEntry(ix, kDamagedShopItems + 1); }),
      damaged("record number 0xFFFFFFFF", [](auto&, auto& ix) { recnoOfEntry(ix, 0xFFFFFFFF); }),
      damaged("a record listed twice, another not at all",
              [](auto&, auto& ix) {
                pos::testing::NtxPages pages(ix);
                const auto e = pages.entries();
                pages.put32(e[kHit].recnoAt, e[kHit + 1].recno);
              }),
      damaged("two record numbers swapped",
              [](auto&, auto& ix) {
                pos::testing::NtxPages pages(ix);
                const auto e = pages.entries();
                pages.put32(e[kHit].recnoAt, e[kHit + 1].recno);
                pages.put32(e[kHit + 1].recnoAt, e[kHit].recno);
              }),
      damaged("a key changed in the table to a lower one, not in the index",
              [hitRecord](auto& item, auto& ix) { skuOfRecord(item, hitRecord(ix), "A0000"); }),
      damaged("a key changed in the table to a higher one, not in the index",
              [hitRecord](auto& item, auto& ix) { skuOfRecord(item, hitRecord(ix), "Z9999"); }),
      damaged(
          "header length one byte more than the fields need",
          [](auto& item, auto&) {
            std::string bytes = pos::testing::readFile(item);
            bytes[8] = static_cast<char>(static_cast<uint8_t>(bytes[8]) + 1);
            pos::testing::writeFile(item, bytes);
          },
          true),
      damaged("a count smaller than the records in the file",
              [](auto& item, auto&) {
                std::string bytes = pos::testing::readFile(item);
                table::putU32(bytes.data() + 4, table::getU32(bytes.data() + 4) - 5);
                pos::testing::writeFile(item, bytes);
              }),
      damaged("a count smaller, the file cut to it",
              [](auto& item, auto&) {
                std::string bytes = pos::testing::readFile(item);
                const uint32_t count = table::getU32(bytes.data() + 4) - 5;
                table::putU32(bytes.data() + 4, count);
                const size_t headerLen = table::getU16(bytes.data() + 8);
                const size_t recLen = table::getU16(bytes.data() + 10);
                bytes.resize(headerLen + count * recLen);
                bytes.push_back('\x1A');
                pos::testing::writeFile(item, bytes);
              }),
      damaged("an index page pointing back, found in the middle of the walk",
              [](auto&, auto& ix) {
                pos::testing::NtxPages pages(ix);
                pages.put32(pages.childAt(pages.root(), 1), pages.child(pages.root(), 0));
              }),
      soundShop("M_VEND 1 wide", vend1),
      soundShop("M_VEND 4 wide", Widths{}),
      soundShop("M_VEND 255 wide", vend255),
  };
}

// How a job run in a child process ended.
struct GuardedRun {
  bool hung = false;  // killed by the alarm (or any other signal)
  int exitCode = -1;
  std::string errors;  // the job's error output
  std::string row10;   // where the final text stands
};

// Runs `job` on the shop in a child process that the alarm ends after
// `seconds`; the shop's files are shared with the child, its memory not.
inline GuardedRun runGuarded(Shop& s, void (*job)(Runtime&), std::vector<int> keys,
                             unsigned seconds = 60) {
  GuardedRun out;
  int fds[2];
  if (pipe(fds) != 0) return out;
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    alarm(seconds);
    std::string report;
    try {
      const int rc = s.run(job, std::move(keys));
      report = std::to_string(rc) + "\n" + s.row(10) + "\n" + s.errors;
    } catch (const std::exception& e) {
      report = "-2\n\n" + std::string(e.what());
    }
    for (size_t done = 0; done < report.size();) {
      const ssize_t n = write(fds[1], report.data() + done, report.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    _exit(0);
  }
  close(fds[1]);
  std::string report;
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
    report.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || report.empty()) {
    out.hung = true;
    return out;
  }
  const size_t a = report.find('\n');
  const size_t b = report.find('\n', a + 1);
  out.exitCode = std::stoi(report.substr(0, a));
  out.row10 = report.substr(a + 1, b - a - 1);
  out.errors = report.substr(b + 1);
  return out;
}

// The item master's bytes with what a run may change masked out: the
// header's date of last update and M_VEND of every record the header's
// count covers (`vend` at `vendOffset` within a record of the table as
// written, with `headerLen` and `recLen` as written).
inline std::string outsideVend(std::string bytes, size_t headerLen, size_t recLen,
                               size_t vendOffset, size_t vendWidth) {
  for (size_t i = 1; i <= 3 && i < bytes.size(); ++i) bytes[i] = '?';
  const uint32_t count = table::getU32(bytes.data() + 4);
  for (uint32_t r = 1; r <= count; ++r) {
    const size_t at = headerLen + (r - 1) * recLen + vendOffset;
    for (size_t i = 0; i < vendWidth && at + i < bytes.size(); ++i) bytes[at + i] = '?';
  }
  return bytes;
}

// The table holds `items` records, and M_VEND of each holds `code(r)` cut
// or padded to its width.
inline void expectCodes(Shop& s, const Widths& w, const std::function<std::string(int)>& code,
                        int items) {
  const std::vector<std::string> codes = s.codes();
  ASSERT_EQ(codes.size(), static_cast<size_t>(items));
  for (int r = 1; r <= items; ++r) {
    std::string want = code(r).substr(0, static_cast<size_t>(w.vend));
    want.resize(static_cast<size_t>(w.vend), ' ');
    EXPECT_EQ(codes[static_cast<size_t>(r - 1)], want) << "record " << r;
  }
}

// Runs `job` on every shop of damagedShops(). A damaged shop: the job stops
// with "Corruption detected" (Retry shows it again, Quit ends with exit
// code 1), never hangs, never shows `finalText`, leaves the item master's
// size and every byte outside M_VEND of the records within its count as
// they were. A sound one: exit code 0, `finalText`, and record r's M_VEND
// holding `code(r)` cut or padded to the field's width.
inline void expectDamagedShopsStopCleanly(void (*job)(Runtime&), std::string_view finalText,
                                          const std::function<std::string(int)>& code) {
  for (const DamagedShop& c : damagedShops()) {
    SCOPED_TRACE(c.name);
    Shop s;
    makeBaseShop(s, c.widths);
    const std::string item = s.rig.dir.file("MASTPOS.DBF");
    c.damage(item, s.rig.dir.file("MASTPOS1.NTX"));
    const std::string before = pos::testing::readFile(item);
    const size_t headerLen = 32 + 32 * 6 + 1;
    const size_t vendOffset =
        1 + static_cast<size_t>(c.widths.sku + c.widths.name + c.widths.group);
    const size_t recLen = vendOffset + static_cast<size_t>(c.widths.vend + c.widths.urt) + 12;
    // A key starts the job; at an alert, Retry once, then Quit.
    const GuardedRun run = runGuarded(s, job, {'x', 'r', 'q'});
    if (run.hung) {
      ADD_FAILURE() << "the job did not end";
      continue;
    }
    const std::string after = pos::testing::readFile(item);
    EXPECT_EQ(after.size(), before.size());
    if (!c.sound) {
      EXPECT_EQ(run.exitCode, 1) << run.errors;
      EXPECT_NE(run.errors.find("Corruption detected"), std::string::npos) << run.errors;
      EXPECT_EQ(run.row10.find(finalText), std::string::npos);
      EXPECT_EQ(
          outsideVend(after, headerLen, recLen, vendOffset, static_cast<size_t>(c.widths.vend)),
          outsideVend(before, headerLen, recLen, vendOffset, static_cast<size_t>(c.widths.vend)));
      continue;
    }
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.row10.substr(10, finalText.size()), finalText);
    EXPECT_EQ(
        outsideVend(after, headerLen, recLen, vendOffset, static_cast<size_t>(c.widths.vend)),
        outsideVend(before, headerLen, recLen, vendOffset, static_cast<size_t>(c.widths.vend)));
    expectCodes(s, c.widths, code, kDamagedShopItems);
  }
}

// The technician's way out, on every damaged shop: the check names the
// damage (the index, or the table when the table itself is damaged); after
// a rebuild of MASTPOS1 the check finds the index sound and the job runs
// to its end, giving every item within the table's count its code. A
// damaged table is not mended by a rebuild: its check still names it.
inline void expectCheckAndReindexMend(void (*job)(Runtime&), std::string_view finalText,
                                      const std::function<std::string(int)>& code) {
  for (const DamagedShop& c : damagedShops()) {
    if (c.sound) continue;
    SCOPED_TRACE(c.name);
    Shop s;
    makeBaseShop(s, c.widths);
    c.damage(s.rig.dir.file("MASTPOS.DBF"), s.rig.dir.file("MASTPOS1.NTX"));
    const auto damageIn = [&](std::string_view file) {
      bool found = false;
      for (const table::Finding& f : table::checkTable(s.rig.env, "MASTPOS", {"MASTPOS1"}))
        found = found || (f.kind == table::Finding::Kind::Damage && upper(f.file).ends_with(file));
      return found;
    };
    EXPECT_TRUE(damageIn(c.tableDamaged ? "MASTPOS.DBF" : "MASTPOS1.NTX"));
    if (c.tableDamaged) {
      EXPECT_NE(table::reindex(s.rig.env, "MASTPOS", "MASTPOS1").outcome,
                table::ReindexResult::Outcome::Rebuilt);
      EXPECT_TRUE(damageIn("MASTPOS.DBF"));
      continue;
    }
    EXPECT_EQ(table::reindex(s.rig.env, "MASTPOS", "MASTPOS1").outcome,
              table::ReindexResult::Outcome::Rebuilt);
    EXPECT_FALSE(damageIn(".DBF") || damageIn(".NTX"));
    const GuardedRun run = runGuarded(s, job, {'x', 13});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.row10.substr(10, finalText.size()), finalText);
    // Items past a count made smaller are no longer in the table.
    expectCodes(s, c.widths, code, static_cast<int>(s.codes().size()));
  }
}

}  // namespace pos::jobs::testing
