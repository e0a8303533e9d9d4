// Tests of the table file run each in a fresh working directory of their own,
// removed afterwards, with the sample curves at hand to save.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "core/errors.h"
#include "core/sample_curves.h"
#include "core/series.h"

class InFreshDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    previous_ = fs::current_path();
    // create_directory makes a name that is not there yet or reports it
    // taken, so tests running at once never share a directory.
    std::random_device random;
    do {
      dir_ = fs::temp_directory_path() / ("twinplot-test-" + std::to_string(random()));
    } while (!fs::create_directory(dir_));
    fs::current_path(dir_);
    CreateSampleCurves(curves_);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
  }

  static std::string Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static void Write(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  }
  // Only this directory's entries, to see that nothing was left behind.
  std::size_t Entries() const {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir_), {}));
  }

  std::filesystem::path dir_, previous_;
  TChart curves_;
};

// The message of the Error that call raised, "no error" when it raised none.
template <typename Error = Exception, typename Call>
std::string ErrorOf(Call&& call) {
  try {
    call();
  } catch (const Error& e) {
    return e.what();
  }
  return "no error";
}
