#pragma once
// How far a listing of a folder tree goes. The picture check's listing of
// the new folder and the search for the pictures stop at the same bounds,
// so that no tree — links that loop, a link to the whole disk, a folder of
// millions of files — holds a run, a check or the window's census up for
// long, or fills the memory.
#include <chrono>
#include <cstdint>

namespace picrelink {

struct ListingLimits {
  int64_t entries = 200000;  // entries listed at most
  std::chrono::milliseconds time{2000};
};

enum class ListingStop {
  Complete,    // the whole tree was listed
  EntryLimit,  // more entries than the limit: the rest was not listed
  TimeLimit,   // the time ran out: what was listed until then counts
};

}  // namespace picrelink
