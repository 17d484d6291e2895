// Small shops for the jobs' tests: tables written byte for byte with the
// fixture writer, indexes built with the index library, the job run on a
// headless console with scripted keys, and the codes read back afterwards
// through a separate engine (as another station would see them).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jobs/job_frame.h"
#include "library/library.h"
#include "platform/ntx/ntx.h"
#include "platform/runtime/program.h"
#include "platform/testing/dbf_writer.h"
#include "platform/testing/rig.h"

namespace pos::jobs::testing {

struct Item {
  std::string sku, name, group, vend, urt;
  bool deleted = false;
};

struct Widths {
  int sku = 6, name = 20, group = 4, vend = 4, urt = 13;
};

struct Shop {
  pos::testing::Rig rig;

  void items(const std::vector<Item>& list, Widths w = {}) {
    pos::testing::DbfWriter t;
    std::string err;
    ASSERT_TRUE(t.open(rig.dir.file("MASTPOS.DBF"),
                      {{"M_SKU", 'C', w.sku},
                       {"M_NAMA", 'C', w.name},
                       {"M_GROUP", 'C', w.group},
                       {"M_VEND", 'C', w.vend},
                       {"M_URT", 'C', w.urt},
                       {"M_SELL", 'N', 12, 2}},
                      {2026, 12, 1}, err))
        << err;
    ntx::KeyBatch keys;
    keys.keySize = static_cast<uint16_t>(w.sku);
    uint32_t r = 0;
    for (const auto& i : list) {
      t.begin(i.deleted);
      t.text(0, i.sku);
      t.text(1, i.name);
      t.text(2, i.group);
      t.text(3, i.vend);
      t.text(4, i.urt);
      t.number(5, 1500);
      t.end();
      keys.add(i.sku, ++r);
    }
    ASSERT_TRUE(t.close(err)) << err;
    ASSERT_TRUE(ntx::NtxIndex::build(rig.env, rig.dir.file("MASTPOS1.NTX"), "M_SKU", 0, false,
                                     std::move(keys))
                    .ok());
  }

  void groups(const std::vector<std::pair<std::string, std::string>>& list) {
    pos::testing::DbfWriter t;
    std::string err;
    ASSERT_TRUE(t.open(rig.dir.file("GROUP.DBF"), {{"G_KODE", 'C', 4}, {"G_NAMA", 'C', 20}},
                      {2026, 12, 1}, err))
        << err;
    ntx::KeyBatch keys;
    keys.keySize = 4;
    uint32_t r = 0;
    for (const auto& [code, name] : list) {
      t.begin();
      t.text(0, code);
      t.text(1, name);
      t.end();
      keys.add(code, ++r);
    }
    ASSERT_TRUE(t.close(err)) << err;
    ASSERT_TRUE(ntx::NtxIndex::build(rig.env, rig.dir.file("GROUP.NTX"), "G_KODE", 0, false,
                                     std::move(keys))
                    .ok());
  }

  void categories(const std::vector<std::pair<std::string, std::string>>& list, int barcodeWidth = 13,
                  int kodeWidth = 4) {
    pos::testing::DbfWriter t;
    std::string err;
    ASSERT_TRUE(t.open(rig.dir.file("SARNID.DBF"),
                      {{"BARCODE", 'C', barcodeWidth}, {"KODE", 'C', kodeWidth}}, {2026, 12, 1}, err))
        << err;
    for (const auto& [barcode, kode] : list) {
      t.begin();
      t.text(0, barcode);
      t.text(1, kode);
      t.end();
    }
    ASSERT_TRUE(t.close(err)) << err;
  }

  // Runs the job; `keys` answer its waits. Returns the exit code.
  int run(void (*job)(Runtime&), std::vector<int> keys = {'x', 13}) {
    for (int k : keys) rig.term.pushKey(k);
    rig.rt.reset();  // the program's own runtime is made by runMain
    return runMain(rig.env, rig.con, registerLibrary, job, &errors);
  }

  // M_VEND of every record, in record order.
  std::vector<std::string> codes() {
    ThrowingErrorHandler h;
    table::TableEngine db(rig.env, h);
    db.setExclusiveDefault(false);
    EXPECT_TRUE(db.use("MASTPOS"));
    std::vector<std::string> out;
    auto& a = db.area();
    int f = a.fieldIndex("M_VEND");
    for (uint32_t r = 1; r <= a.lastRec(); ++r) {
      a.goTo(r);
      out.emplace_back(a.raw(f));
    }
    return out;
  }

  std::string row(int r) { return rig.row(r); }
  std::string errors;
};

}  // namespace pos::jobs::testing
