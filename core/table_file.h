// The table file as the system gives it: the one place where the core meets
// the platform's files. Each platform implements this header in a file of its
// own (table_file_posix.cpp, table_file_windows.cpp); everything else of the two commands, such
// as when a load starts over, is common code built on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// What tells one state of an open table file from another: a write or a
// resize changes at least one field, and the identity tells the file itself.
struct TableFileState {
  std::uint64_t size = 0;      // bytes
  std::int64_t modified = 0;   // time of the last write, in the platform's finest unit
  std::uint64_t volume = 0;    // identity of the file: its volume
  std::uint64_t file = 0;      // and its number there
  bool operator==(const TableFileState&) const = default;
};

// The table file, open for reading; other programs may still read it.
class TableFileReader {
 public:
  virtual ~TableFileReader() = default;
  // The state of the open file now. The file stays the one opened when
  // another takes its name, so a reading goes on over the bytes it began on.
  // Empty when the system cannot tell.
  virtual std::optional<TableFileState> State() const noexcept = 0;
  // Puts up to room bytes from offset on into into and returns how many;
  // fewer only at the end of the file, 0 there. Throws EFOpenError.
  virtual std::size_t Read(std::uint64_t offset, char* into, std::size_t room) = 0;
};

// Opens file for reading. Throws EFOpenError, also for a directory, a device
// or a pipe, which have no end to read to.
std::unique_ptr<TableFileReader> OpenTableFile(const std::string& file);

// Makes bytes the whole content of file, followed through symbolic links.
// Where the file can be replaced keeping all it is (owner, permissions,
// extended attributes, its only name), a new file takes its name once whole
// and on disk, so a failure leaves the old table; otherwise (also where the
// folder or the file's mount refuses the new file its name) the file is
// written in place and its old bytes are put back when that fails. Throws
// EFCreateError (cannot be created or written at all) or EWriteError, also
// for bytes longer than the process may write to a file, refused before the
// file is touched.
void WriteTableFile(const std::string& file, std::string_view bytes);
