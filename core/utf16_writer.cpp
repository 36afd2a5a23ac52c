/*
 * Writes a text as UTF-16LE into a platform::ReplacementFile, opened only when the first nonempty
 * piece arrives or at Commit; each opening writes the FF FE mark before any unit, and Commit puts
 * the file in place.
 */
#include "core/utf16_writer.h"

#include <bit>
#include <vector>

namespace picrelink {

Utf16ReplacementWriter::Utf16ReplacementWriter(std::u16string_view target,
                                               platform::InputFile* original, bool readAgain)
    : target_(target), original_(original), readAgain_(readAgain) {}

void Utf16ReplacementWriter::Append(const char16_t* units, size_t count) {
  // An empty piece opens nothing, so a text with no units gets its file only at Commit.
  if (count == 0) return;
  if (!file_) OpenReplacement();
  units_ += count;
  if constexpr (std::endian::native == std::endian::little) {
    file_->Write(units, count * sizeof(char16_t));
  } else {
    std::vector<char16_t> swapped(units, units + count);
    // On a big-endian host, swapping bytes turns 0x0041 into 0x4100, which is stored as bytes 41
    // 00, the little-endian order.
    for (char16_t& u : swapped) u = static_cast<char16_t>((u << 8) | (u >> 8));
    file_->Write(swapped.data(), swapped.size() * sizeof(char16_t));
  }
}

void Utf16ReplacementWriter::Commit() {
  if (!file_) OpenReplacement();  // an empty text: the file holds the mark alone
  file_->Commit();
}

void Utf16ReplacementWriter::OpenReplacement() {
  file_ = std::make_unique<platform::ReplacementFile>(target_, original_);
  if (readAgain_) file_->KeepOriginalCached();
  static constexpr unsigned char kMark[2] = {0xFF, 0xFE};
  file_->Write(kMark, sizeof kMark);
}

}  // namespace picrelink
