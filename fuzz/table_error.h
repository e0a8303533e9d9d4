// The error a table's reading ended in, as its class name and message: the
// one form in which the fuzz targets and the tests compare readings.
#pragma once

#include <string>

#include "core/errors.h"

// The error read() raised of those a reading raises; empty when none.
template <typename Read>
std::string ReadingErrorOf(Read read) {
  try {
    read();
    return {};
  } catch (const EStringListError& e) {
    return "EStringListError " + e.Message();
  } catch (const EConvertError& e) {
    return "EConvertError " + e.Message();
  } catch (const EOverflow& e) {
    return "EOverflow " + e.Message();
  } catch (const EOutOfMemory& e) {
    return "EOutOfMemory " + e.Message();
  }
}
