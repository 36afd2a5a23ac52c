/*
 * Tests how the program finds the CSV beside it and fills the window's folder values at start-up.
 * FindCsvCandidates orders a folder's CSVs: non-backups first, then files that begin with the FF
 * FE mark, then by name. FindCsvInFolder returns the first non-backup of them, and
 * CsvOfOnlyBackups names the CSV that a folder holding only backups belongs to. StartUp and
 * Redetect run against MemoryFormValues: btn1 gets the CSV, btn2 the folder its pictures are
 * detected in, and btn3 the program folder extended by that folder's last component. Each case
 * uses its own TempDir, so one case's files never reach another.
 */
#include "relocation/session/startup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/platform.h"
#include "core/utf.h"
#include "tests/support/test_files.h"

namespace picrelink {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::ToPath;
using test::Utf16FileBytes;
using test::WriteBytes;

// The platform's separator as a one-character string, used to build expected paths that join a
// folder and a name.
const std::u16string kSep(1, platform::kLocalSeparator);

// The inner quotes are doubled because the CSV escapes a quote inside a quoted field.
// Utf16FileBytes gives the same encoding as kMarked, so discovery treats the file as marked.
std::string CsvReferring(std::u16string_view path) {
  return Utf16FileBytes(u"\"描述\"\r\n\"<img src=\"\"" + std::u16string(path) + u"\"\">\"\r\n");
}

// Extension matching ignores case only for ASCII letters, so data.ｃｓｖ written in full-width
// letters is no match. Folders named like a CSV are passed over, and backups are never chosen,
// even when nothing else is left.
TEST(FindCsvInFolder, KeepsTheNameThatSortsFirst) {
  struct Case {
    const char* what;
    std::vector<std::string> files;
    std::vector<std::string> folders;
    std::string expected;  // "" for none
  };
  const Case cases[] = {
      {"several CSVs", {"b.csv", "a.csv", "c.csv"}, {}, "a.csv"},
      {"the backup beside its original", {"goods_备份.csv", "goods.csv"}, {}, "goods.csv"},
      // A backup is never the CSV to rewrite, whatever else the folder holds.
      {"backups alone", {"goods_备份(2).csv", "goods_备份.csv"}, {}, ""},
      {"a numbered backup alone", {"goods_备份(3).csv"}, {}, ""},
      {"a backup beside a folder named like a CSV", {"goods_备份.csv"}, {"goods.csv"}, ""},
      {"a folder named like a CSV is skipped", {"z.csv"}, {"a.csv"}, "z.csv"},
      {"a hidden CSV takes part", {".hidden.csv"}, {}, ".hidden.csv"},
      {"a name that is only the extension", {".csv"}, {}, ".csv"},
      {"upper-case extension", {"DATA.CSV"}, {}, "DATA.CSV"},
      {"mixed-case extension", {"data.Csv"}, {}, "data.Csv"},
      {"near misses only", {"data.csv.bak", "data.csvx", "csv", "data_csv"}, {}, ""},
      {"non-ASCII letters are not folded", {"data.ｃｓｖ"}, {}, ""},
      {"nothing at all", {}, {}, ""},
  };
  for (const Case& c : cases) {
    // All cases share one test, so the trace names the case behind a failure.
    SCOPED_TRACE(c.what);
    // A fresh folder per case, so the files of one case cannot decide the next.
    TempDir dir;
    // UTF-8 names: a narrow path would be read in the system's code page on
    // Windows, where 备份 would not be what stands on the disk.
    for (const auto& name : c.files) WriteBytes(dir.path() / fs::u8path(name), "x");
    // Directories named like a CSV, which discovery must skip.
    for (const auto& name : c.folders) fs::create_directory(dir.path() / fs::u8path(name));

    const std::u16string found = FindCsvInFolder(dir.Folder());

    // dir.Folder() ends in the separator, so the expected full path is that folder followed
    // directly by the name; an empty expectation means an empty result.
    EXPECT_EQ(ToUtf8(found), c.expected.empty() ? "" : ToUtf8(dir.Folder()) + c.expected);
  }
}

// Whether or not the folder already ends in a separator, exactly one separator stands between the
// folder and the name.
TEST(FindCsvInFolder, JoinsFolderAndNameWithOneSeparator) {
  TempDir dir;
  WriteBytes(dir.path() / "goods.csv", "x");
  const std::u16string withoutSeparator = FromUtf8(dir.path().string());

  EXPECT_EQ(FindCsvInFolder(withoutSeparator), withoutSeparator + kSep + u"goods.csv");
  EXPECT_EQ(FindCsvInFolder(withoutSeparator + kSep), withoutSeparator + kSep + u"goods.csv");
}

// A missing folder and an empty folder string both return an empty string rather than throwing.
TEST(FindCsvInFolder, MissingFolderGivesNothing) {
  TempDir dir;
  EXPECT_EQ(FindCsvInFolder(dir.File("missing") + kSep), u"");
  EXPECT_EQ(FindCsvInFolder(u""), u"");
}

// Contents of a candidate: with the mark the run reads, or without it.
const std::string kMarked = Utf16FileBytes(u"\"描述\"\r\n");
// ASCII bytes that do not start with the mark.
const std::string kPlain = "\"desc\"\r\n";

// Only "_备份" or "_备份(n)" with digits makes a backup, and files named "~$…" are dropped. Names
// compare by stem and code point, with no numeric order: "商品_备份" sorts before "商品_备份(10)" as its
// prefix, and "(1" before "(2". By stem, "a" precedes "a.b", so a.csv comes first. In UTF-16,
// U+1F600 is stored as the unit D83D, which is below FF21, yet U+FF21 sorts first.
TEST(FindCsvCandidates, OrdersByBackupThenMarkThenName) {
  struct File {
    std::string name;
    std::string bytes;
  };
  struct Case {
    const char* what;
    std::vector<File> files;
    std::vector<std::string> expected;  // the first is the one taken
  };
  const Case cases[] = {
      {"the original before the file manager's copies and the backup",
       {{"商品 - 副本.csv", kMarked},
        {"商品_备份.csv", kMarked},
        {"商品(1).csv", kMarked},
        {"商品.csv", kMarked}},
       {"商品.csv", "商品 - 副本.csv", "商品(1).csv", "商品_备份.csv"}},
      {"the spreadsheet's owner file is left out",
       {{"~$商品.csv", std::string(12, '\x05')}, {"商品.csv", kMarked}},
       {"商品.csv"}},
      {"an owner file is left out even with the mark", {{"~$商品.csv", kMarked}}, {}},
      {"a file with the mark before one without",
       {{"a.csv", kPlain}, {"b.csv", kMarked}},
       {"b.csv", "a.csv"}},
      {"without any mark, by name", {{"b.csv", kPlain}, {"a.csv", kPlain}}, {"a.csv", "b.csv"}},
      {"too short for the mark, or empty",
       {{"a.csv", "\xFF"}, {"b.csv", "\xFF\xFE"}, {"c.csv", ""}},
       {"b.csv", "a.csv", "c.csv"}},
      {"the big-endian mark is not the mark",
       {{"a.csv", "\xFE\xFF"}, {"b.csv", kMarked}},
       {"b.csv", "a.csv"}},
      {"backups alone, the unnumbered one first",
       {{"商品_备份(2).csv", kMarked}, {"商品_备份.csv", kMarked}, {"商品_备份(10).csv", kMarked}},
       {"商品_备份.csv", "商品_备份(10).csv", "商品_备份(2).csv"}},
      {"a backup after a non-backup of another name",
       {{"商品_备份(3).csv", kMarked}, {"旧.csv", kMarked}},
       {"旧.csv", "商品_备份(3).csv"}},
      // A backup comes last even with the mark: the original, saved again in
      // another encoding, is taken, and its encoding explained.
      {"an original without the mark before a backup with it",
       {{"商品_备份.csv", kMarked}, {"商品.csv", kPlain}},
       {"商品.csv", "商品_备份.csv"}},
      {"names that only look like backups",
       {{"商品_备份.csv", kMarked},
        {"商品备份.csv", kMarked},
        {"商品_备份x.csv", kMarked},
        {"商品_备份(二).csv", kMarked},
        {"商品_备份().csv", kMarked}},
       {"商品_备份().csv", "商品_备份(二).csv", "商品_备份x.csv", "商品备份.csv", "商品_备份.csv"}},
      {"the name without its extension decides",
       {{"a.b.csv", kMarked}, {"a.csv", kMarked}},
       {"a.csv", "a.b.csv"}},
      {"code points, not UTF-16 code units",
       {{"\U0001F600.csv", kMarked}, {"\uFF21.csv", kMarked}},
       {"\uFF21.csv", "\U0001F600.csv"}},
      {"nothing at all", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // Files are written under the exact names in the table, including the non-ASCII ones.
    for (const File& file : c.files) WriteBytes(ToPath(dir.File(file.name)), file.bytes);
    std::vector<std::u16string> expected;
    // The expectation is an ordered vector, so the order of the whole list is checked, not just
    // the first entry.
    for (const std::string& name : c.expected) expected.push_back(dir.Folder() + FromUtf8(name));

    EXPECT_EQ(FindCsvCandidates(dir.Folder()), expected);
  }
}

// Which CSV a folder of backups alone belongs to: where restore puts the
// newest back. Only then; a folder with anything else to take names none.
TEST(CsvOfOnlyBackups, NamesTheCsvTheBackupsBelongTo) {
  // The owning name drops "_备份" and any "(n)" from the stem, so "a.b_备份(2).csv" belongs to
  // "a.b.csv". Any other CSV in the folder, including a look-alike such as "商品_备份x.csv", makes the
  // result empty.
  struct Case {
    const char* what;
    std::vector<std::string> files;
    std::string expected;  // "" for none
  };
  const Case cases[] = {
      {"the first backup alone", {"商品_备份.csv"}, "商品.csv"},
      {"numbered ones, the first deleted", {"商品_备份(3).csv", "商品_备份(2).csv"}, "商品.csv"},
      {"a name with dots of its own", {"a.b_备份(2).csv"}, "a.b.csv"},
      {"the original beside them", {"商品_备份.csv", "商品.csv"}, ""},
      {"another CSV beside them", {"商品_备份.csv", "旧.csv"}, ""},
      {"a look-alike is a CSV", {"商品_备份x.csv"}, ""},
      {"nothing at all", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    for (const std::string& name : c.files) WriteBytes(ToPath(dir.File(name)), kMarked);

    // The candidates go in as FindCsvCandidates returns them, so the two functions are tested
    // together.
    const std::u16string found = CsvOfOnlyBackups(FindCsvCandidates(dir.Folder()));

    EXPECT_EQ(ToUtf8(found), c.expected.empty() ? "" : ToUtf8(dir.Folder()) + c.expected);
  }
}

// With the same stem "a", the whole name breaks the tie: 'C' (0x43) sorts before 'c' (0x63), so
// a.CSV comes first. On a file system that ignores letter case, the second write replaces the
// first, and the test is skipped.
TEST(FindCsvCandidates, SameStemOrderedByTheWholeName) {
  TempDir dir;
  WriteBytes(dir.path() / "a.csv", kMarked);
  WriteBytes(dir.path() / "a.CSV", kMarked);
  if (FindCsvCandidates(dir.Folder()).size() < 2) GTEST_SKIP() << "names ignore letter case here";

  EXPECT_EQ(FindCsvCandidates(dir.Folder()),
            (std::vector<std::u16string>{dir.Folder() + u"a.CSV", dir.Folder() + u"a.csv"}));
}

// While `held` keeps a.csv open, its mark goes unread, so it ranks among unmarked files, after
// b.csv.
TEST(FindCsvCandidates, AFileHeldByAnotherProgramCountsAsWithoutMark) {
  TempDir dir;
  WriteBytes(dir.path() / "a.csv", kMarked);
  WriteBytes(dir.path() / "b.csv", kMarked);
  {
    platform::InputFile held(dir.Folder() + u"a.csv");

    EXPECT_EQ(FindCsvCandidates(dir.Folder()),
              (std::vector<std::u16string>{dir.Folder() + u"b.csv", dir.Folder() + u"a.csv"}));
  }
  // Discovery keeps no file open once it returns.
  EXPECT_EQ(FindCsvInFolder(dir.Folder()), dir.Folder() + u"a.csv");
  // Once the handle is closed, a.csv is first by name again, and opening it does not throw.
  EXPECT_NO_THROW(platform::InputFile(dir.Folder() + u"a.csv"));
}

class StartUpTest : public ::testing::Test {
 protected:
  TempDir dir;
  // Declared after dir, so it is initialized from a TempDir that already exists.
  std::u16string programFolder = dir.Folder();  // ends in the separator
  MemoryFormValues values;
};

TEST_F(StartUpTest, WithoutCsvOnlyTheProgramFolderIsSet) {
  StartUp(values, programFolder);

  EXPECT_EQ(values.btn1, u"");
  EXPECT_EQ(values.btn2, u"");
  EXPECT_EQ(values.btn3, programFolder);
  // Without a CSV, the level is never read.
  EXPECT_EQ(values.levelReads, 0);
}

// A backup that names pictures as a listing does is still not taken: the
// window has nothing to rewrite, and no detection runs over it.
TEST_F(StartUpTest, BackupsAloneLeaveTheCsvEmpty) {
  // The backup's content names a picture just as a listing would.
  WriteBytes(ToPath(dir.File("goods_备份.csv")), CsvReferring(u"D:\\old\\pics\\item\\a.jpg"));

  StartUp(values, programFolder);

  EXPECT_EQ(values.btn1, u"");
  EXPECT_EQ(values.btn2, u"");
  EXPECT_EQ(values.btn3, programFolder);
}

// The program lies beside goods.csv, which refers to D:\old\pics\item\a.jpg.
TEST_F(StartUpTest, ProposesTheFolderOfTheSameNameBesideTheProgram) {
  // At level 0, btn2 is the folder holding a.jpg and btn3 gains "item"; at level 1, btn2 moves up
  // one to D:\old\pics and btn3 gains "pics".
  WriteBytes(dir.path() / "goods.csv", CsvReferring(u"D:\\old\\pics\\item\\a.jpg"));
  struct Case {
    std::u16string level, btn2, btn3Tail;
  };
  for (const Case& c :
       {Case{u"0", u"D:\\old\\pics\\item", u"item"}, Case{u"1", u"D:\\old\\pics", u"pics"}}) {
    SCOPED_TRACE(ToUtf8(c.level));
    values.levelText = c.level;

    StartUp(values, programFolder);

    EXPECT_EQ(values.btn1, programFolder + u"goods.csv");
    EXPECT_EQ(values.btn2, c.btn2);
    EXPECT_EQ(values.btn3, programFolder + c.btn3Tail);
  }
}

TEST_F(StartUpTest, RepeatedRedetectionAppendsOnlyWhenTheNameChanges) {
  WriteBytes(dir.path() / "goods.csv", CsvReferring(u"D:\\old\\pics\\item\\a.jpg"));
  values.levelText = u"0";
  StartUp(values, programFolder);
  // Later steps build on this value, so the test stops here if it is wrong.
  ASSERT_EQ(values.btn3, programFolder + u"item");

  Redetect(values);  // nothing changed: nothing happens
  EXPECT_EQ(values.btn2, u"D:\\old\\pics\\item");
  EXPECT_EQ(values.btn3, programFolder + u"item");

  values.levelText = u"1";  // one level up: one more component, never taken back
  Redetect(values);
  EXPECT_EQ(values.btn2, u"D:\\old\\pics");
  EXPECT_EQ(values.btn3, programFolder + u"item" + kSep + u"pics");
}

// The program folder already ends in "item", the detected last component, so nothing is appended.
TEST_F(StartUpTest, ProgramInsideThePictureFolderKeepsItsFolder) {
  const fs::path item = dir.path() / "item";
  fs::create_directory(item);
  WriteBytes(item / "goods.csv", CsvReferring(u"D:\\old\\pics\\item\\a.jpg"));
  const std::u16string folder = FromUtf8(item.string()) + kSep;
  values.levelText = u"0";

  StartUp(values, folder);

  EXPECT_EQ(values.btn3, folder);
}

// "Item" is not "item": the comparison counts letter case, so the name is appended.
TEST_F(StartUpTest, LetterCaseOfTheLastComponentCounts) {
  const fs::path item = dir.path() / "Item";
  fs::create_directory(item);
  WriteBytes(item / "goods.csv", CsvReferring(u"D:\\old\\pics\\item\\a.jpg"));
  const std::u16string folder = FromUtf8(item.string()) + kSep;
  values.levelText = u"0";

  StartUp(values, folder);

  EXPECT_EQ(values.btn3, folder + u"item");
}

TEST_F(StartUpTest, EmptiedActualFolderBecomesTheDetectedName) {
  WriteBytes(dir.path() / "goods.csv", CsvReferring(u"D:\\old\\pics\\item\\a.jpg"));
  // btn1 is set directly, so Redetect runs without StartUp.
  values.btn1 = programFolder + u"goods.csv";
  values.levelText = u"0";

  Redetect(values);

  EXPECT_EQ(values.btn3, u"item");
}

TEST_F(StartUpTest, PicturesAtADriveRootOnlyAddASeparator) {
  WriteBytes(dir.path() / "goods.csv", CsvReferring(u"D:\\a.jpg"));
  values.btn1 = programFolder + u"goods.csv";
  values.btn3 = FromUtf8(dir.path().string());  // without its separator

  Redetect(values);

  EXPECT_EQ(values.btn2, u"D:\\");
  EXPECT_EQ(values.btn3, programFolder);
}

TEST_F(StartUpTest, DetectionErrorLeavesTheFoldersAsTheyWere) {
  WriteBytes(dir.path() / "goods.csv", CsvReferring(u"D:\\old\\pics\\item\\a.jpg"));
  values.btn1 = programFolder + u"goods.csv";
  values.btn2 = u"kept2";
  values.btn3 = u"kept3";
  // The level must parse as an integer; "0.5" does not.
  values.levelText = u"0.5";

  try {
    Redetect(values);
    FAIL() << "no error for the level 0.5";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'0.5' is not a valid integer value");
  }
  EXPECT_EQ(values.btn2, u"kept2");
  EXPECT_EQ(values.btn3, u"kept3");
}

// StartUp has already set btn1 and btn3 when the empty level fails to parse, and those values
// remain after the throw.
TEST_F(StartUpTest, ErrorAtStartUpKeepsWhatWasSetBefore) {
  WriteBytes(dir.path() / "goods.csv", CsvReferring(u"D:\\old\\pics\\item\\a.jpg"));
  values.levelText = u"";

  EXPECT_THROW(StartUp(values, programFolder), EConvertError);

  EXPECT_EQ(values.btn1, programFolder + u"goods.csv");
  EXPECT_EQ(values.btn2, u"");
  EXPECT_EQ(values.btn3, programFolder);
}

}  // namespace
}  // namespace picrelink
