// Byte-level files, as routines reach them: open, read, seek, write and
// close by handle, plus exists, copy, delete and making a folder. Names are
// found without regard to case, in every part of the path, anew at each
// call (Env::resolve): a caller that tries again finds a file that came
// back in another case.
//
// Sharing: every open takes the same share-mode lock as the table engine
// (byte 2,147,483,647): shared for a DenyNone open, exclusive for an
// Exclusive one. So a DenyNone open succeeds while other stations have the
// file open shared and fails (EACCES) while one holds it exclusively.
// A read-only open always takes the shared form: the system grants exclusive
// byte locks only to files open for writing.
//
// Errors: each call sets lastError() to 0 on success or an errno value.
// Handles are small numbers >= 0; -1 means failure. A routine that leaves
// the failure to the default error handler reports it as the standard Open
// or Create error below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/error.h"
#include "platform/env/env.h"

namespace pos::files {

// The standard errors of a file that cannot be opened ("Open error",
// BASE/2012) or created ("Create error", BASE/2013): Retry and Default
// allowed; `name` as the user sees it, `os` the system's error code (0 when
// no system call failed).
Error openError(const std::string& name, int os);
Error createError(const std::string& name, int os);

enum class Access { Read, Write, ReadWrite };
enum class Share { DenyNone, Exclusive };
enum class Whence { Begin, Current, End };

class ByteFiles {
 public:
  explicit ByteFiles(Env& env);
  ~ByteFiles();  // closes every handle still open
  ByteFiles(const ByteFiles&) = delete;
  ByteFiles& operator=(const ByteFiles&) = delete;

  // Opens an existing file.
  int open(const std::string& name, Access access, Share share);
  // Creates a file, or empties an existing one (refused with EACCES while
  // another station has it open), for reading and writing.
  int create(const std::string& name, Share share = Share::DenyNone);
  // Count of bytes read or written, -1 on error. A short read means the end.
  long read(int h, void* buf, size_t n);
  long write(int h, const void* buf, size_t n);
  // The new position, -1 on error (bad handle, negative position).
  int64_t seek(int h, int64_t off, Whence whence = Whence::Begin);
  bool close(int h);

  // True when `name` is an existing file (a folder is no file).
  bool exists(const std::string& name);
  // Copies `from` to `to`. The source is opened shared, so a file that
  // another station holds exclusively is not copied (EACCES), nor is `to`
  // replaced while another station has it open (EACCES); an existing `to`
  // is held exclusively until the copy has replaced it. The copy is
  // written beside `to` under a temporary name, synced and renamed onto
  // it: at every instant, a crash included, `to` is missing, the old file
  // or the whole copy, never a part. On failure nothing is left behind.
  bool copy(const std::string& from, const std::string& to);
  bool remove(const std::string& name);
  // True when `name` is held by another program: the file is there and
  // can be read, but another open holds it exclusively, so no shared open
  // is granted. False otherwise, lastError() then telling why the file
  // cannot be opened (0 when it can).
  bool heldByAnother(const std::string& name);
  // Makes the folder `name` directly (no command shell). A folder that is
  // already there counts as made; a file of that name is EEXIST.
  bool makeFolder(const std::string& name);

  int lastError() const { return err_; }

 private:
  struct Handle {
    std::unique_ptr<File> file;
    Access access = Access::Read;
    uint64_t pos = 0;
  };
  Handle* get(int h);
  int put(Handle h);
  int openFile(const std::string& path, Access access, Share share, std::unique_ptr<File>& out);

  Env& env_;
  std::vector<std::unique_ptr<Handle>> handles_;
  int err_ = 0;
};

}  // namespace pos::files
