// The table file on Windows.
//
// "save" replaces the file as a whole: the text goes to a new file in the
// same folder, opened by no one else, reaches the disk, and then takes the
// table's name in one step (ReplaceFileW, which keeps the old file's
// attributes and security, or MoveFileExW where there was none). A reader
// sees the old table or the new one, never a mix, and a failure leaves the
// old table as it was. A save killed on the way leaves its new file; the next
// save of the table removes those whose process is gone. A table with further names (hard links) is written
// into the file itself, as a new file would take only one of its names, and
// its old bytes are put back if that fails. A symbolic link is followed, so
// the file it leads to is the one replaced. A load opens the file so that
// others may read it but not write it while it is open.
//
// Names and system texts are UTF-8 here as everywhere in the core; the
// system's side of each is UTF-16.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/errors.h"
#include "core/number_text.h"
#include "core/platform.h"
#include "core/table_file.h"

namespace {

std::wstring Wide(std::string_view text) {
  if (text.empty()) return {};
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

std::string Narrow(std::wstring_view text) {
  if (text.empty()) return {};
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length, nullptr,
                      nullptr);
  return narrow;
}

[[noreturn]] void CannotCreate(const std::string& file, DWORD errorCode) {
  throw EFCreateError(CannotCreateFileMessage(file, static_cast<int>(errorCode)));
}

[[noreturn]] void CannotOpen(const std::string& file, DWORD errorCode) {
  throw EFOpenError(CannotOpenFileMessage(file, static_cast<int>(errorCode)));
}

[[noreturn]] void WriteFailed() { throw EWriteError("Stream write error"); }

class Handle {
 public:
  explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) noexcept : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { Close(); }

  explicit operator bool() const noexcept { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const noexcept { return handle_; }
  bool Close() noexcept {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle == INVALID_HANDLE_VALUE || CloseHandle(handle) != 0;
  }

 private:
  HANDLE handle_;
};

// The volume, file number, size and time of the last write of an open file.
bool StateOf(HANDLE handle, TableFileState& state) noexcept {
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(handle, &info) == 0) return false;
  state.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  state.modified = static_cast<std::int64_t>((std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                                             info.ftLastWriteTime.dwLowDateTime);
  state.volume = info.dwVolumeSerialNumber;
  state.file = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  return true;
}

class WindowsTableFileReader final : public TableFileReader {
 public:
  explicit WindowsTableFileReader(const std::string& file)
      : file_(file),
        handle_(CreateFileW(Wide(file).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr)) {
    // A folder is refused by the open itself, with "access denied".
    if (!handle_) CannotOpen(file_, GetLastError());
    // A device or pipe has no end to read to.
    if (GetFileType(handle_.get()) != FILE_TYPE_DISK) CannotOpen(file_, ERROR_INVALID_FUNCTION);
  }

  // The open file's own, whatever file its name gives meanwhile.
  std::optional<TableFileState> State() const noexcept override {
    TableFileState state;
    if (!StateOf(handle_.get(), state)) return std::nullopt;
    return state;
  }

  std::size_t Read(std::uint64_t offset, char* into, std::size_t room) override {
    std::size_t got = 0;
    while (got < room) {
      OVERLAPPED at{};
      at.Offset = static_cast<DWORD>(offset + got);
      at.OffsetHigh = static_cast<DWORD>((offset + got) >> 32);
      const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(room - got, DWORD{1} << 30));
      DWORD read = 0;
      if (ReadFile(handle_.get(), into + got, ask, &read, &at) == 0) {
        const DWORD error = GetLastError();
        if (error == ERROR_HANDLE_EOF) break;
        CannotOpen(file_, error);
      }
      if (read == 0) break;
      got += read;
    }
    return got;
  }

 private:
  std::string file_;
  Handle handle_;
};

std::wstring FullPath(const std::wstring& name) {
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetFullPathNameW(name.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return {};
    if (length < full.size()) {
      full.resize(length);
      return full;
    }
    full.resize(length);  // the room it needs, terminator included
  }
}

// The folder and "~z.txt." of the new files beside target.
std::wstring TemporaryPrefix(const std::wstring& target) {
  const std::size_t slash = target.find_last_of(L"\\/");
  return target.substr(0, slash + 1) + L"~" + target.substr(slash + 1) + L".";
}

// The new file beside the table, opened by no one else; removed unless it
// took the table's name.
class Replacement {
 public:
  explicit Replacement(const std::wstring& target)
      : name_(NameBeside(target)),
        handle_(CreateFileW(name_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;
  ~Replacement() {
    handle_.Close();
    if (!kept_) DeleteFileW(name_.c_str());
  }

  explicit operator bool() const noexcept { return static_cast<bool>(handle_); }
  HANDLE get() const noexcept { return handle_.get(); }
  const std::wstring& name() const noexcept { return name_; }
  bool Close() noexcept { return handle_.Close(); }
  void Keep() noexcept { kept_ = true; }

 private:
  // "~z.txt.<process>-<count>.tmp": the process and a count make it unique
  // among running saves.
  static std::wstring NameBeside(const std::wstring& target) {
    static std::atomic<unsigned> count{0};
    return TemporaryPrefix(target) + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(count++) +
           L".tmp";
  }

  std::wstring name_;
  Handle handle_;
  bool kept_ = false;
};

// The process that made the new file called name, when name is one of
// "<process>-<count>.tmp".
std::optional<DWORD> MakerOf(std::wstring_view name) noexcept {
  const auto digits = [&name](std::uint64_t& value) {
    std::size_t i = 0;
    value = 0;
    for (; i < name.size() && i < 10 && name[i] >= L'0' && name[i] <= L'9'; ++i) value = value * 10 + (name[i] - L'0');
    name.remove_prefix(i);
    return i > 0;
  };
  std::uint64_t process = 0, count = 0;
  if (!digits(process) || process > 0xFFFFFFFF || !name.starts_with(L'-')) return std::nullopt;
  name.remove_prefix(1);
  if (!digits(count) || name != L".tmp") return std::nullopt;
  return static_cast<DWORD>(process);
}

// Removes the new files of target's saves whose process has ended: a save
// still running keeps its own, and one opened elsewhere cannot be removed.
void RemoveLeftovers(const std::wstring& target) noexcept {
  const std::wstring prefix = TemporaryPrefix(target);
  const std::size_t folder = prefix.find_last_of(L"\\/") + 1;
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileExW((prefix + L"*.tmp").c_str(), FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring_view name(found.cFileName);
    const std::wstring_view own(prefix.data() + folder, prefix.size() - folder);
    if (!name.starts_with(own)) continue;
    const std::optional<DWORD> maker = MakerOf(name.substr(own.size()));
    if (!maker || *maker == GetCurrentProcessId()) continue;
    if (const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, *maker); process != nullptr) {
      CloseHandle(process);
      continue;  // it runs: its save may not be done
    }
    if (GetLastError() != ERROR_INVALID_PARAMETER) continue;  // no such process is this error alone
    DeleteFileW((prefix.substr(0, folder) + std::wstring(name)).c_str());
  } while (FindNextFileW(search, &found) != 0);
  FindClose(search);
}

bool WriteAll(HANDLE handle, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), DWORD{1} << 30));
    DWORD written = 0;
    if (WriteFile(handle, bytes.data(), ask, &written, nullptr) == 0 || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

// The name of the file that target leads to through symbolic links, or
// target itself when that cannot be told.
std::wstring FinalName(HANDLE handle, const std::wstring& target) {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetFinalPathNameByHandleW(handle, name.data(), static_cast<DWORD>(name.size()), 0);
    if (length == 0) return target;
    if (length < name.size()) {
      name.resize(length);
      return name;
    }
    name.resize(length + 1);  // the room it needs, terminator included
  }
}

// Makes bytes the whole content of the open file, whose old bytes come back
// if that fails.
void WriteInPlace(const std::string& file, const std::wstring& target, std::string_view bytes) {
  const Handle handle(
      CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle) CannotCreate(file, GetLastError());
  LARGE_INTEGER size{};
  if (GetFileSizeEx(handle.get(), &size) == 0) CannotCreate(file, GetLastError());
  std::string old(static_cast<std::size_t>(size.QuadPart), '\0');
  for (std::size_t got = 0; got < old.size();) {
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(old.size() - got, DWORD{1} << 30));
    DWORD read = 0;
    if (ReadFile(handle.get(), old.data() + got, ask, &read, nullptr) == 0) CannotCreate(file, GetLastError());
    if (read == 0) {
      old.resize(got);
      break;
    }
    got += read;
  }
  const auto fill = [&handle](std::string_view with) {
    return SetFilePointerEx(handle.get(), LARGE_INTEGER{}, nullptr, FILE_BEGIN) != 0 && WriteAll(handle.get(), with) &&
           SetEndOfFile(handle.get()) != 0 && FlushFileBuffers(handle.get()) != 0;
  };
  if (fill(bytes)) return;
  (void)fill(old);
  WriteFailed();
}

}  // namespace

std::unique_ptr<TableFileReader> OpenTableFile(const std::string& file) {
  return std::make_unique<WindowsTableFileReader>(file);
}

void WriteTableFile(const std::string& file, std::string_view bytes) {
  const std::wstring target = FullPath(Wide(file));
  if (target.empty()) CannotCreate(file, GetLastError());

  // What creating the file in place would find: a folder or a read-only
  // file is refused, with "access denied".
  const DWORD attributes = GetFileAttributesW(target.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (!exists && GetLastError() != ERROR_FILE_NOT_FOUND) CannotCreate(file, GetLastError());
  if (exists && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
    CannotCreate(file, ERROR_ACCESS_DENIED);
  }
  // A file open elsewhere without leave to be deleted, even for reading
  // only, cannot be replaced: asked first, that gives the sharing violation
  // before anything is written, and spares the replace a failure that may
  // leave its own temporary file behind.
  std::wstring replaced = target;
  bool furtherNames = false;
  if (exists) {
    const Handle probe(CreateFileW(target.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!probe) CannotCreate(file, GetLastError());
    BY_HANDLE_FILE_INFORMATION info{};
    furtherNames = GetFileInformationByHandle(probe.get(), &info) != 0 && info.nNumberOfLinks > 1;
    replaced = FinalName(probe.get(), target);
  }
  if (furtherNames) return WriteInPlace(file, replaced, bytes);

  RemoveLeftovers(replaced);
  Replacement replacement(replaced);
  if (!replacement) CannotCreate(file, GetLastError());
  if (!WriteAll(replacement.get(), bytes) || FlushFileBuffers(replacement.get()) == 0 || !replacement.Close()) {
    WriteFailed();
  }
  const bool done =
      exists ? ReplaceFileW(replaced.c_str(), replacement.name().c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                            nullptr, nullptr) != 0
             : MoveFileExW(replacement.name().c_str(), replaced.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  if (!done) CannotCreate(file, GetLastError());
  replacement.Keep();
}

std::string AbsoluteFileName(std::string_view path) {
  const std::wstring full = FullPath(Wide(path));
  return full.empty() ? std::string(path) : Narrow(full);
}

std::string SystemErrorText(int errorCode) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(errorCode), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (length == 0) return {};  // the system has no text for it
  std::string narrow = Narrow(std::wstring_view(text, length));
  LocalFree(text);
  return narrow;
}

char UserDecimalSeparator() {
  // The user's settings, also for this thread's later conversions.
  SetThreadLocale(LOCALE_USER_DEFAULT);
  char symbol[2] = {};  // one character and its terminator: a longer symbol fails
  const int length = GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, symbol, sizeof symbol);
  return length == 2 ? DecimalSeparatorFromSymbol(std::string_view(symbol, 1)) : '.';
}

// Large pages on Windows need a privilege a user rarely has, and memory
// allocated for them from the start: the lists stay on normal pages.
std::size_t LargePageBytes() noexcept { return 0; }
void AdviseLargePagesIn(void*, std::size_t) noexcept {}
void PopulatePagesIn(void*, std::size_t) noexcept {}
