/*
 * Compares two files in 64 KiB pieces, after rewinding both. It returns false at the first piece
 * whose length or bytes differ, and true when both ends arrive together. Errors from b follow
 * unreadable, including one from b's rewind.
 */
#include "relocation/run/same_bytes.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "core/error.h"

namespace picrelink {

bool SameBytes(platform::InputFile& a, platform::InputFile& b, Unreadable unreadable,
               const std::function<void(uint64_t compared)>& afterPiece) {
  a.Rewind();
  constexpr size_t kPiece = size_t{1} << 16;
  std::vector<char> x(kPiece), y(kPiece);
  const auto readB = [&]() -> std::optional<size_t> {
    try {
      return b.Read(y.data(), kPiece);
    } catch (const Error&) {
      if (unreadable == Unreadable::Propagates) throw;
      return std::nullopt;
    }
  };
  try {
    b.Rewind();
  } catch (const Error&) {
    if (unreadable == Unreadable::Propagates) throw;
    return false;
  }
  for (uint64_t compared = 0;;) {
    // Read gives fewer bytes only at the end, so pieces of one offset line up.
    const size_t gotA = a.Read(x.data(), kPiece);
    const std::optional<size_t> gotB = readB();
    // Unequal piece lengths mean the sizes differ. An unreadable b under Differs lands here too,
    // as nullopt.
    if (!gotB || gotA != *gotB) return false;
    // Both files ended at the same offset with every piece equal.
    if (gotA == 0) return true;
    if (!std::equal(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(gotA), y.begin())) {
      return false;
    }
    compared += gotA;
    if (afterPiece) afterPiece(compared);
  }
}

}  // namespace picrelink
