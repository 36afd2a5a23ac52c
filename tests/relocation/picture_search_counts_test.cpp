// The search counts as the picture check counts after the run it offers: a
// table of packages whose files would be counted otherwise (names that differ
// in letter case or in composition alone, names that hold "\", URLs that a
// browser cuts), and of CSVs whose references a run at the suggested level
// would not all rewrite. The CSV names D:\店铺\图片\itemN\...; the files lie
// under its folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/utf.h"
#include "relocation/census/census.h"
#include "relocation/census/picture_search.h"
#include "relocation/form_values.h"
#include "relocation/references/detection.h"
#include "tests/support/test_files.h"

namespace picrelink::search_counts {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// é composed (one unit) and decomposed (e and the combining acute accent),
// in a file name (UTF-8) and in a reference.
constexpr std::string_view kComposed = "\xC3\xA9";
constexpr std::string_view kDecomposed = "e\xCC\x81";
constexpr std::u16string_view kComposed16 = u"\u00E9";

struct Package {
  std::string name;
  std::string level;                   // the seller's level text
  std::vector<std::u16string> values;  // what the CSV's src="" hold, one item each
  std::vector<std::string> files;      // under the CSV's folder, "/" between folders
  std::string folder;                  // the suggestion, relative to the CSV's folder; "" none
  int32_t suggestedLevel = 1;
  int64_t checked = 0;
  int64_t found = 0;
};

void PrintTo(const Package& package, std::ostream* out) { *out << package.name; }

fs::path P(std::string_view utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

// pictures 1.jpg ... of items item1 ..., as paths under D:\店铺\图片.
std::vector<std::u16string> Items(int items, int pictures) {
  std::vector<std::u16string> values;
  for (int item = 1; item <= items; ++item) {
    for (int picture = 1; picture <= pictures; ++picture) {
      values.push_back(u"D:\\店铺\\图片\\item" + FromUtf8(std::to_string(item)) + u"\\" +
                       FromUtf8(std::to_string(picture)) + u".jpg");
    }
  }
  return values;
}

std::vector<std::string> Files(std::string_view folder, const std::vector<std::string>& names) {
  std::vector<std::string> files;
  for (const std::string& name : names) files.push_back(std::string(folder) + "/" + name);
  return files;
}

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class PictureSearchCountsTest : public testing::TestWithParam<Package> {};

TEST_P(PictureSearchCountsTest, PromisesWhatTheCheckAfterTheRunFinds) {
  const Package& package = GetParam();
  TempDir dir;
  const fs::path shop = dir.path() / P("店铺");
  fs::create_directories(shop);
  std::u16string listing = u"标题,描述\r\n";
  for (const std::u16string& value : package.values) {
    listing += u"\"宝贝\",\"<img src=\"\"" + value + u"\"\">\"\r\n";
  }
  test::WriteBytes(shop / "goods.csv", test::Utf16FileBytes(listing));
  for (const std::string& file : package.files) {
    fs::create_directories((shop / P(file)).parent_path());
    test::WriteBytes(shop / P(file), "jpeg");
  }
  const std::u16string csv = (shop / "goods.csv").u16string();
  const std::u16string levelText = FromUtf8(package.level);
  MemoryFormValues values;
  values.levelText = levelText;
  const CheckResult check =
      CheckCsv(csv, levelText, ProposedNewFolder(csv, DetectImageFolder(csv, values)));
  ASSERT_TRUE(check.pictures.has_value());
  const PictureSearch search = SearchPictures(csv, check, CsvFolder(csv));

  if (package.folder.empty()) {
    EXPECT_FALSE(search.suggestion.has_value())
        << ToUtf8(search.suggestion->newFolder) << " " << search.suggestion->found << "/"
        << search.suggestion->checked;
    return;
  }
  ASSERT_TRUE(search.suggestion.has_value());
  const PictureSuggestion& suggestion = *search.suggestion;
  EXPECT_EQ(ToUtf8(test::ToPath(suggestion.newFolder).lexically_relative(shop).generic_u16string()),
            package.folder);
  EXPECT_EQ(suggestion.level, package.suggestedLevel);
  EXPECT_EQ(suggestion.checked, package.checked);
  EXPECT_EQ(suggestion.found, package.found);

  // The check with the suggestion's values, as after the run that takes it,
  // finds what the search promised.
  MemoryFormValues suggested;
  suggested.levelText = LevelTextOf(suggestion.level);
  EXPECT_EQ(DetectImageFolder(csv, suggested), suggestion.oldFolder);
  const CheckResult again = CheckCsv(csv, suggested.levelText, suggestion.newFolder);
  ASSERT_TRUE(again.pictures.has_value());
  EXPECT_EQ(again.pictures->found + again.pictures->foundIgnoringCase, suggestion.found);
  // Counted against every reference the seller's check counts, at least.
  EXPECT_GE(suggestion.checked, check.pictures->checked);
  EXPECT_GE(suggestion.checked, again.pictures->checked);
  if (suggestion.level == check.census.level) {
    EXPECT_EQ(suggestion.checked, check.pictures->checked);
  }
}

std::vector<Package> Packages() {
  std::vector<Package> packages = {
      // a holds three of the four twice, in two letter cases: three found,
      // and b, which holds all four, is the folder.
      {"LetterCaseTwinsCountOnce", "1", Items(1, 4),
       Join(Files("a/item1", {"1.jpg", "1.JPG", "2.jpg", "2.JPG", "3.jpg", "3.JPG"}),
            Files("b/item1", {"1.jpg", "2.jpg", "3.jpg", "4.jpg"})),
       "b", 1, 4, 4},
      // The same with the twins in two folders whose names differ in case.
      {"TwinFoldersCountOnce", "1", Items(1, 4),
       Join(Files("a", {"Item1/1.jpg", "item1/1.jpg", "Item1/2.jpg", "item1/2.jpg", "item1/3.jpg"}),
            Files("b/item1", {"1.jpg", "2.jpg", "3.jpg", "4.jpg"})),
       "b", 1, 4, 4},
      // The proposal holds three of the four, each twice: no folder finds
      // more than its three, so nothing is offered (the proposal least).
      {"TwinsInTheProposalOfferNothing", "1", Items(1, 4),
       Join(Files("图片/item1", {"1.jpg", "1.JPG", "2.jpg", "2.JPG", "3.jpg", "3.JPG"}),
            Files("b/item1", {"1.jpg", "2.jpg", "3.jpg"})),
       ""},
      // a holds é composed and decomposed and 2.jpg: two of the three, as
      // the check finds; b holds all three.
      {"ComposedAndDecomposedTwinsCountOnce",
       "1",
       {u"D:\\店铺\\图片\\item1\\" + std::u16string(kComposed16) + u".jpg",
        u"D:\\店铺\\图片\\item1\\2.jpg", u"D:\\店铺\\图片\\item1\\3.jpg"},
       Files("a/item1",
             {std::string(kComposed) + ".jpg", std::string(kDecomposed) + ".jpg", "2.jpg"}),
       "a",
       1,
       3,
       2},
      // A name decomposed is another name than the reference's composed one:
      // the check does not find it, nor may the search.
      {"DecomposedNameIsAnotherName",
       "1",
       {u"D:\\店铺\\图片\\item1\\" + std::u16string(kComposed16) + u".jpg",
        u"D:\\店铺\\图片\\item1\\2.jpg"},
       Files("a/item1", {std::string(kDecomposed) + ".jpg", "2.jpg"}),
       "a",
       1,
       2,
       1},
      // Only item1's pictures were unpacked, flat: at level 0 the run would
      // rewrite item1's three and leave the other six missing.
      {"OnePictureFolderOfThree", "1", Items(3, 3), Files("宝贝图片", {"1.jpg", "2.jpg", "3.jpg"}),
       "宝贝图片", 0, 9, 3},
      // The other way round: the seller's level 0 names item1 alone, and the
      // folder above holds item2 as well, which the run at level 1 rewrites.
      {"TheFolderAboveHoldsMore", "0", Items(2, 3),
       Files("图片", {"item1/1.jpg", "item1/2.jpg", "item1/3.jpg", "item2/1.jpg", "item2/2.jpg",
                      "item2/3.jpg"}),
       "图片", 1, 6, 6},
      // A browser follows a file URL up to its query, and so does the check.
      {"UrlCutAtItsQuery",
       "1",
       {u"file:///D:/店铺/图片/item1/1.jpg?v=2", u"D:\\店铺\\图片\\item1\\2.jpg"},
       Files("a/item1", {"1.jpg", "2.jpg"}),
       "a",
       1,
       2,
       2},
      // A page reads a&amp;b.jpg as a&b.jpg, and so does the check.
      {"CharacterReferenceRead",
       "1",
       {u"D:\\店铺\\图片\\item1\\a&amp;b.jpg", u"D:\\店铺\\图片\\item1\\2.jpg"},
       Files("a/item1", {"a&b.jpg", "2.jpg"}),
       "a",
       1,
       2,
       2},
      // A reference to the folder itself is looked up by the check, and is
      // never found.
      {"TheFolderItselfCounts",
       "1",
       {u"D:\\店铺\\图片\\item1\\1.jpg", u"D:\\店铺\\图片\\item1\\2.jpg", u"D:\\店铺\\图片\\"},
       Files("a/item1", {"1.jpg", "2.jpg"}),
       "a",
       1,
       3,
       2},
  };
#ifndef _WIN32
  // What a Windows zip leaves unpacked here: files named "item1\1.jpg".
  // The check takes no "\" in a name for a separator, so no picture is there.
  packages.push_back({"BackslashNamesAreNoFolders", "1", Items(1, 3),
                      Files("宝贝图片", {"item1\\1.jpg", "item1\\2.jpg", "item1\\3.jpg"}), ""});
  // A folder named "x\item1" holds the pictures themselves: level 0, not
  // the CSV's folder at level 1 as if it held x/item1/.
  packages.push_back({"BackslashInAFolderName", "1", Items(1, 2),
                      Files("x\\item1", {"1.jpg", "2.jpg"}), "x\\item1", 0, 2, 2});
#endif
  return packages;
}

INSTANTIATE_TEST_SUITE_P(Packages, PictureSearchCountsTest, testing::ValuesIn(Packages()),
                         [](const testing::TestParamInfo<Package>& package) {
                           return package.param.name;
                         });

}  // namespace
}  // namespace picrelink::search_counts
