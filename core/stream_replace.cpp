#include "core/stream_replace.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/cache_line.h"
#include "core/error.h"

namespace picrelink {
namespace {

std::u16string_view CheckedFind(std::u16string_view find) {
  if (find.empty()) throw Error("ReplaceAll: the text to find is empty");
  return find;
}

}  // namespace

StreamReplacer::StreamReplacer(std::u16string_view find, std::u16string_view replacement,
                               bool caseSensitive, TextSink& next, size_t bufferUnits,
                               bool copyPieces)
    : pattern_(CheckedFind(find), replacement, !caseSensitive && !replacement.empty()),
      replace_(kernels::BestReplace()),
      next_(next) {
  const size_t carryRoom = find.size() - 1;
  const size_t newUnits = std::max<size_t>(bufferUnits, 1);
  // Room for a whole buffer's output when the replacement is not longer
  // than find, and always for at least one occurrence.
  outputUnits_ = newUnits + find.size() + replacement.size() + kernels::kReplaceSlack;
  output_.resize(outputUnits_);
  storage_.resize(carryRoom + kCacheLineUnits + newUnits);
  base_ = static_cast<size_t>(AlignedToCacheLine(storage_.data() + carryRoom) - storage_.data());
  begin_ = end_ = base_;
  capacity_ = base_ + newUnits;
  // A piece of half a buffer or more is searched where it lies instead of
  // being copied in first; the junction with the units before it needs room
  // for f - 1 of its units behind them.
  inPlaceUnits_ =
      !copyPieces && newUnits >= carryRoom ? std::max((newUnits + 1) / 2, carryRoom) : SIZE_MAX;
}

void StreamReplacer::Append(const char16_t* units, size_t count) {
  if (count >= inPlaceUnits_ && capacity_ - end_ >= pattern_.Find().size() - 1) {
    SearchInPlace(units, count);
    return;
  }
  while (count > 0) {
    const size_t n = std::min(count, capacity_ - end_);
    std::memcpy(storage_.data() + end_, units, n * sizeof(char16_t));
    Appended(n);
    units += n;
    count -= n;
  }
}

void StreamReplacer::Appended(size_t count) {
  end_ += std::min(count, capacity_ - end_);
  if (end_ == capacity_) Process(false);
}

void StreamReplacer::Finish() { Process(true); }

void StreamReplacer::Process(bool atEnd) {
  const char16_t* text = storage_.data() + begin_;
  const size_t used = end_ - begin_;
  const size_t f = pattern_.Find().size();
  // Every position from which an occurrence would still fit is searched;
  // the units after the last of them may begin one that the next piece
  // completes, so they stay until then.
  const size_t k = Replace(text, used, 0, atEnd ? used : used - std::min(used, f - 1));
  HandOnOutput();
  Carry(text + k, used - k);
}

void StreamReplacer::SearchInPlace(const char16_t* units, size_t count) {
  const size_t f = pattern_.Find().size();
  // The junction first: the units not yet decided (those carried over and
  // any gathered since), followed by the first f - 1 of the piece, which is
  // as far as an occurrence that begins among them can reach. Those that
  // begin in the piece are found in the piece itself.
  size_t from = 0;
  const size_t before = end_ - begin_;
  if (before > 0) {
    std::memcpy(storage_.data() + end_, units, (f - 1) * sizeof(char16_t));
    from = Replace(storage_.data() + begin_, before + f - 1, 0, before) - before;
  }
  const size_t k = Replace(units, count, from, count - (f - 1));
  HandOnOutput();
  Carry(units + k, count - k);
}

size_t StreamReplacer::Replace(const char16_t* text, size_t used, size_t k, size_t searchEnd) {
  const size_t f = pattern_.Find().size();
  while (k < searchEnd) {
    const size_t span =
        kernels::SpanForRoom(output_.size() - outputUsed_, f, pattern_.Replacement().size());
    if (span == 0) {
      HandOnOutput();
      continue;
    }
    const kernels::ReplaceStep step = replace_(text, used, k, std::min(searchEnd, k + span),
                                               pattern_, output_.data() + outputUsed_);
    outputUsed_ += step.written;
    occurrences_ += step.occurrences;
    k = step.next;
  }
  return k;
}

void StreamReplacer::Carry(const char16_t* units, size_t count) {
  // memmove: Process carries units that already lie in storage_.
  std::memmove(storage_.data() + base_ - count, units, count * sizeof(char16_t));
  begin_ = base_ - count;
  end_ = base_;
}

void StreamReplacer::HandOnOutput() {
  if (outputUsed_ > 0) {
    next_.AppendBuffer(output_, outputUsed_);
    // The sink may have kept the buffer and left another one.
    if (output_.size() < outputUnits_) output_.resize(outputUnits_);
  }
  outputUsed_ = 0;
}

}  // namespace picrelink
