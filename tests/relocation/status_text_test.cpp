// What the window says before a run, for each case the seller meets.
#include "relocation/session/status_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/utf.h"
#include "relocation/run/preflight.h"
#include "relocation/run/run_summary.h"

namespace picrelink {
namespace {

// Builds a check of `references` references: 2 URLs and the rest paths, all in one detected
// folder. Of `checked` pictures, `missing` are absent. For example, Found(12345, true, 12345, 45)
// yields path 12,343, URL 2, with 12,300 found.
CheckResult Found(int64_t references, bool folderExists, int64_t checked, int64_t missing) {
  CheckResult check;
  check.census.hasText = true;
  check.census.references = references;
  check.census.byForm[kPathForm] = references - 2;
  check.census.byForm[kUrlForm] = 2;
  CensusFolder folder;
  folder.folder = u"D:\\店铺\\图片";
  folder.detected = true;
  folder.references = references;
  check.census.folders.push_back(folder);
  PictureTally pictures;
  pictures.folder = u"/srv/店铺/图片";
  pictures.folderExists = folderExists;
  pictures.checked = checked;
  pictures.found = checked - missing;
  pictures.missing = missing;
  pictures.missingExamples = {u"/srv/店铺/图片/item7/3.jpg"};
  check.pictures = pictures;
  return check;
}

// Each case looks for one fragment in the Chinese text; two English texts are compared whole.
TEST(StatusText, SaysWhatWasFoundOrWhyNothingCanBeShown) {
  // Only the CSV is set; every other input stays at its default.
  const auto input = [](std::u16string csv) {
    StatusInput in;
    in.csv = std::move(csv);
    return in;
  };
  StatusInput several = input(u"/srv/a.csv");
  // The first candidate is the one in use; the others are named in the given order.
  several.candidates = {u"/srv/a.csv", u"/srv/b.csv", u"/srv/a - 副本.csv"};
  several.check = Found(12345, true, 12345, 45);
  StatusInput utf8 = input(u"/srv/a.csv");
  utf8.encoding = CsvEncoding::Utf8;
  StatusInput none = input(u"/srv/a.csv");
  // An empty CheckResult holds no reference.
  none.check = CheckResult{};
  StatusInput missingFolder = input(u"/srv/a.csv");
  missingFolder.check = Found(3, false, 3, 3);
  StatusInput failed = input(u"/srv/a.csv");
  // A failure's message appears in the status as given.
  failed.error = u"Cannot open file \"/srv/a.csv\". Permission denied";
  // References that no run rewrites here are said beside the census, and
  // are why a CSV that holds only such shows no picture reference.
  StatusInput unrewritable = input(u"/srv/a.csv");
  unrewritable.check = Found(12345, true, 12345, 45);
  // 1,234 references that no run rewrites, shown after the census line.
  unrewritable.check->census.notRewritable = 1234;
  StatusInput onlyUnrewritable = input(u"/srv/a.csv");
  // The census finds no picture reference, but one that cannot be rewritten, so the status
  // explains why none is shown.
  onlyUnrewritable.check = CheckResult{};
  onlyUnrewritable.check->census.notRewritable = 1;

  const struct {
    const char* what;
    StatusInput in;
    std::string says;
  } cases[] = {
      {"no CSV", input(u""), "程序所在的文件夹里没有 CSV 文件"},
      {"several CSVs, and a census", several,
       "程序旁有 3 个 CSV 文件，使用的是“a.csv”（其余：b.csv、a - 副本.csv）。\n"
       "CSV 中共 12,345 处图片引用（路径 12,343，网址 2），指向 1 个目录；"
       "当前描述图片位置下找到 12,300 张，缺少 45 张。"},
      {"a UTF-8 CSV", utf8, "UTF-8"},
      {"no reference", none, "CSV 中没有找到图片引用"},
      {"the new folder missing", missingFolder, "当前描述图片位置“/srv/店铺/图片”不存在"},
      {"the census failed", failed, "Cannot open file"},
      {"references no run rewrites", unrewritable,
       "缺少 45 张。\n1,234 处引用的写法无法在此改写（UNC 路径 \\\\server\\share、"
       "file://主机/…、不带 file:/// 的 D:/…）：运行不会改动它们，请在上架工具中修改。"},
      {"only references no run rewrites", onlyUnrewritable,
       "等写法）。\n1 处引用的写法无法在此改写"},
  };
  // On a miss, the case name and the whole text are printed.
  for (const auto& c : cases) {
    const std::string text = ToUtf8(StatusText(c.in, Language::Chinese));
    EXPECT_NE(text.find(c.says), std::string::npos) << c.what << ": " << text;
  }
  // 12,345 checked less 45 missing gives the 12,300 found, and each count is grouped by thousands.
  EXPECT_EQ(
      ToUtf8(StatusText(several, Language::English)),
      "There are 3 CSV files beside the program; using \"a.csv\" (others: b.csv, a - 副本.csv).\n"
      "The CSV holds 12,345 picture references (path 12,343, URL 2) to 1 folder; in the new "
      "folder 12,300 found, 45 missing.");
  EXPECT_EQ(ToUtf8(StatusText(onlyUnrewritable, Language::English)),
            "The CSV holds no picture reference (looked for src=\"\"D:\\...\"\", "
            "src=\"\"file:///D:/...\"\" and their other spellings).\n"
            "1 reference names a picture in a way no run rewrites here (UNC paths "
            "\\\\server\\share, file://host/..., D:/... without file:///): the run leaves it as "
            "it is; change it in the listing tool.");
  // Nothing is said of them when there are none.
  EXPECT_EQ(ToUtf8(StatusText(several, Language::Chinese)).find("无法在此改写"), std::string::npos);
}

// Where the search did not look is said last, after the offer and the
// census, whether or not it offers a folder.
TEST(StatusText, SaysWhereTheSearchDidNotLook) {
  // A search that saw 200,000 entries and found 6 pictures, with the given stop reason and count
  // of unreadable folders. An offer adds a suggestion.
  const auto searched = [](SearchStop stop, int64_t unreadable, bool offer) {
    StatusInput in;
    in.csv = u"/srv/店铺/a.csv";
    in.check = Found(10, true, 10, 4);
    PictureSearch search;
    search.stop = stop;
    search.entries = 200000;
    search.unreadableFolders = unreadable;
    search.proposalFound = 6;
    if (offer) {
      search.suggestion = PictureSuggestion{u"/srv/店铺/宝贝图片", 1, u"D:\\店铺\\图片", 10, 8};
    }
    in.search = search;
    return in;
  };
  // 10 references split into path 8 and URL 2; 10 checked less 4 missing gives 6 found.
  const std::string census =
      "The CSV holds 10 picture references (path 8, URL 2) to 1 folder; in the new folder 6 "
      "found, 4 missing.";
  const struct {
    const char* what;
    StatusInput in;
    std::string english;  // behind the offer, when there is one
    std::string chinese;  // the end of the last line
  } cases[] = {
      {"a whole search", searched(SearchStop::Complete, 0, false), census,
       "当前描述图片位置下找到 6 张，缺少 4 张。"},
      {"the entry limit", searched(SearchStop::EntryLimit, 0, false),
       census +
           "\nThe search for the pictures stopped after 200,000 entries; the folders past them "
           "were not searched.",
       "查找图片在列出 200,000 个条目后停止，其余目录未查找。"},
      {"the time limit", searched(SearchStop::TimeLimit, 0, false),
       census +
           "\nThe search for the pictures stopped after 2 s; the folders not listed by then were "
           "not searched.",
       "查找图片 2 秒后停止，其余目录未查找。"},
      {"an unreadable folder, and an offer", searched(SearchStop::Complete, 1, true),
       census + "\nThe search for the pictures could not read 1 folder; pictures in it were not "
                "counted.",
       "查找图片时有 1 个目录无法读取，其中的图片未计入。"},
      {"both", searched(SearchStop::EntryLimit, 12, false),
       census +
           "\nThe search for the pictures stopped after 200,000 entries; the folders past them "
           "were not searched. The search for the pictures could not read 12 folders; pictures "
           "in them were not counted.",
       "其余目录未查找。查找图片时有 12 个目录无法读取，其中的图片未计入。"},
  };
  for (const auto& c : cases) {
    const std::string english = ToUtf8(StatusText(c.in, Language::English));
    // With an offer, its text comes first and the census follows after a newline. Without one, the
    // English is exactly the census plus any gaps.
    if (c.in.search->suggestion) {
      // The offer first, its line as without the gaps.
      EXPECT_TRUE(english.starts_with("The pictures are in ")) << c.what << ": " << english;
      EXPECT_TRUE(std::string_view(english).ends_with("\n" + c.english))
          << c.what << ": " << english;
    } else {
      EXPECT_EQ(english, c.english) << c.what;
    }
    const std::string chinese = ToUtf8(StatusText(c.in, Language::Chinese));
    // With no newline, rfind returns npos, and npos + 1 wraps to 0, so the whole text is taken.
    const std::string last = chinese.substr(chinese.rfind('\n') + 1);
    EXPECT_TRUE(std::string_view(last).ends_with(c.chinese)) << c.what << ": " << chinese;
  }
}

// The question comes only when more than half are missing: 5 of 10 is not asked, 6 of 10 is, and
// so is a missing folder.
TEST(QuestionBeforeRun, AsksOnlyWhenTheFolderIsMissingOrMostPicturesAre) {
  EXPECT_FALSE(QuestionBeforeRun(Found(10, true, 10, 0), Language::Chinese).has_value());
  EXPECT_FALSE(QuestionBeforeRun(Found(10, true, 10, 5), Language::Chinese).has_value());
  const auto most = QuestionBeforeRun(Found(10, true, 10, 6), Language::Chinese);
  ASSERT_TRUE(most.has_value());
  EXPECT_NE(ToUtf8(*most).find("缺少 6 张图片（共检查 10 张）"), std::string::npos);
  const auto absent = QuestionBeforeRun(Found(10, false, 10, 10), Language::English);
  ASSERT_TRUE(absent.has_value());
  EXPECT_EQ(ToUtf8(*absent),
            "The new folder \"/srv/店铺/图片\" does not exist.\nRewrite the CSV's 10 picture "
            "references to it anyway?");
}

// Most pictures there (those a run here wrote before), but not one of the
// references the run would move has its picture there: asked all the same,
// and a listing cut short never says they are absent.
TEST(QuestionBeforeRun, AsksWhenNoneOfThePicturesToMoveIsThere) {
  // 1 of 10 missing is not most, yet the one reference that would move has no picture there, so
  // the question is asked.
  CheckResult leftBehind = Found(10, true, 10, 1);
  leftBehind.pictures->fromOldChecked = 1;
  leftBehind.pictures->fromOldFound = 0;
  const auto asked = QuestionBeforeRun(leftBehind, Language::Chinese);
  ASSERT_TRUE(asked.has_value());
  EXPECT_EQ(ToUtf8(*asked),
            "CSV 中有 1 处引用要改写到“/srv/店铺/图片”，但它们的图片在那里一张也没有。\n"
            "仍要改写吗？");
  EXPECT_EQ(MovedWithoutPictures(leftBehind), std::optional<int64_t>(1));

  // Once one of the moved references has its picture, there is no question and no count.
  CheckResult oneThere = leftBehind;
  oneThere.pictures->fromOldChecked = 2;
  oneThere.pictures->fromOldFound = 1;
  EXPECT_FALSE(QuestionBeforeRun(oneThere, Language::Chinese).has_value());
  EXPECT_FALSE(MovedWithoutPictures(oneThere).has_value());

  CheckResult cut = leftBehind;
  // A listing stopped at its entry limit cannot show the pictures are absent, so no count is
  // given.
  cut.pictures->listing = ListingStop::EntryLimit;
  EXPECT_FALSE(MovedWithoutPictures(cut).has_value());
}

TEST(DetailsText, ListsTheFoldersAndTheMissingPictures) {
  const std::string text = ToUtf8(DetailsText(Found(12345, true, 12345, 45), Language::Chinese));
  // The detected folder is listed with a "*" and its grouped count.
  EXPECT_NE(text.find("* D:\\店铺\\图片    12,345"), std::string::npos) << text;
  EXPECT_NE(text.find("缺少的图片（前 1 张）：\n/srv/店铺/图片/item7/3.jpg\n"), std::string::npos)
      << text;
  CheckResult spelled = Found(3, true, 3, 0);
  // The Chinese line lists the spellings in a different order from the one given here.
  spelled.census.spellings = {{"standard", 2}, {"percent-encoded", 1}};
  const std::string spellings = ToUtf8(DetailsText(spelled, Language::Chinese));
  EXPECT_NE(spellings.find("写法：百分号编码 1, 标准 2"), std::string::npos) << spellings;
  CheckResult unrewritable = Found(3, true, 3, 0);
  unrewritable.census.notRewritable = 21;
  unrewritable.census.notRewritableExamples = {u"\\\\nas\\图片\\1.jpg", u"D:/店铺/2.jpg"};
  EXPECT_NE(
      ToUtf8(DetailsText(unrewritable, Language::Chinese))
          .find("无法在此改写的引用 21 处（前 2 处）：\n  \\\\nas\\图片\\1.jpg\n  D:/店铺/2.jpg\n"),
      std::string::npos);
  // The English form shows the count before a colon and then the examples.
  unrewritable.census.notRewritable = 2;
  EXPECT_NE(ToUtf8(DetailsText(unrewritable, Language::English))
                .find("Not rewritable here: 2:\n  \\\\nas"),
            std::string::npos);
  // Digits are grouped in threes with commas: a number below 1,000 is unchanged, and the sign
  // stays in front, as in -1,000.
  EXPECT_EQ(ToUtf8(GroupedNumber(1234567)), "1,234,567");
  EXPECT_EQ(ToUtf8(GroupedNumber(999)), "999");
  EXPECT_EQ(ToUtf8(GroupedNumber(-1000)), "-1,000");
}

// The success message writes its counts as the status and the question do.
TEST(SuccessMessage, WritesEveryCountGroupedAsTheStatusDoes) {
  RunReport report;
  report.outcome = RunOutcome::Written;
  report.occurrences[kPathForm] = 1347268;
  report.occurrences[kUrlForm] = 41300;
  report.otherFolderReferences = 1000;
  report.otherFolders = {u"E:\\别处"};
  PictureTally pictures;
  pictures.found = 1347000;
  pictures.missing = 1268;
  pictures.missingExamples = {u"/srv/店铺/图片/1.jpg"};
  report.pictures = pictures;
  // Every count must appear grouped in both languages, and the ungrouped 1347268 must never
  // appear.
  for (const Language language : {Language::Chinese, Language::English}) {
    const std::string text = ToUtf8(SuccessMessage(report, language));
    for (const char* number : {"1,347,268", "41,300", "1,000", "1,347,000", "1,268"}) {
      EXPECT_NE(text.find(number), std::string::npos) << number << "\n" << text;
    }
    EXPECT_EQ(text.find("1347268"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace picrelink
