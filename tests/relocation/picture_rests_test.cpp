// The rests the picture search looks the tree's files up by, against reading
// every reference whole (ParseReference, its path's beginning, its rest).
#include "relocation/census/picture_rests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>

#include "core/utf.h"
#include "relocation/references/reference_spelling.h"

namespace picrelink {
namespace {

struct PlainRests {
  int64_t references = 0;
  int64_t alone = 0;
  size_t deepest = 0;
  std::map<std::u16string, int64_t> counts;
};

// Every reference read whole, as the picture check reads it: its path
// decoded and cut where a browser stops following a file URL, its folder
// compared; a reference into the folder counts whether or not a rest is left
// behind it (the check looks it up all the same).
void TakePlain(std::u16string_view value, const std::array<std::u16string, 2>& oldFolders,
               std::array<PlainRests, 2>& levels) {
  ParsedReference parsed;
  if (!ParseReference(value, parsed) || (parsed.spelling & kSpellingLocal) != 0) return;
  const std::u16string_view path = std::u16string_view(parsed.path).substr(0, parsed.browserLength);
  std::array<bool, 2> into{};
  for (size_t level = 0; level < 2; ++level) {
    const std::u16string& folder = oldFolders[level];
    if (folder.empty() || !PathBeginsWithFolder(path, folder, true)) continue;
    into[level] = true;
    ++levels[level].references;
    std::u16string key;
    AppendKey(path.substr(std::min(path.size(), folder.size())), key);
    if (key.empty()) continue;
    ++levels[level].counts[key];
    levels[level].deepest = std::max(levels[level].deepest, KeyComponents(key));
  }
  if (into[0] != into[1]) ++levels[into[0] ? 0 : 1].alone;
}

TEST(PictureRestsProperty, CountsWhatReadingEveryReferenceCounts) {
  // Heads of every spelling and some that are none; then units of every
  // kind that a rest may hold, escapes of separators among them.
  static const std::u16string kHeads[] = {
      u"D:\\a", u"d:\\A", u"D:/a", u"file:///D:/a", u"file:///d:\\A", u"FILE:///D:/a",
      u"file:///D:%5Ca", u"file:/D:/a", u"file:///srv/a", u"/srv/a", u"http://x/a", u"\\\\srv\\a",
      u"file://localhost/D:/a", u"file:///D:/a%20", u"D:\\", u"file:///", u"file://localhost/",
      // Nearly a drive: no letter, no separator behind it.
      u"1:\\a", u"file:///D:a", u"file:///1:/a"};
  static const std::u16string kParts[] = {u"\\",    u"/",   u"b", u"B",  u"%41",
                                          u"%2F",   u"%5C", u"%", u"图", u"\\\\",
                                          u"c.jpg", u"#",   u"?", u":",  u"&amp;"};
  // The folders the CSV names at each level, as detection gives them: a
  // drive's root (the only one with a separator at its end), another letter
  // case, "/" for "\", a name going on past another, none.
  static const std::u16string kFolders[] = {u"D:\\a",  u"D:\\a\\b", u"d:\\A",  u"D:\\",    u"d:/a",
                                            u"D:\\ab", u"",         u"/srv/a", u"D:\\a\\B"};
  std::mt19937 rng(4242u);
  int64_t counted = 0;
  for (int round = 0; round < 3500; ++round) {
    std::array<Rests, 2> levels;
    std::array<std::u16string, 2> oldFolders;
    for (size_t level = 0; level < 2; ++level) {
      oldFolders[level] = kFolders[rng() % std::size(kFolders)];
      levels[level].oldFolder = oldFolders[level];
    }
    RestCollector collector(levels);
    std::array<PlainRests, 2> plain;
    std::u16string trace;
    const int values = 1 + static_cast<int>(rng() % 20);
    for (int v = 0; v < values; ++v) {
      std::u16string value = kHeads[rng() % std::size(kHeads)];
      const int parts = static_cast<int>(rng() % 8);
      for (int k = 0; k < parts; ++k) value += kParts[rng() % std::size(kParts)];
      trace += value + u" ";
      // Where the raw path is said to be the path, it is ParseReference's.
      size_t pathStart = 0;
      bool local = false;
      if (RawReferencePath(value, pathStart, local)) {
        ParsedReference parsed;
        ASSERT_TRUE(ParseReference(value, parsed)) << ToUtf8(value);
        std::u16string raw = value.substr(pathStart);
        if (parsed.form == kUrlForm && !local) std::replace(raw.begin(), raw.end(), u'/', u'\\');
        ASSERT_EQ(ToUtf8(raw), ToUtf8(parsed.path)) << ToUtf8(value);
        ASSERT_EQ(pathStart, parsed.pathStart) << ToUtf8(value);
        ASSERT_EQ(local, (parsed.spelling & kSpellingLocal) != 0) << ToUtf8(value);
      }
      collector.Take(value);
      TakePlain(value, oldFolders, plain);
    }
    SCOPED_TRACE(ToUtf8(trace) + "under " + ToUtf8(oldFolders[0]) + " and " +
                 ToUtf8(oldFolders[1]));
    for (size_t level = 0; level < 2; ++level) {
      std::map<std::u16string, int64_t> counts;
      std::set<size_t> places;
      for (const auto& [key, rest] : levels[level].counts) {
        counts[std::u16string(key)] = rest.references;
        places.insert(rest.index);
      }
      ASSERT_EQ(levels[level].references, plain[level].references);
      ASSERT_EQ(levels[level].alone, plain[level].alone);
      ASSERT_EQ(levels[level].deepest, plain[level].deepest);
      ASSERT_EQ(counts, plain[level].counts);
      // Each rest has a place of its own among the level's, from 0 on.
      ASSERT_EQ(places.size(), counts.size());
      if (!places.empty()) {
        ASSERT_EQ(*places.rbegin(), places.size() - 1);
      }
      counted += plain[level].references;
    }
  }
  // The generator must reach rests that count.
  EXPECT_GT(counted, 5000);
}

}  // namespace
}  // namespace picrelink
