// check's suggestion, auto --find-pictures, and restore: a package whose CSV
// names D:\旧\图片\宝贝\1.jpg and 2.jpg, unpacked beside its pictures in
// another layout than the proposal's.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli.h"
#include "cli/report.h"
#include "core/utf.h"
#include "relocation/census/picture_search.h"
#include "tests/support/cli_call.h"
#include "tests/support/test_files.h"

namespace picrelink {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

using Result = test::CliResult;
using test::Cli;
using test::Holds;

// Paths with Chinese names the same way on every system: made from UTF-8,
// passed as the program's arguments are, and shown as its output shows them.
fs::path P(std::string_view utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }
std::string Arg(const fs::path& path) { return ToNativeBytes(path.u16string()); }
std::string Shown(const fs::path& path) { return ToUtf8(path.u16string()); }

// Names lists a folder's entries sorted (the std::set) and joined by single spaces, so the result
// does not depend on the order of directory_iterator. An empty folder gives "", and a folder
// holding only the CSV gives "goods.csv".
std::string Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(Shown(entry.path().filename()));
  }
  std::string joined;
  for (const std::string& name : names) joined += (joined.empty() ? "" : " ") + name;
  return joined;
}

const std::string kListing = test::Utf16FileBytes(
    u"标题,描述\r\n"
    u"\"宝贝一\",\"<img src=\"\"D:\\旧\\图片\\宝贝\\1.jpg\"\">\"\r\n"
    u"\"宝贝二\",\"<img src=\"\"file:///D:/旧/图片/宝贝/2.jpg\"\">\"\r\n");

class FindAndUndoTest : public ::testing::Test {
 protected:
  // Each test starts with the CSV alone in the shop folder, with no pictures beside it.
  void SetUp() override {
    fs::create_directories(shop);
    WriteBytes(csv, kListing);
  }
  // Paths are given with "/" and turned into paths by P. Missing parent folders are created, and
  // every file holds the same four bytes.
  void Pictures(const std::vector<std::string>& files) {
    for (const std::string& file : files) {
      fs::create_directories((shop / P(file)).parent_path());
      WriteBytes(shop / P(file), "jpeg");
    }
  }
  // The bytes relocate writes with the given folders, on a copy of the CSV.
  std::string RelocatedBytes(const std::string& oldFolder, const fs::path& newFolder) {
    // Relocate works on a copy so the real CSV stays untouched, and its bytes become the expected
    // result for auto. EXPECT_EQ only records a failed status and still returns the bytes.
    const fs::path copy = dir.path() / "copy.csv";
    WriteBytes(copy, ReadBytes(csv));
    EXPECT_EQ(Cli({"relocate", Arg(copy), oldFolder, Arg(newFolder)}).status, 0);
    return ReadBytes(copy);
  }

  // dir must stay the first member: shop and csv are initialized from dir.path(), and members
  // initialize in declaration order.
  TempDir dir;
  fs::path shop = dir.path() / P("店铺");
  fs::path csv = shop / "goods.csv";
};

// The pictures sit under 宝贝图片/宝贝, so level 1 maps the CSV's D:\旧\图片 to shop/宝贝图片 and keeps
// 宝贝\1.jpg, which exists. The CSV's own layout finds none of them, so check reports found 0 and
// makes a suggestion.
TEST_F(FindAndUndoTest, CheckSaysWhereThePicturesAre) {
  Pictures({"宝贝图片/宝贝/1.jpg", "宝贝图片/宝贝/2.jpg"});
  const Result json = Cli({"check", "--json", Arg(csv)});
  // Status 4 goes with found 0 here, while the next test, where the pictures are found, expects 0.
  EXPECT_EQ(json.status, 4);
  const Json object = Json::parse(json.out);
  EXPECT_EQ(object["pictures"]["found"], 0);
  const Json& suggestion = object["suggestion"];
  ASSERT_TRUE(suggestion.is_object()) << json.out;
  EXPECT_EQ(Shown(P(suggestion["new_folder"].get<std::string>())), Shown(shop / P("宝贝图片")));
  EXPECT_EQ(suggestion["level"], 1);
  EXPECT_EQ(suggestion["checked"], 2);
  EXPECT_EQ(suggestion["found"], 2);

  // The same suggestion, printed as text in each language.
  const Result chinese = Cli({"check", Arg(csv)}, Language::Chinese);
  EXPECT_TRUE(Holds(chinese.out, "图片在 " + Shown(shop / P("宝贝图片")) + " 下找到 2/2 张"))
      << chinese.out;
  const Result english = Cli({"check", Arg(csv)});
  EXPECT_TRUE(Holds(english.out, "Pictures found under " + Shown(shop / P("宝贝图片")) + ": 2/2"))
      << english.out;
}

// The pictures are under 图片/宝贝, the layout the test name calls the proposal's, and a second copy
// is under 别处. Because that layout already finds them, no other folder is suggested.
TEST_F(FindAndUndoTest, NoSuggestionWhenTheProposalFindsThem) {
  Pictures({"图片/宝贝/1.jpg", "图片/宝贝/2.jpg", "别处/宝贝/1.jpg", "别处/宝贝/2.jpg"});
  const Result json = Cli({"check", "--json", Arg(csv)});
  EXPECT_EQ(json.status, 0);
  EXPECT_TRUE(Json::parse(json.out)["suggestion"].is_null()) << json.out;
  EXPECT_FALSE(Holds(Cli({"check", Arg(csv)}).out, "Pictures found under"));
}

// Only item1's pictures unpacked, flat, of a CSV that names item1 to item3:
// the run at level 0 would find 3 of the 9, and the seller reads so.
TEST_F(FindAndUndoTest, CountsAgainstEveryReferenceTheCsvNames) {
  // The loop builds nine rows, item1 to item3 times 1 to 3, each naming D:\旧\图片\itemN\K.jpg.
  std::u16string listing = u"标题,描述\r\n";
  for (const char16_t* item : {u"item1", u"item2", u"item3"}) {
    for (const char16_t* picture : {u"1", u"2", u"3"}) {
      listing += u"\"宝贝\",\"<img src=\"\"D:\\旧\\图片\\" + std::u16string(item) + u"\\" +
                 picture + u".jpg\"\">\"\r\n";
    }
  }
  WriteBytes(csv, test::Utf16FileBytes(listing));
  // At level 0 宝贝图片 stands for a single itemN folder, so only that item's 3 references resolve.
  // The other 6 keep their folders and count as not found, which gives 3/9 rather than 3/3.
  Pictures({"宝贝图片/1.jpg", "宝贝图片/2.jpg", "宝贝图片/3.jpg"});

  const Result json = Cli({"check", "--json", Arg(csv)});
  const Json object = Json::parse(json.out);
  EXPECT_EQ(object["pictures"]["checked"], 9);
  const Json& suggestion = object["suggestion"];
  ASSERT_TRUE(suggestion.is_object()) << json.out;
  EXPECT_EQ(suggestion["level"], 0);
  EXPECT_EQ(suggestion["checked"], 9);
  EXPECT_EQ(suggestion["found"], 3);
  const Result text = Cli({"check", Arg(csv)});
  EXPECT_TRUE(
      Holds(text.out, "Pictures found under " + Shown(shop / P("宝贝图片")) + ": 3/9 at level 0"))
      << text.out;

  // The run reports the same count against all nine references.
  const Result run = Cli({"auto", "--find-pictures", Arg(shop)});
  EXPECT_TRUE(Holds(run.out, "3/9 pictures there (0 under the proposed folder)")) << run.out;
}

#ifndef _WIN32
// The test runs on Unix only. 锁住 holds a picture but is made unlistable, so the search can find
// only the two under 宝贝图片.
TEST_F(FindAndUndoTest, CheckSaysWhichFoldersTheSearchCouldNotRead) {
  Pictures({"宝贝图片/宝贝/1.jpg", "宝贝图片/宝贝/2.jpg", "锁住/宝贝/1.jpg"});
  fs::permissions(shop / P("锁住"), fs::perms::none);
  std::error_code listed;
  const fs::directory_iterator probe(shop / P("锁住"), listed);
  // A user who can still list the locked folder, such as the superuser, would make the test
  // meaningless, so the test is skipped.
  if (!listed) GTEST_SKIP() << "the superuser lists any folder";

  const Json object = Json::parse(Cli({"check", "--json", Arg(csv)}).out);
  // An unreadable folder does not stop the search: stop stays "complete" and the readable pictures
  // are still found.
  EXPECT_EQ(object["picture_search"]["unreadable_folders"], 1) << object.dump();
  EXPECT_EQ(object["picture_search"]["stop"], "complete") << object.dump();
  EXPECT_EQ(object["suggestion"]["found"], 2) << object.dump();
  const Result text = Cli({"check", Arg(csv)});
  EXPECT_TRUE(Holds(text.out,
                    "\nThe search for the pictures could not read 1 folder; pictures in it were "
                    "not counted\n"))
      << text.out;
}
#endif

// How far the search got, as check prints it: the limit it stopped at and
// the folders it could not read, each its own line and key.
TEST(SearchReport, SaysWhereTheSearchDidNotLook) {
  // Each row gives a stop reason and an unreadable count, the JSON name of the stop, and the exact
  // lines expected. "" means nothing is printed for a search that finished and read everything.
  const struct {
    const char* what;
    SearchStop stop;
    int64_t unreadable;
    std::string stopName;
    std::string lines;
  } cases[] = {
      {"complete", SearchStop::Complete, 0, "complete", ""},
      {"entry limit", SearchStop::EntryLimit, 0, "entry_limit",
       "The search for the pictures stopped after 200,000 entries; the folders past them were not "
       "searched\n"},
      {"time limit", SearchStop::TimeLimit, 0, "time_limit",
       "The search for the pictures stopped after 2 s; the folders not listed by then were not "
       "searched\n"},
      {"one unreadable", SearchStop::Complete, 1, "complete",
       "The search for the pictures could not read 1 folder; pictures in it were not counted\n"},
      {"both", SearchStop::EntryLimit, 1234, "entry_limit",
       "The search for the pictures stopped after 200,000 entries; the folders past them were not "
       "searched\nThe search for the pictures could not read 1,234 folders; pictures in them "
       "were not counted\n"},
  };
  // Each case prints the search's limit lines and checks the JSON through a dump and parse round
  // trip. Counts carry thousands separators (200,000 and 1,234), and the noun follows the count:
  // "1 folder" but "1,234 folders".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PictureSearch search;
    search.stop = c.stop;
    search.entries = 200000;
    search.unreadableFolders = c.unreadable;
    std::ostringstream out;
    cli::PrintSuggestion(out, search, 1, true, Language::English);
    EXPECT_EQ(out.str(), c.lines);
    EXPECT_EQ(
        Json::parse(cli::SearchJson(search).dump()),
        (Json{{"stop", c.stopName}, {"entries", 200000}, {"unreadable_folders", c.unreadable}}));
  }
  // A default search with only an unreadable count prints just the unreadable line in Chinese.
  PictureSearch unreadable;
  unreadable.unreadableFolders = 3;
  std::ostringstream chinese;
  cli::PrintSuggestion(chinese, unreadable, 1, true, Language::Chinese);
  EXPECT_EQ(chinese.str(), "查找图片时有 3 个目录无法读取，其中的图片未计入\n");
}

// One parameter of AutoFindPicturesTest. name becomes the test's suffix through the lambda given
// to INSTANTIATE_TEST_SUITE_P.
struct FoundLayout {
  std::string name;
  std::vector<std::string> pictures;
  std::string folder;     // where the pictures are, under the CSV's folder
  std::string oldFolder;  // the folder the CSV names at the level taken
  std::string level;      // the level line, when the level changes
};

// Deriving from FindAndUndoTest gives each layout a fresh folder and CSV.
class AutoFindPicturesTest : public FindAndUndoTest,
                             public ::testing::WithParamInterface<FoundLayout> {};

// Without --find-pictures, auto must exit 1 and leave the CSV as it was. With the flag, its bytes
// must equal what relocate writes for the layout's old and new folders.
TEST_P(AutoFindPicturesTest, RewritesToWhereThePicturesAre) {
  const FoundLayout& layout = GetParam();
  Pictures(layout.pictures);
  const std::string original = ReadBytes(csv);

  // Without the flag auto is as it was: the proposal is missing, nothing written.
  EXPECT_EQ(Cli({"auto", Arg(shop)}).status, 1);
  EXPECT_EQ(ReadBytes(csv), original);

  const std::string expected = RelocatedBytes(layout.oldFolder, shop / P(layout.folder));
  const Result r = Cli({"auto", "--find-pictures", Arg(shop)});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(ReadBytes(csv), expected);
  EXPECT_TRUE(Holds(r.out, "New folder: " + Shown(shop / P(layout.folder)) + "\n")) << r.out;
  EXPECT_TRUE(Holds(r.out, "Folder named in the CSV: " + layout.oldFolder + "\n")) << r.out;
  EXPECT_TRUE(Holds(r.out, "2/2 pictures there (0 under the proposed folder)")) << r.out;
  // The "Level: 0" line is printed only when the level taken is 0, which is the layout whose level
  // field is non-empty.
  EXPECT_EQ(Holds(r.out, "Level: 0\n"), !layout.level.empty()) << r.out;
}

// In UnderAnotherName the 宝贝 folder is kept, so D:\旧\图片 is replaced and there is no level line. In
// OwnFolderAlone the pictures are flat, so D:\旧\图片\宝贝 is replaced at level 0.
INSTANTIATE_TEST_SUITE_P(
    Layouts, AutoFindPicturesTest,
    ::testing::Values(FoundLayout{"UnderAnotherName",
                                  {"宝贝图片/宝贝/1.jpg", "宝贝图片/宝贝/2.jpg"},
                                  "宝贝图片",
                                  "D:\\旧\\图片",
                                  ""},
                      // The pictures' own folder alone, under another name: level 0.
                      FoundLayout{"OwnFolderAlone",
                                  {"宝贝图片/1.jpg", "宝贝图片/2.jpg"},
                                  "宝贝图片",
                                  "D:\\旧\\图片\\宝贝",
                                  "0"}),
    [](const ::testing::TestParamInfo<FoundLayout>& layout) { return layout.param.name; });

// The backup holds the original bytes. The first restore puts it back and saves the rewritten
// bytes as 备份(2). The second restore takes the newest backup, (2), puts it back, and saves the
// original as (3). No backup is ever removed.
TEST_F(FindAndUndoTest, RestoreGivesBackTheBytesAndKeepsTheRewrittenOnes) {
  Pictures({"图片/宝贝/1.jpg", "图片/宝贝/2.jpg"});
  const std::string original = ReadBytes(csv);
  const Result run = Cli({"auto", "--backup", Arg(shop)});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string rewritten = ReadBytes(csv);
  ASSERT_NE(rewritten, original);
  // The run names what undoes it.
  EXPECT_TRUE(Holds(run.out, "To undo: picrelink-cli restore \"" + Shown(csv) + "\" (puts " +
                                 Shown(shop / P("goods_备份.csv")) + " back)"))
      << run.out;

  const Result restore = Cli({"restore", Arg(csv)});
  EXPECT_EQ(restore.status, 0) << restore.err;
  EXPECT_EQ(ReadBytes(csv), original);
  EXPECT_EQ(ReadBytes(shop / P("goods_备份.csv")), original);
  EXPECT_EQ(ReadBytes(shop / P("goods_备份(2).csv")), rewritten);
  EXPECT_TRUE(Holds(restore.out, Shown(shop / P("goods_备份(2).csv")))) << restore.out;
  EXPECT_TRUE(Holds(restore.out, "picrelink-cli restore \"" + Shown(csv) + "\"")) << restore.out;

  // A restore is undone by the next one, and nothing is lost on the way.
  EXPECT_EQ(Cli({"restore", Arg(csv)}).status, 0);
  EXPECT_EQ(ReadBytes(csv), rewritten);
  EXPECT_EQ(ReadBytes(shop / P("goods_备份(3).csv")), original);
  EXPECT_EQ(ReadBytes(shop / P("goods_备份(2).csv")), rewritten);
  EXPECT_EQ(ReadBytes(shop / P("goods_备份.csv")), original);
}

// The seller deleted the CSV: its backups are never taken for it, auto says
// how to put the newest back, and restore does.
TEST_F(FindAndUndoTest, BackupsAloneAreNotRewrittenAndRestorePutsTheNewestBack) {
  // The CSV is renamed to the newest backup and an older backup is added, so the folder has
  // backups but no CSV. Names is taken before the run to show that nothing is written.
  Pictures({"图片/宝贝/1.jpg", "图片/宝贝/2.jpg"});
  fs::rename(csv, shop / P("goods_备份(2).csv"));
  WriteBytes(shop / P("goods_备份.csv"), "an older listing");
  const std::string names = Names(shop);
  const std::string restoreLine = "picrelink-cli restore \"" + Shown(csv) + "\"";

  const Result json = Cli({"auto", "--backup", "--json", Arg(shop)});
  // Status 3 and outcome no_csv. The message names the restore command and the newest backup,
  // 备份(2), not 备份.
  EXPECT_EQ(json.status, 3) << json.err;
  const Json object = Json::parse(json.out);
  EXPECT_EQ(object["outcome"], "no_csv");
  EXPECT_TRUE(Holds(object["message"].get<std::string>(), restoreLine)) << json.out;
  EXPECT_TRUE(Holds(object["message"].get<std::string>(), Shown(shop / P("goods_备份(2).csv"))));
  const Result chinese = Cli({"auto", "--backup", Arg(shop)}, Language::Chinese);
  EXPECT_EQ(chinese.status, 3);
  EXPECT_TRUE(Holds(chinese.err, "只有备份")) << chinese.err;
  EXPECT_TRUE(Holds(chinese.err, restoreLine)) << chinese.err;
  EXPECT_EQ(Names(shop), names) << "nothing is written";

  // Restore puts 备份(2) back as goods.csv and keeps it. There is no CSV to save, so no 备份(3)
  // appears.
  const Result restore = Cli({"restore", Arg(csv)});
  EXPECT_EQ(restore.status, 0) << restore.err;
  EXPECT_EQ(ReadBytes(csv), kListing);
  EXPECT_EQ(ReadBytes(shop / P("goods_备份(2).csv")), kListing);
  EXPECT_EQ(ReadBytes(shop / P("goods_备份.csv")), "an older listing");
  EXPECT_TRUE(Holds(restore.out, "There was no CSV")) << restore.out;
}

// With no backup, restore exits 3 and the folder keeps the CSV alone.
TEST_F(FindAndUndoTest, RestoreWithoutABackupDoesNothing) {
  const Result r = Cli({"restore", Arg(csv)});
  EXPECT_EQ(r.status, 3);
  EXPECT_TRUE(Holds(r.err, "no backup of " + Shown(csv))) << r.err;
  EXPECT_EQ(ReadBytes(csv), kListing);
  EXPECT_EQ(Names(shop), "goods.csv");
}

// A backup with the same bytes as the CSV is not restored: status 3, and no 备份(2) appears.
TEST_F(FindAndUndoTest, RestoreOfTheSameBytesWritesNothing) {
  WriteBytes(shop / P("goods_备份.csv"), kListing);
  const Result r = Cli({"restore", Arg(csv)});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(Names(shop), "goods.csv goods_备份.csv");
}

#ifndef _WIN32
// A read-only CSV makes restore fail with status 1. The CSV and its backup keep their bytes, and
// no new file is left in the folder.
TEST_F(FindAndUndoTest, ReadOnlyCsvIsRefusedAndNothingIsLost) {
  WriteBytes(shop / P("goods_备份.csv"), "older bytes");
  fs::permissions(csv, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const Result r = Cli({"restore", Arg(csv)});
  // Write permission is added back right after the run, before the checks read the files.
  fs::permissions(csv, fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Holds(r.err, "Cannot create file")) << r.err;
  EXPECT_EQ(ReadBytes(csv), kListing);
  EXPECT_EQ(ReadBytes(shop / P("goods_备份.csv")), "older bytes");
  EXPECT_EQ(Names(shop), "goods.csv goods_备份.csv");
}
#endif

}  // namespace
}  // namespace picrelink
