// The picture check's listing of a folder tree: links to folders are
// followed, each real folder once, and the listing stops at its limits, so
// that no layout of links holds a check or a run up or fills the memory; a
// picture named through a link is found all the same.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/utf.h"
#include "relocation/census/picture_check.h"
#include "tests/support/test_files.h"

namespace picrelink {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

#ifndef _WIN32  // links to folders need no privilege here, and loops are what this is about

struct LinkLayout {
  const char* name;
  std::vector<std::string> pictures;  // under pics/
  std::vector<std::pair<std::string, std::string>>
      links;               // a link under the test folder -> its target
  int outsideFolders = 0;  // outside/dN/M.jpg, 100 pictures each: a tree beyond pics/
  ListingLimits limits = {};
  std::vector<std::string> found;    // relative to pics/: found
  std::vector<std::string> missing;  // relative to pics/: not found
  ListingStop stop = ListingStop::Complete;
  int64_t files = -1;  // the index holds exactly this many (-1: no more than the limit)
};

void PrintTo(const LinkLayout& layout, std::ostream* os) { *os << layout.name; }

class PictureListingTable : public ::testing::TestWithParam<LinkLayout> {};

TEST_P(PictureListingTable, EachRealFolderIsListedOnceWithinTheLimits) {
  const LinkLayout& c = GetParam();
  test::TempDir dir;
  const fs::path pics = dir.path() / "pics";
  fs::create_directories(pics);
  for (const std::string& picture : c.pictures) {
    fs::create_directories((pics / picture).parent_path());
    test::WriteBytes(pics / picture, "jpg");
  }
  for (int d = 0; d < c.outsideFolders; ++d) {
    const fs::path folder = dir.path() / "outside" / ("d" + std::to_string(d));
    fs::create_directories(folder);
    for (int m = 0; m < 100; ++m) test::WriteBytes(folder / (std::to_string(m) + ".jpg"), "jpg");
  }
  for (const auto& [link, target] : c.links) {
    fs::create_directories((dir.path() / link).parent_path());
    fs::create_directory_symlink(target, dir.path() / link);
  }

  const Clock::time_point start = Clock::now();
  const PictureIndex index(dir.Folder() + u"pics", true, c.limits);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));

  EXPECT_TRUE(index.Exists());
  EXPECT_EQ(index.Stop(), c.stop);
  // Memory follows the entries, and they stop at the limit.
  EXPECT_LE(index.Entries(), c.limits.entries);
  if (c.files >= 0) {
    EXPECT_EQ(static_cast<int64_t>(index.Files()), c.files);
  }
  for (const std::string& path : c.found) {
    EXPECT_EQ(index.Find(FromUtf8(path)), PictureIndex::Lookup::Found) << path;
    // The lookup of a folder part and a name, as the run's last stage asks.
    const size_t slash = path.find_last_of("/\\");
    PictureIndex::Folder folder;
    PictureIndex::MakeFolder(FromUtf8(path.substr(0, slash + 1)), folder);
    EXPECT_EQ(index.Find(folder, FromUtf8(path.substr(slash + 1))), PictureIndex::Lookup::Found)
        << path;
  }
  for (const std::string& path : c.missing) {
    EXPECT_EQ(index.Find(FromUtf8(path)), PictureIndex::Lookup::Missing) << path;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, PictureListingTable,
    ::testing::Values(
        LinkLayout{"two links to the folder itself",
                   {"item/1.jpg", "2.jpg"},
                   {{"pics/a", "."}, {"pics/b", "."}},
                   0,
                   {},
                   {"item/1.jpg", "a/item/1.jpg", "a/b/a/b/2.jpg", "b\\a\\item\\1.jpg"},
                   {"a/item/2.jpg", "a/b/3.jpg"},
                   ListingStop::Complete,
                   2},
        LinkLayout{"two folders linking to each other",
                   {"x/1.jpg", "y/2.jpg"},
                   {{"pics/x/to-y", "../y"}, {"pics/y/to-x", "../x"}},
                   0,
                   {},
                   {"x/to-y/2.jpg", "x/to-y/to-x/1.jpg", "y/to-x/to-y/to-x/to-y/2.jpg"},
                   {"x/to-y/1.jpg"},
                   ListingStop::Complete,
                   2},
        LinkLayout{"a link above the folder of the tree that it names",
                   {"deep/item3/1.jpg"},
                   {{"pics/latest", "deep/item3"}},
                   0,
                   {},
                   {"deep/item3/1.jpg", "latest/1.jpg"},
                   {"latest/2.jpg"},
                   ListingStop::Complete,
                   1},
        LinkLayout{"a link to the folder above",
                   {"item/1.jpg"},
                   {{"pics/up", ".."}},
                   0,
                   {},
                   {"item/1.jpg", "up/pics/item/1.jpg", "up/pics/up/pics/item/1.jpg"},
                   {},
                   ListingStop::Complete,
                   1},
        // Breadth first: the folder's own pictures are listed before the
        // listing goes far down the link.
        LinkLayout{"a link to a large tree outside, cut at the entry limit",
                   {"item/1.jpg", "item/2.jpg"},
                   {{"pics/z", "../outside"}, {"outside/d0/loop", "../.."}},
                   40,
                   {.entries = 500},
                   {"item/1.jpg", "item/2.jpg"},
                   {},
                   ListingStop::EntryLimit},
        LinkLayout{"a tree cut at the time limit",
                   {"1.jpg", "item/1.jpg"},
                   {{"pics/z", "../outside"}},
                   3,
                   {.time = std::chrono::milliseconds(0)},
                   {"1.jpg"},
                   {"item/1.jpg", "z/d0/1.jpg"},
                   ListingStop::TimeLimit,
                   1}));

#endif  // _WIN32

// What the listing met reaches the tally: how it stopped and how far it got.
TEST(PictureListing, TheTallySaysWhereTheListingStopped) {
  test::TempDir dir;
  for (int i = 0; i < 30; ++i) {
    fs::create_directories(dir.path() / "pics" / ("item" + std::to_string(i)));
    test::WriteBytes(dir.path() / "pics" / ("item" + std::to_string(i)) / "1.jpg", "jpg");
  }
  const std::u16string pics = dir.Folder() + u"pics";
  const PictureTally whole = PictureChecker(u"D:\\old", pics).Tally();
  EXPECT_EQ(whole.listing, ListingStop::Complete);
  EXPECT_EQ(whole.listedEntries, 60);
  const PictureTally cut = PictureChecker(u"D:\\old", pics, {.entries = 40}).Tally();
  EXPECT_EQ(cut.listing, ListingStop::EntryLimit);
  EXPECT_EQ(cut.listedEntries, 40);
}

}  // namespace
}  // namespace picrelink
