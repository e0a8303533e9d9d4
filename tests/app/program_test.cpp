/*
 * Checks how a program path becomes the title shown for the application.
 */
#include "app/program.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The first character keeps its case, and a dot in a directory name, as in "/a.b/", cuts nothing.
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

}  // namespace
