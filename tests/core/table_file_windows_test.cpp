#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "core/column_table.h"
#include "core/errors.h"
#include "core/sample_curves.h"
#include "core/series.h"
#include "core/platform.h"
#include "core/table_file.h"
#include "tests/core/fresh_directory.h"

namespace fs = std::filesystem;

namespace {

class TableFile : public InFreshDirectory {
 protected:
  // The table's name as Windows makes it absolute.
  std::string Absolute() const { return (fs::current_path() / "z.txt").string(); }
};

// The system's text for an error code as the messages hold it: without the
// trailing period and line end that Windows gives.
std::string Reason(DWORD code) {
  std::string text = SystemErrorText(static_cast<int>(code));
  while (!text.empty() && (text.back() == '.' || static_cast<unsigned char>(text.back()) <= ' ')) text.pop_back();
  return text;
}

// Another program's handle on the table.
HANDLE Hold(DWORD access, DWORD share) {
  return CreateFileW(L"z.txt", access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST_F(TableFile, SaveThenLoad) {
  SaveTable(curves_);
  const std::string first = Read("z.txt");
  EXPECT_EQ(first, WriteTable(curves_));
  EXPECT_EQ(first.size(), 3139u);  // CR LF line ends, written as they are
  SaveTable(curves_);
  EXPECT_EQ(Read("z.txt"), first);
  EXPECT_EQ(Entries(), 1u);  // no temporary file left beside it

  TChart chart;
  chart.AddSeries(std::make_unique<TLineSeries>());
  LoadTable(chart);
  ASSERT_EQ(chart.SeriesCount(), 3);
  EXPECT_EQ(chart.Series(0).Count(), 36);
  EXPECT_EQ(chart.Series(1).Count(), 71);
  EXPECT_EQ(chart.Series(2).Count(), 101);
}

TEST_F(TableFile, TheNameIsMadeAbsoluteAsWindowsDoes) {
  EXPECT_EQ(AbsoluteFileName("z.txt"), Absolute());
  // Forward slashes become backslashes and ".." steps out.
  EXPECT_EQ(AbsoluteFileName("a/b/../z.txt"), (fs::current_path() / "a" / "z.txt").string());
  EXPECT_EQ(AbsoluteFileName("C:\\x\\y.txt"), "C:\\x\\y.txt");
  // Longer than the system's classic limit of 260 characters: the room grows.
  const std::string longName(300, 'n');
  EXPECT_EQ(AbsoluteFileName(longName), (fs::current_path() / longName).string());
}

// Names are UTF-8 in the core and UTF-16 to the system: a folder whose name
// is not ASCII holds the table like any other.
TEST_F(TableFile, ANameBeyondAsciiIsTheSameFileBothWays) {
  const fs::path folder = fs::current_path() / fs::path(u8"Gr\u00fc\u00dfe \u6570\u5b57");
  fs::create_directory(folder);
  const std::u8string name = (folder / "z.txt").u8string();
  const std::string file(name.begin(), name.end());
  SaveTable(curves_, file);
  EXPECT_EQ(Read(folder / "z.txt"), WriteTable(curves_));
  EXPECT_EQ(AbsoluteFileName(file), file);
  TChart chart;
  LoadTable(chart, file);
  EXPECT_EQ(chart.SeriesCount(), 3);
  fs::remove(folder / "z.txt");
  const std::string message = ErrorOf<EFOpenError>([&] { LoadTable(chart, file); });
  const std::string head = "Cannot open file \"" + file + "\". ";
  EXPECT_EQ(message.substr(0, head.size()), head);
}

// Windows' texts end in a period and CR LF; the message keeps the words only.
TEST_F(TableFile, LoadWithoutAFileEmptiesTheChartAndNamesThePath) {
  TChart chart;
  CreateSampleCurves(chart);
  const std::string message = ErrorOf<EFOpenError>([&] { LoadTable(chart); });
  const std::string head = "Cannot open file \"" + Absolute() + "\". ";
  ASSERT_EQ(message.substr(0, head.size()), head);
  const std::string words = message.substr(head.size());
  const std::string raw = SystemErrorText(ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(raw.ends_with("\r\n")) << raw;
  ASSERT_FALSE(words.empty());
  EXPECT_EQ(raw.substr(0, words.size()), words);
  EXPECT_EQ(raw.find_first_not_of(". \r\n", words.size()), std::string::npos) << "cut more than its end: " << raw;
  EXPECT_EQ(std::string(". \r\n").find(words.back()), std::string::npos);
  EXPECT_EQ(chart.SeriesCount(), 0);
}

TEST_F(TableFile, ADirectoryOrAReadOnlyFileUnderTheNameIsRefused) {
  fs::create_directory("z.txt");
  const std::string denied = std::string(1, '"').append(Absolute()).append("\". ").append(Reason(ERROR_ACCESS_DENIED));
  EXPECT_EQ(ErrorOf<EFCreateError>([&] { SaveTable(curves_); }), "Cannot create file " + denied);
  TChart chart;
  EXPECT_EQ(ErrorOf<EFOpenError>([&] { LoadTable(chart); }), "Cannot open file " + denied);
  EXPECT_EQ(Entries(), 1u);

  fs::remove("z.txt");
  Write("z.txt", "old");
  ASSERT_NE(SetFileAttributesW(L"z.txt", FILE_ATTRIBUTE_READONLY), 0);
  EXPECT_EQ(ErrorOf<EFCreateError>([&] { SaveTable(curves_); }), "Cannot create file " + denied);
  EXPECT_EQ(Read("z.txt"), "old");
  EXPECT_EQ(Entries(), 1u);
  SetFileAttributesW(L"z.txt", FILE_ATTRIBUTE_NORMAL);
}

TEST_F(TableFile, ALoadLetsOthersReadButNotWrite) {
  SaveTable(curves_);
  TChart chart;
  {
    // A reader that lets others read: the load reads alongside it.
    const HANDLE reader = Hold(GENERIC_READ, FILE_SHARE_READ);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    LoadTable(chart);
    EXPECT_EQ(chart.SeriesCount(), 3);
    CloseHandle(reader);
  }
  {
    // A writer, even one that shares everything: the load refuses the file.
    const HANDLE writer = Hold(GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ErrorOf<EFOpenError>([&] { LoadTable(chart); }),
              "Cannot open file \"" + Absolute() + "\". " + Reason(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(chart.SeriesCount(), 0);
    CloseHandle(writer);
  }
}

TEST_F(TableFile, ASaveReplacesNoFileThatIsOpenElsewhere) {
  Write("z.txt", "old");
  const HANDLE reader = Hold(GENERIC_READ, FILE_SHARE_READ);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  const std::string message = ErrorOf<EFCreateError>([&] { SaveTable(curves_); });
  CloseHandle(reader);
  EXPECT_EQ(message, std::string("Cannot create file \"").append(Absolute()).append("\". ").append(
                         Reason(ERROR_SHARING_VIOLATION)));
  EXPECT_EQ(Read("z.txt"), "old");
  EXPECT_EQ(Entries(), 1u);  // the new text went with its temporary file

  SaveTable(curves_);  // closed again: the save goes through
  EXPECT_EQ(Read("z.txt"), WriteTable(curves_));
}

// What a killed save left beside the table goes with the next save, unless
// its process still runs; other files stay.
TEST_F(TableFile, ASaveRemovesWhatKilledSavesLeft) {
  // Process numbers are multiples of four; this one no process has.
  const std::string gone = "~z.txt.4294967292-0.tmp";
  const std::string mine = "~z.txt." + std::to_string(GetCurrentProcessId()) + "-77.tmp";
  const std::string others[] = {"~z.txt.12x-0.tmp", "~z.txt.4294967292-0.tmp.keep", "~y.txt.4294967292-0.tmp"};
  SaveTable(curves_);  // the table is there: its name is the one the system resolves
  for (const std::string& name : {gone, mine}) Write(name, "left");
  for (const std::string& name : others) Write(name, "other");
  SaveTable(curves_);
  EXPECT_FALSE(fs::exists(gone));
  EXPECT_TRUE(fs::exists(mine));
  for (const std::string& name : others) EXPECT_TRUE(fs::exists(name)) << name;
  EXPECT_EQ(Entries(), 5u);
  EXPECT_EQ(Read("z.txt"), WriteTable(curves_));
}

// A new file would take only one of the table's names: a table with a
// second name is written into itself, and both names show the new table.
TEST_F(TableFile, ASaveKeepsEveryNameOfTheTable) {
  Write("z.txt", "old");
  ASSERT_NE(CreateHardLinkW(L"other.txt", L"z.txt", nullptr), 0);
  SaveTable(curves_);
  EXPECT_EQ(Read("z.txt"), WriteTable(curves_));
  EXPECT_EQ(Read("other.txt"), WriteTable(curves_));
  EXPECT_EQ(Entries(), 2u);
  // Open elsewhere, it is not written at all.
  const HANDLE reader = Hold(GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  TChart one;
  one.AddSeries(std::make_unique<TLineSeries>()).AddXY(1, 2);
  const std::string head = "Cannot create file \"" + Absolute() + "\". ";
  EXPECT_EQ(ErrorOf<EFCreateError>([&] { SaveTable(one); }).substr(0, head.size()), head);
  CloseHandle(reader);
  EXPECT_EQ(Read("other.txt"), WriteTable(curves_));
}

// A symbolic link is followed: the file it leads to takes the new table, and
// the link stays a link.
TEST_F(TableFile, ASaveFollowsASymbolicLink) {
  fs::create_directory("real");
  Write("real/table.txt", "old");
  const auto isLink = [] {
    const DWORD attributes = GetFileAttributesW(L"z.txt");
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  };
  // wine answers success and makes nothing.
  if (CreateSymbolicLinkW(L"z.txt", L"real\\table.txt", SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) == 0 ||
      !isLink()) {
    GTEST_SKIP() << "this system makes no symbolic links for this user";
  }
  SaveTable(curves_);
  EXPECT_TRUE(isLink());
  EXPECT_EQ(Read("real/table.txt"), WriteTable(curves_));
  EXPECT_EQ(Entries(), 2u);
  EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::directory_iterator("real"), {})), 1u);
}

TEST(UserDecimalSeparator, FollowsTheRegionalSettings) {
  // The test command runs this under named regional settings (wine takes
  // them from the locale it is started in) and says what they hold.
  if (const char* expected = std::getenv("TWINPLOT_EXPECTED_SEPARATOR")) {
    ASSERT_EQ(std::char_traits<char>::length(expected), 1u);
    EXPECT_EQ(UserDecimalSeparator(), expected[0]);
    return;
  }
  // Elsewhere: the same rule over what the settings hold, one character, else '.'.
  wchar_t symbol[8] = {};
  const int length = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, symbol, 8);
  const char expected = length == 2 && symbol[0] < 0x80 ? static_cast<char>(symbol[0]) : '.';
  EXPECT_EQ(UserDecimalSeparator(), expected);
}

}  // namespace
