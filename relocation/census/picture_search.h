#pragma once
// Where the pictures are when they are not where the proposal looks: the
// tree under a root folder (the CSV's own) searched for the folder, and the
// level, under which most of the CSV's references resolve to files.
//
// The tree is listed once, breadth first; every file's path relative to each
// folder above it is looked up among the references' rests (their paths
// behind the folder the CSV names, at each level), so there is never a
// file-system call per reference and candidate. It counts as the picture
// check after a run into the folder counts, so that what it promises is what
// the run finds: "/" and "\" alike in a reference, ASCII letters folded,
// every other unit as it is (a name composed is not the same name
// decomposed); a "\" within a listed name no separator; and each reference
// found at most once under a folder, however many of its files differ from
// the reference's rest in letter case alone.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "relocation/census/census.h"
#include "relocation/census/listing_limits.h"

namespace picrelink {

struct PictureSearchLimits {
  int depth = 4;  // folders this far below the root are listed, no deeper
  int64_t entries = ListingLimits{}.entries;
  std::chrono::milliseconds time = ListingLimits{}.time;
};

struct PictureSuggestion {
  std::u16string newFolder;  // where the pictures are
  int32_t level = 1;         // 0: the pictures' own folder, 1: the one above
  std::u16string oldFolder;  // the folder the CSV names at that level
  // The references whose pictures are wanted: those into the detected folder
  // (at the seller's level), and those into oldFolder. At the seller's level
  // the two are one; at the other they differ (one picture folder of the
  // several that the folder above holds, or the folder above the one the
  // seller named), and a run into newFolder rewrites only the latter: the
  // others stay where they point, missing, and must show as such.
  int64_t checked = 0;
  // Of them, the references into oldFolder with their picture under
  // newFolder: what the picture check finds after a run from oldFolder to
  // newFolder (letter case aside), and what is weighed against the proposal.
  int64_t found = 0;
};

// Complete: the whole tree, to the depth, was listed.
using SearchStop = ListingStop;

struct PictureSearch {
  // Only when the search finds more pictures than the folder the check
  // looked in; that folder wins a tie.
  std::optional<PictureSuggestion> suggestion;
  // What the check found there (letter case aside), to compare with.
  int64_t proposalFound = 0;
  SearchStop stop = SearchStop::Complete;
  int64_t entries = 0;  // entries listed
  // Folders met that could not be listed: pictures in them are not counted.
  int64_t unreadableFolders = 0;
};

// Searches the tree under root for the pictures of the CSV whose census and
// picture check are check (the new folder it was checked against is what a
// suggestion must beat). Reads the CSV once more for the references' rests.
// Nothing is searched without a detected folder. A set cancel flag stops it
// with Cancelled (from relocation/run/adjustment_run.h); errors of reading
// the CSV propagate, folders that cannot be listed are passed over and
// counted.
PictureSearch SearchPictures(std::u16string_view csvPath, const CheckResult& check,
                             std::u16string_view root, const PictureSearchLimits& limits = {},
                             const std::atomic<bool>* cancel = nullptr);

// The folder holding the CSV, as the search's root: its absolute folder with
// the trailing separator.
std::u16string CsvFolder(std::u16string_view csvPath);

// The level text that names level (0 or 1), as the level edit shows it.
std::u16string LevelTextOf(int32_t level);

}  // namespace picrelink
