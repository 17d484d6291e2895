// RemoteEnv: a test double for a shop folder on a network file system, as
// one client station sees it. It wraps any Env (the files are real ones)
// and differs from it in two ways:
// - every file it opens reports fileSystemType() `type` (NFS unless given),
//   so File's mapping policy refuses to map it and callers read and write
//   with calls;
// - a mapping asked for all the same (only if the policy let it through)
//   is a copy of the file's bytes taken at that call, never brought up to
//   date, and bytes stored into it reach no file: what a client's mapping
//   may show once another machine has changed the file.
// A station that used a mapping on such a file would miss the changes of
// the other stations and lose its own writes, and a test that has another
// station change the file catches it.
//
// Every other Env and File call is passed on unchanged. Not for use by
// several threads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/env/env.h"

namespace pos {

class RemoteFile : public FileWrapper {
 public:
  RemoteFile(std::unique_ptr<File> f, uint64_t type) : FileWrapper(std::move(f)), type_(type) {}

  uint64_t fileSystemType() override { return type_; }

 protected:
  const uint8_t* doMapPrefix(size_t len) override { return snapshot(prefix_, len); }
  uint8_t* doMapShared(uint64_t len, bool) override { return snapshot(shared_, len); }

 private:
  uint8_t* snapshot(std::vector<uint8_t>& copy, uint64_t len) {
    copy.assign(len, 0);
    size_t got = 0;
    if (inner().readAt(0, copy.data(), copy.size(), got) != 0 || got != len) return nullptr;
    return copy.data();
  }

  uint64_t type_;
  std::vector<uint8_t> prefix_, shared_;
};

class RemoteEnv : public EnvWrapper {
 public:
  explicit RemoteEnv(Env& inner, uint64_t type = fs_type::kNfs) : EnvWrapper(inner), type_(type) {}

  int open(const std::string& path, OpenMode mode, std::unique_ptr<File>& out) override {
    std::unique_ptr<File> f;
    int rc = inner().open(path, mode, f);
    if (rc == 0) out = std::make_unique<RemoteFile>(std::move(f), type_);
    return rc;
  }

 private:
  uint64_t type_;
};

}  // namespace pos
