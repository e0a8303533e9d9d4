#include "app/program.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ApplicationTitle, FileNameCutAtItsFirstDotRestInLowerCase) {
  struct Case {
    const char* path;
    const char* title;
  } cases[] = {
      {"/opt/tools/PLOT.EXE", "Plot"},
      {"twinplot", "twinplot"},
      {"/usr/bin/TwinPlot", "Twinplot"},
      {"/a.b/Prog.tar.gz", "Prog"},
      {"ABC", "Abc"},
      {"x", "x"},
      {"/x/.hidden", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ApplicationTitle(c.path), c.title);
  }
}

TEST(StartupWindowState, EachRequestToItsState) {
  EXPECT_EQ(StartupWindowState(StartupShow::normal), Qt::WindowStates(Qt::WindowNoState));
  EXPECT_EQ(StartupWindowState(StartupShow::maximized), Qt::WindowStates(Qt::WindowMaximized));
  EXPECT_EQ(StartupWindowState(StartupShow::minimizedNoActivate), Qt::WindowStates(Qt::WindowMinimized));
}

TEST(MulDiv, RoundsHalvesAwayFromZero) {
  EXPECT_EQ(MulDiv(10, 120, 96), 13);  // 12.5
  EXPECT_EQ(MulDiv(10, 72, 96), 8);    // 7.5
  EXPECT_EQ(MulDiv(10, 100, 96), 10);  // 10.42
  EXPECT_EQ(MulDiv(-10, 120, 96), -13);
  EXPECT_EQ(MulDiv(1000000000, 2, 3), 666666667);  // no overflow on the way
}

TEST(ScaledFontPixels, TenPixelsScaledByPixelsPerInchOver96) {
  struct Case {
    int ppi, pixels;
  } cases[] = {{96, 10}, {120, 13}, {144, 15}, {192, 20}, {72, 8}, {48, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ppi);
    EXPECT_EQ(ScaledFontPixels(c.ppi), c.pixels);
  }
}

TEST(ScaledChild, EdgesScaledByTextHeightOver13) {
  struct Case {
    ChildBounds bounds;
    int textHeight;
    ChildBounds scaled;
  } cases[] = {
      {{171, 13, 124, 40}, 13, {171, 13, 124, 40}},
      {{171, 13, 124, 40}, 26, {342, 26, 248, 80}},
      // edges 171 and 295 become 210.46 and 363.08: the width follows the edges
      {{171, 13, 124, 40}, 16, {210, 16, 153, 49}},
      {{452, 65, 410, 293}, 16, {556, 80, 505, 361}},
      {{20, 13, 124, 40}, 10, {15, 10, 96, 31}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.textHeight);
    EXPECT_EQ(ScaledChild(c.bounds, c.textHeight), c.scaled);
  }
}

TEST(ToLogicalPixels, EachEdgeToTheNearestLogicalPixel) {
  struct Case {
    ChildBounds device;
    double ratio;
    ChildBounds logical;
  } cases[] = {
      {{171, 13, 124, 40}, 1, {171, 13, 124, 40}},
      {{342, 26, 248, 80}, 2, {171, 13, 124, 40}},
      // edges 28, 18, 200 and 74 become 18.67, 12, 133.33 and 49.33
      {{28, 18, 172, 56}, 1.5, {19, 12, 114, 37}},
      // 961 and 472 at 1.5 are 640.67 and 314.67; at 2, 480.5 rounds up
      {{0, 0, 961, 472}, 1.5, {0, 0, 641, 315}},
      {{0, 0, 961, 472}, 2, {0, 0, 481, 236}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ratio);
    EXPECT_EQ(ToLogicalPixels(c.device, c.ratio), c.logical);
  }
}

TEST(MoveInside, MovesInWhatStandsPastAnEdgeAndCutsWhatIsLarger) {
  const ChildBounds screen{0, 0, 1400, 900};
  struct Case {
    const char* name;
    ChildBounds frame, area, placed;
  } cases[] = {
      {"fits", {197, 106, 961, 472}, screen, {197, 106, 961, 472}},
      {"past the right edge", {197, 106, 961, 472}, {0, 0, 1024, 768}, {63, 106, 961, 472}},
      {"past the bottom edge", {197, 106, 961, 472}, {0, 0, 1400, 500}, {197, 28, 961, 472}},
      {"above and left of the area", {-50, -20, 961, 472}, {100, 30, 1300, 870}, {100, 30, 961, 472}},
      {"larger than the area", {197, 106, 961, 472}, {0, 0, 800, 600}, {0, 106, 800, 472}},
      {"on a second screen", {1500, 106, 961, 472}, {1400, 0, 1920, 1080}, {1500, 106, 961, 472}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MoveInside(c.frame, c.area), c.placed);
  }
}

TEST(ErrorBoxText, OnePeriodWhenTheLastCharacterIsAbovePeriod) {
  struct Case {
    const char* message;
    const char* text;
  } cases[] = {
      {"", ""},
      {"List index out of bounds (0)", "List index out of bounds (0)"},
      {"Cannot open file \"/w/z.txt\". No such file or directory",
       "Cannot open file \"/w/z.txt\". No such file or directory."},
      {"'x' is not a valid floating point value", "'x' is not a valid floating point value."},
      {"Stream write error", "Stream write error."},
      {"ends in a period.", "ends in a period."},
      {"ends in a minus -", "ends in a minus -"},   // 45
      {"ends in a slash /", "ends in a slash /."},  // 47
      {"ends in a blank ", "ends in a blank "},
      {"ends in \xC3\xA9", "ends in \xC3\xA9."},  // a byte above 127
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(ErrorBoxText(c.message), c.text);
  }
}

TEST(ErrorBoxDisplayText, ShortTextsAsTheyAre) {
  EXPECT_EQ(ErrorBoxDisplayText("Stream write error."), QStringLiteral("Stream write error."));
  EXPECT_EQ(ErrorBoxDisplayText("caf\xC3\xA9  two blanks "), QStringLiteral("caf\u00E9  two blanks "));
  // A run of exactly 100 bytes stays whole.
  std::string message(1, '\'');
  message.append(98, 'a').append("' is not a valid floating point value.");
  EXPECT_EQ(ErrorBoxDisplayText(message), QString::fromStdString(message));
}

TEST(ErrorBoxDisplayText, ALongRunKeepsItsEndsAndSaysHowMuchWasLeftOut) {
  std::string run(1, '\'');
  run.append(50'000'000, '7').append("x'");
  std::string message = run;
  message.append(" is not a valid floating point value.");
  const QString shown = ErrorBoxDisplayText(message);
  EXPECT_EQ(shown, QStringLiteral("'%1 \u2026[%2 bytes left out]\u2026 %3x' is not a valid floating point value.")
                       .arg(QString(39, QLatin1Char('7')))
                       .arg(run.size() - 80)
                       .arg(QString(38, QLatin1Char('7'))));
}

TEST(ErrorBoxDisplayText, ManyShortRunsAreCutToTheLimit) {
  std::string text;
  for (int i = 0; i < 1'000'000; ++i) text += "ab ";
  text += "end";
  const QString shown = ErrorBoxDisplayText(text);
  EXPECT_LE(shown.size(), 2010);
  EXPECT_TRUE(shown.startsWith(QStringLiteral("ab ab ")));
  EXPECT_TRUE(shown.contains(QStringLiteral(" [\u2026] ")));
  EXPECT_TRUE(shown.endsWith(QStringLiteral("ab ab end")));
}

TEST(ErrorBoxDisplayText, NeverCutsAUtf8Character) {
  std::string text = "x";
  for (int i = 0; i < 1500; ++i) text += "\xC3\xA9";  // 3000 bytes of U+00E9 after one byte
  const QString shown = ErrorBoxDisplayText(text);
  EXPECT_FALSE(shown.contains(QChar(0xFFFD)));
  // 40 bytes from the start end inside a character: 19 of them stay.
  EXPECT_TRUE(shown.startsWith(QStringLiteral("x") + QString(19, QChar(0xE9)) + QStringLiteral(" \u2026[")));
  EXPECT_TRUE(shown.endsWith(QStringLiteral("]\u2026 ") + QString(20, QChar(0xE9))));
}

}  // namespace
