#include "relocation/census/picture_check.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <exception>
#include <unordered_map>

#include "core/path_helpers.h"
#include "core/platform.h"
#include "relocation/references/html_references.h"
#include "relocation/references/reference_spelling.h"

namespace picrelink {
namespace {

#ifdef _WIN32
constexpr bool kNamesIgnoreCase = true;
#else
constexpr bool kNamesIgnoreCase = false;
#endif

// No picture folder is this deep.
constexpr int kDeepestFolder = 48;
// Local folders other than the new one that a check lists, at most.
constexpr size_t kLocalFolderLimit = 64;

// A relative path as the index keeps it: "/" between components, no empty
// components.
void Normalise(std::u16string_view relative, std::u16string& key) {
  key.clear();
  for (char16_t c : relative) {
    if (c == u'\\' || c == u'/') {
      if (!key.empty() && key.back() != u'/') key += u'/';
    } else {
      key += c;
    }
  }
  if (!key.empty() && key.back() == u'/') key.pop_back();
}

// A path to a folder as the index's aliases are keyed: letter case aside
// where names compare so.
std::u16string AliasKey(std::u16string_view folder) {
  std::u16string key(folder);
  if (kNamesIgnoreCase) {
    for (char16_t& c : key) c = FoldAscii(c);
  }
  return key;
}

struct IdentityHash {
  size_t operator()(const platform::FileIdentity& id) const {
    return std::hash<uint64_t>()(id.file * 0x9E3779B97F4A7C15ull ^ id.volume);
  }
};

// A folder of the tree waiting to be listed.
struct PendingFolder {
  std::u16string path;  // as the system takes it
  std::u16string key;   // relative to the root: empty, or components each followed by "/"
  int depth = 0;
};

}  // namespace

PictureIndex::PictureIndex(std::u16string_view root, bool wholeTree, const ListingLimits& limits)
    : root_(root), names_(kNamesIgnoreCase) {
  List(wholeTree ? kDeepestFolder : 1, limits);
}

void PictureIndex::List(int deepest, const ListingLimits& limits) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + limits.time;
  // Each real folder listed, and the path it was listed under.
  std::unordered_map<platform::FileIdentity, std::u16string, IdentityHash> listed;
  // Breadth first, so that a limit leaves out the deepest folders, and the
  // nearest path to a folder is the one it is listed under.
  std::deque<PendingFolder> pending;
  pending.push_back({root_, u"", 0});
  while (!pending.empty()) {
    const PendingFolder folder = std::move(pending.front());
    pending.pop_front();
    const bool isRoot = folder.depth == 0;
    // The root is always listed: whether it exists is the first answer.
    if (!isRoot && Clock::now() >= deadline) {
      stop_ = ListingStop::TimeLimit;
      return;
    }
    // Only a whole tree can meet a folder twice.
    if (deepest > 1) {
      if (const std::optional<platform::FileIdentity> id = platform::IdentityOf(folder.path)) {
        const auto [first, isNew] = listed.try_emplace(*id, folder.key);
        if (!isNew) {
          aliases_.try_emplace(AliasKey(folder.key), first->second);
          continue;
        }
      }
    }
    // One entry more than there is room for tells that the limit cut it.
    const int64_t room = std::max<int64_t>(limits.entries - entries_, 0);
    std::vector<platform::FolderEntry> entries;
    try {
      entries = platform::ListFolder(folder.path, static_cast<size_t>(room) + 1);
    } catch (const std::exception&) {
      if (!isRoot) ++unreadable_;
      continue;
    }
    if (isRoot) exists_ = true;
    if (static_cast<int64_t>(entries.size()) > room) {
      entries.resize(static_cast<size_t>(room));
      stop_ = ListingStop::EntryLimit;
    }
    entries_ += static_cast<int64_t>(entries.size());
    // A folder's own subfolders go before its links, so that a folder of the
    // tree that a link also names is listed under its own path when both
    // are as near the root.
    std::stable_partition(entries.begin(), entries.end(),
                          [](const platform::FolderEntry& entry) { return !entry.isLink; });
    for (const platform::FolderEntry& entry : entries) {
      std::u16string key = folder.key + entry.name;
      if (!entry.isDirectory) {
        names_.Add(key);
      } else if (folder.depth + 1 < deepest) {
        key += u'/';
        pending.push_back({JoinFolder(folder.path, entry.name), std::move(key), folder.depth + 1});
      }
    }
    if (stop_ != ListingStop::Complete) return;
  }
}

namespace {

PictureIndex::Lookup AsLookup(PictureNames::Match match) {
  switch (match) {
    case PictureNames::Match::Exact:
      return PictureIndex::Lookup::Found;
    case PictureNames::Match::Folded:
      return PictureIndex::Lookup::FoundIgnoringCase;
    case PictureNames::Match::None:
      break;
  }
  return PictureIndex::Lookup::Missing;
}

}  // namespace

PictureIndex::Lookup PictureIndex::Find(std::u16string_view relative) const {
  thread_local std::u16string key;
  Normalise(relative, key);
  const size_t slash = key.rfind(u'/');
  const size_t nameStart = slash == std::u16string::npos ? 0 : slash + 1;
  const std::u16string_view folder = std::u16string_view(key).substr(0, nameStart);
  const std::u16string_view name = std::u16string_view(key).substr(nameStart);
  const Lookup found =
      AsLookup(names_.Find(folder, PictureNames::Continue(PictureNames::kEmptyHash, folder), name));
  return found == Lookup::Missing ? FindThroughAliases(folder, name) : found;
}

PictureIndex::Lookup PictureIndex::FindThroughAliases(std::u16string_view folder,
                                                      std::u16string_view name) const {
  if (aliases_.empty()) return Lookup::Missing;
  std::u16string path(folder);
  // Each step puts the path a folder was listed under in place of the
  // shortest alias the path begins with. No alias lies within a listed path,
  // so the next one can only end further on, in what followed the alias:
  // the steps are at most the path's components, however links loop.
  size_t from = 0;
  for (;;) {
    const std::u16string* listed = nullptr;
    size_t end = path.find(u'/', from);
    for (; end != std::u16string::npos; end = path.find(u'/', end + 1)) {
      const auto alias = aliases_.find(AliasKey(std::u16string_view(path).substr(0, end + 1)));
      if (alias != aliases_.end()) {
        listed = &alias->second;
        break;
      }
    }
    if (listed == nullptr) return Lookup::Missing;
    path = *listed + path.substr(end + 1);
    from = listed->size();
    const Lookup found =
        AsLookup(names_.Find(path, PictureNames::Continue(PictureNames::kEmptyHash, path), name));
    if (found != Lookup::Missing) return found;
  }
}

void PictureIndex::MakeFolder(std::u16string_view folder, Folder& out) {
  // As Normalise reads a path that goes on behind the folder: one "/"
  // for each run of separators that follows a component.
  out.path.clear();
  for (const char16_t c : folder) {
    if (c == u'\\' || c == u'/') {
      if (!out.path.empty() && out.path.back() != u'/') out.path += u'/';
    } else {
      out.path += c;
    }
  }
  out.hash = PictureNames::Continue(PictureNames::kEmptyHash, out.path);
}

PictureIndex::Lookup PictureIndex::Find(const Folder& folder, std::u16string_view name) const {
  const Lookup found = AsLookup(names_.Find(folder.path, folder.hash, name));
  return found == Lookup::Missing ? FindThroughAliases(folder.path, name) : found;
}

bool FolderDecidedBy(std::u16string_view path, std::u16string_view folder, size_t units) {
  if (folder.size() < units) return true;
  // The folder's first units against the path's: a difference among them
  // decides. (A trailing separator of the part is left out of the
  // comparison; that only ever says "not decided".)
  return units > 0 && units <= path.size() &&
         !PathBeginsWithFolder(path.substr(0, units), folder.substr(0, units), false);
}

PictureChecker::PictureChecker(std::u16string_view oldFolder, std::u16string_view newFolder,
                               const ListingLimits& limits)
    : oldFolder_(oldFolder),
      newIndex_(std::make_shared<const PictureIndex>(newFolder, true, limits)) {
  tally_.folder = newFolder;
  tally_.folderExists = newIndex_->Exists();
  tally_.unreadableFolders = newIndex_->UnreadableFolders();
  tally_.listing = newIndex_->Stop();
  tally_.listedEntries = newIndex_->Entries();
}

PictureChecker PictureChecker::LaterPart(const PictureChecker& first) {
  PictureChecker later;
  later.oldFolder_ = first.oldFolder_;
  later.newIndex_ = first.newIndex_;
  later.tally_.folder = first.tally_.folder;
  later.tally_.folderExists = first.tally_.folderExists;
  return later;  // the new folder's unreadable folders and listing are first's to tell
}

void PictureChecker::TakeListing(const PictureIndex& index) {
  tally_.unreadableFolders += index.UnreadableFolders();
  if (tally_.listing == ListingStop::Complete) tally_.listing = index.Stop();
}

bool PictureChecker::Listed(const std::u16string& folder) const {
  return std::any_of(localIndexes_.begin(), localIndexes_.end(),
                     [&folder](const auto& index) { return index->Root() == folder; });
}

bool PictureChecker::CanAbsorb(const PictureChecker& later) const {
  if (later.refusedFolder_) return false;
  size_t listed = localIndexes_.size();
  for (const auto& index : later.localIndexes_) listed += Listed(index->Root()) ? 0 : 1;
  return listed <= kLocalFolderLimit;
}

void PictureChecker::Absorb(PictureChecker&& later) {
  const PictureTally& more = later.tally_;
  tally_.checked += more.checked;
  tally_.found += more.found;
  tally_.foundIgnoringCase += more.foundIgnoringCase;
  tally_.missing += more.missing;
  tally_.missingElsewhere += more.missingElsewhere;
  tally_.fromOldChecked += more.fromOldChecked;
  tally_.fromOldFound += more.fromOldFound;
  tally_.notChecked += more.notChecked;
  for (const std::u16string& example : more.missingExamples) {
    if (tally_.missingExamples.size() == kMissingExamples) break;
    tally_.missingExamples.push_back(example);
  }
  for (auto& index : later.localIndexes_) {
    if (Listed(index->Root())) continue;
    TakeListing(*index);
    localIndexes_.push_back(std::move(index));
  }
}

PictureIndex::Lookup PictureChecker::Look(const PictureIndex& index, std::u16string_view rest) {
  // rest is read as a page reads it already (ParseReference): a&amp;b.jpg
  // is a&b.jpg there.
  const PictureIndex::Lookup lookup = index.Find(rest);
  if (Count(lookup, index)) {
    std::u16string key;
    Normalise(rest, key);
    MissingExample(index, std::move(key));
  }
  return lookup;
}

void PictureChecker::CheckName(const PictureIndex& index, const PictureIndex::Folder& folder,
                               std::u16string_view name) {
  if (Count(index.Find(folder, name), index)) {
    std::u16string key = folder.path;
    key += name;
    MissingExample(index, std::move(key));
  }
}

bool PictureChecker::Count(PictureIndex::Lookup lookup, const PictureIndex& index) {
  ++tally_.checked;
  switch (lookup) {
    case PictureIndex::Lookup::Found:
      ++tally_.found;
      return false;
    case PictureIndex::Lookup::FoundIgnoringCase:
      ++tally_.foundIgnoringCase;
      return false;
    case PictureIndex::Lookup::Missing:
      break;
  }
  ++tally_.missing;
  if (&index != newIndex_.get()) ++tally_.missingElsewhere;
  return tally_.missingExamples.size() < kMissingExamples;
}

void PictureChecker::MissingExample(const PictureIndex& index, std::u16string key) {
  if (platform::kLocalSeparator != u'/') std::replace(key.begin(), key.end(), u'/', u'\\');
  tally_.missingExamples.push_back(JoinFolder(index.Root(), key));
}

const PictureIndex* PictureChecker::IndexFor(const std::u16string& folder) {
  for (const auto& index : localIndexes_) {
    if (index->Root() == folder) return index.get();
  }
  if (localIndexes_.size() == kLocalFolderLimit) {
    refusedFolder_ = true;
    return nullptr;
  }
  localIndexes_.push_back(std::make_unique<PictureIndex>(folder, false));
  TakeListing(*localIndexes_.back());
  return localIndexes_.back().get();
}

bool PictureChecker::NeverChecks(const ParsedReference& reference, size_t folderLength) const {
  // Local references are looked for wherever they point.
  if ((reference.spelling & kSpellingLocal) != 0) return false;
  // Whether the path begins with the old folder is said by its first
  // folderLength units and the separator behind them only when the old
  // folder is not longer.
  if (oldFolder_.size() > folderLength) return false;
  return oldFolder_.empty() || !PathBeginsWithFolder(reference.path, oldFolder_, true);
}

void PictureChecker::Check(const ParsedReference& reference) {
  if (reference.browserLength < reference.path.size()) {
    // A browser follows the URL only up to its fragment or query.
    ParsedReference followed = reference;
    followed.path.resize(reference.browserLength);
    Check(followed);
    return;
  }
  CheckAt(Resolve(reference), reference);
}

void PictureChecker::CheckAt(const Target& target, const ParsedReference& reference) {
  if (target.index == nullptr) {
    ++tally_.notChecked;
    return;
  }
  const PictureIndex::Lookup lookup =
      Look(*target.index, std::u16string_view(reference.path).substr(target.restStart));
  if (target.fromOld) {
    ++tally_.fromOldChecked;
    if (lookup != PictureIndex::Lookup::Missing) ++tally_.fromOldFound;
  }
}

bool PictureChecker::ResolvedBy(const ParsedReference& reference, size_t units) const {
  return FolderDecidedBy(reference.path, tally_.folder, units) &&
         FolderDecidedBy(reference.path, oldFolder_, units);
}

PictureChecker::Target PictureChecker::Resolve(const ParsedReference& reference) {
  const std::u16string_view path = reference.path;
  if ((reference.spelling & kSpellingLocal) != 0) {
    // Already pointing at a folder of this machine: under the new folder, in
    // the old one (a local folder a run here wrote, the package moved since)
    // as under the new one, or wherever it points. When one of the two lies
    // inside the other, the longer one is what the path names.
    const bool inNew = PathBeginsWithFolder(path, tally_.folder, true);
    const bool inOld = !oldFolder_.empty() && PathBeginsWithFolder(path, oldFolder_, true);
    if (inNew && (!inOld || tally_.folder.size() >= oldFolder_.size())) {
      return {newIndex_.get(), std::min(path.size(), tally_.folder.size())};
    }
    if (inOld) return {newIndex_.get(), std::min(path.size(), oldFolder_.size()), true};
    // The picture's own folder alone is listed: the reference may point
    // anywhere on the machine, the root too.
    const size_t length = PictureFolderLength(reference, false);
    std::u16string own(path.substr(0, length));
    std::replace(own.begin(), own.end(), u'\\', u'/');
    return {IndexFor(own), length};
  }
  if (!oldFolder_.empty() && PathBeginsWithFolder(path, oldFolder_, true)) {
    return {newIndex_.get(), std::min(path.size(), oldFolder_.size()), true};
  }
  return {};
}

}  // namespace picrelink
