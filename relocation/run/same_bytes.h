#pragma once
// Whether two files hold the same bytes: the one test behind a restore that
// has nothing to do and a backup that is taken as it is. Only the bytes
// decide; two files of one size (a run from D:\old\item to E:\new\item keeps
// the size) may differ anywhere.
#include <cstdint>
#include <functional>

#include "core/platform.h"

namespace picrelink {

// How an error of reading the second file is taken.
enum class Unreadable {
  Propagates,
  // The file cannot be shown to hold the same bytes: it holds others.
  Differs,
};

// Reads both from their first byte to the first difference or their ends.
// An error of reading a propagates; one of reading b as unreadable says.
// afterPiece, when given, is told the bytes of a compared so far after each
// piece; what it throws ends the comparison.
bool SameBytes(platform::InputFile& a, platform::InputFile& b,
               Unreadable unreadable = Unreadable::Propagates,
               const std::function<void(uint64_t compared)>& afterPiece = {});

}  // namespace picrelink
