// A whole runtime on a headless terminal and a virtual clock, over a
// temporary folder: what tests use to run the real routines and programs
// with scripted keys.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/console/console.h"
#include "platform/console/headless_terminal.h"
#include "platform/env/env.h"
#include "platform/runtime/runtime.h"

namespace pos::testing {

// A temporary folder, removed with everything in it at the end.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "pos-test-XXXXXX").string();
    char* p = ::mkdtemp(tmpl.data());
    path_ = p ? std::string(p) : std::string();
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Runs in a temporary folder made current for the rig's lifetime (the
// routines open tables by bare name, like the programs in a shop folder).
struct Rig {
  TempDir dir;
  std::filesystem::path oldCwd = std::filesystem::current_path();
  VirtualClock clock;
  PosixEnv env{clock};
  HeadlessTerminal term{clock};
  Console con{term, clock};
  std::unique_ptr<Runtime> rt;

  Rig() {
    std::filesystem::current_path(dir.path());
    rt = std::make_unique<Runtime>(env, con);
  }
  ~Rig() {
    rt.reset();
    std::filesystem::current_path(oldCwd);
  }
  // The text of one screen row as shown by the model (CP437 bytes).
  std::string row(int r) const { return con.screen().rowText(r); }
};

}  // namespace pos::testing
