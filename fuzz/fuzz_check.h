// FUZZ_CHECK(condition): stops the run with a message naming the condition
// when it does not hold; FUZZ_FAIL(message) stops it with the message. An abort is what libFuzzer keeps an input for, and
// what fails a replay test, in every build type (assert would vanish under
// NDEBUG).
#pragma once

#include <charconv>
#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void FuzzFailed(const char* what, const char* file, int line) {
  char number[16];
  const auto end = std::to_chars(number, number + sizeof number, line).ptr;
  std::fputs(file, stderr);
  std::fputc(':', stderr);
  std::fwrite(number, 1, static_cast<std::size_t>(end - number), stderr);
  std::fputs(": ", stderr);
  std::fputs(what, stderr);
  std::fputc('\n', stderr);
  std::abort();
}

#define FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : FuzzFailed("check failed: " #condition, __FILE__, __LINE__))
#define FUZZ_FAIL(message) FuzzFailed(message, __FILE__, __LINE__)
