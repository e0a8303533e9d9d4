// The table file as the system gives it: the one place where the core meets
// the platform's files. Each platform implements this header in a file of its
// own (table_file_posix.cpp, table_file_windows.cpp); everything else of the two commands, such
// as when a load starts over, is common code built on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/column_table.h"

// What tells one state of an open table file from another: a write or a
// resize changes at least one field, and the identity tells the file itself.
struct TableFileState {
  std::uint64_t size = 0;      // bytes
  std::int64_t modified = 0;   // time of the last write, in the platform's finest unit
  std::uint64_t volume = 0;    // identity of the file: its volume
  std::uint64_t file = 0;      // and its number there
  bool operator==(const TableFileState&) const = default;
};

// "save": writes the table of chart to file, numbers written with
// separator, as a whole, so a failure leaves the old table (see
// WriteTableFile). Throws EListError, EFCreateError or EWriteError.
void SaveTable(const TChart& chart, const std::string& file, char separator);
void SaveTable(const TChart& chart, const std::string& file = TableFileName);  // with DecimalSeparator()

class TableFileReader;
// "load": destroys every series of chart, then reads file into it as it was
// when opened, numbers read with separator; a file that changes meanwhile is
// read again from the start, a few times at most. Throws EFOpenError and the
// errors of ReadTable.
void LoadTable(TChart& chart, const std::string& file = TableFileName);  // with DecimalSeparator()
// The same, opening the file with open for each attempt.
using TableFileOpener = std::function<std::unique_ptr<TableFileReader>(const std::string& file)>;
void LoadTable(TChart& chart, const std::string& file, const TableFileOpener& open);
void LoadTable(TChart& chart, const std::string& file, char separator, const TableFileOpener& open,
               const TableReading& reading = {});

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
// extended attributes, inode flags, its only name), a new file takes its
// name once whole and on disk, so a failure leaves the old table; otherwise
// (also where the folder or the file's mount refuses the new file its name)
// the file is written in place and its old bytes are put back when that
// fails. Throws
// EFCreateError (cannot be created or written at all) or EWriteError, also
// for bytes longer than the process may write to a file, refused before the
// file is touched.
void WriteTableFile(const std::string& file, std::string_view bytes);
