// The backups as a journal, against the real picrelink-cli: whatever backups
// a package holds (gaps, numbered ones only, the first only, none, a CSV
// deleted, a backup as the only file, names too long, a read-only folder),
// each run, restore and refusal leaves the CSV with the bytes it should hold.
// A run's undo line names the file the next restore takes, and that restore
// gives back the bytes from before the run. No backup is ever rewritten or
// removed, and a refusal writes nothing at all.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "core/utf.h"
#include "tests/reliability/harness.h"
#include "tests/support/test_files.h"

namespace picrelink::reliability {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

constexpr uid_t kNobodyUser = 65534;
constexpr gid_t kNobodyGroup = 65534;

// A listing whose pictures lie in folder: 400 rows, some 30 KB, so that a
// limit on the size of files shows whether anything began to be written.
std::string JournalListing(std::u16string_view folder) {
  std::u16string text = u"标题,描述\r\n";
  for (int row = 0; row < 400; ++row) {
    text += u"\"宝贝\",\"<img src=\"\"" + std::u16string(folder) + u"\\1.jpg\"\">\"\r\n";
  }
  return test::Utf16FileBytes(text);
}

// Less than any listing, more than anything the program prints.
constexpr uint64_t kLessThanAListing = 16 * 1024;

// What a file holds, by a letter of the table.
//   A  the listing as the seller had it, naming D:\old\item
//   B  after auto: the package's own item folder
//   E  after relocate to E:\new\item, a folder name of A's length: the same size
//   O  an older listing, other bytes
//   S  A's size, one byte other
//   -  no file
struct HistoryContents {
  std::map<char, std::string> bytes;
  const std::string& Of(char key) const { return bytes.at(key); }
};

HistoryContents HistoryContentsFor(const fs::path& package) {
  HistoryContents c;
  c.bytes['A'] = JournalListing(u"D:\\old\\item");
  c.bytes['B'] = JournalListing(FromUtf8((package / "item").string()));
  c.bytes['E'] = JournalListing(u"E:\\new\\item");
  c.bytes['O'] = JournalListing(u"D:\\an older\\item");
  std::string same = c.bytes['A'];
  same[same.size() - 8] ^= 1;
  c.bytes['S'] = same;
  return c;
}

enum class JournalCommand { Auto, Relocate, Restore };

struct JournalStep {
  JournalCommand command;
  int exitCode;
  char csvAfter;     // a letter of HistoryContents
  std::string says;  // found in what it prints ("<csv>" the CSV's path); "" for nothing
};

struct BackupHistory {
  const char* name;
  char csv;  // a letter of HistoryContents
  std::vector<std::pair<int, char>> backups;
  std::vector<JournalStep> steps;
  size_t csvStemLength = 0;  // 0: "goods"; else that many "g"
  bool readOnlyFolder = false;
  bool chinese = false;
};

// Names that leave "_备份.csv" (11 bytes) one byte too many, or "_备份(2).csv"
// one too many and "_备份.csv" just enough, for a file name of 255 bytes.
constexpr size_t kNoBackupFits = 255 - 11 + 1;
constexpr size_t kOnlyTheFirstFits = 255 - 11;

struct WritableAtTheEnd {
  fs::path folder;
  ~WritableAtTheEnd() {
    std::error_code ignored;
    fs::permissions(folder, fs::perms::owner_all, ignored);
  }
};

// The regular files directly in the folder, by name.
std::map<std::string, std::string> FilesIn(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file()) files[entry.path().filename().string()] = ReadBytes(entry.path());
  }
  return files;
}

// The highest number among the CSV's backups in files; 0 for none.
int HighestBackup(const fs::path& csv, const std::map<std::string, std::string>& files) {
  int highest = 0;
  for (int n = 1; n <= 60; ++n) {
    if (files.count(BackupPath(csv, n).filename().string()) != 0) highest = n;
  }
  return highest;
}

// The text between before and after in text; "" when it is not there.
std::string TextBetween(const std::string& text, const std::string& before,
                        const std::string& after) {
  const size_t start = text.find(before);
  if (start == std::string::npos) return "";
  const size_t end = text.find(after, start + before.size());
  return end == std::string::npos ? ""
                                  : text.substr(start + before.size(), end - start - before.size());
}

TEST(BackupJournal, EveryStepLeavesTheCsvItsBytesAndEveryBackupAsItWas) {
  const JournalStep autoRun{JournalCommand::Auto, 0, 'B', ""};
  const JournalStep restoreA{JournalCommand::Restore, 0, 'A', ""};
  const JournalStep restoreB{JournalCommand::Restore, 0, 'B', ""};
  const std::string restoreHint = "picrelink-cli restore \"<csv>\"";
  const BackupHistory histories[] = {
      {"no backup yet", 'A', {}, {autoRun, restoreA, autoRun, restoreA}},
      {"the first backup alone, with other bytes",
       'A',
       {{1, 'O'}},
       {autoRun, restoreA, autoRun, restoreA, restoreB, restoreA}},
      {"a gap: (2) deleted", 'A', {{1, 'O'}, {3, 'O'}}, {autoRun, restoreA, autoRun, restoreA}},
      {"numbered ones only", 'A', {{4, 'O'}, {5, 'S'}}, {autoRun, restoreA, restoreB}},
      {"an older backup holds the CSV's bytes", 'A', {{1, 'A'}, {2, 'O'}}, {autoRun, restoreA}},
      {"the newest holds the CSV's bytes", 'A', {{1, 'O'}, {2, 'A'}}, {autoRun, restoreA}},
      {"the newest of the CSV's size with other bytes", 'A', {{1, 'S'}}, {autoRun, restoreA}},
      {"a run that keeps the size",
       'A',
       {},
       {{JournalCommand::Relocate, 0, 'E', ""}, restoreA, {JournalCommand::Restore, 0, 'E', ""}}},
      {"the CSV deleted",
       '-',
       {{1, 'O'}, {2, 'A'}},
       {{JournalCommand::Auto, 3, '-', restoreHint}, restoreA, autoRun, restoreA}},
      {"a backup as the only file",
       '-',
       {{1, 'A'}},
       {{JournalCommand::Auto, 3, '-', restoreHint},
        restoreA,
        {JournalCommand::Restore, 3, 'A', "already holds"},
        autoRun,
        restoreA}},
      {"a name too long for any backup",
       'A',
       {},
       {{JournalCommand::Auto, 1, 'A', "改成较短的名称"},
        {JournalCommand::Restore, 3, 'A', "改成较短的名称"}},
       kNoBackupFits,
       false,
       true},
      {"a name too long for the next backup",
       'A',
       {{1, 'O'}},
       {{JournalCommand::Auto, 1, 'A', "改成较短的名称"},
        {JournalCommand::Restore, 1, 'A', "改成较短的名称"}},
       kOnlyTheFirstFits,
       false,
       true},
      {"a read-only folder",
       'A',
       {{1, 'O'}},
       {{JournalCommand::Auto, 1, 'A', "无法写入目录"},
        {JournalCommand::Restore, 1, 'A', "无法写入目录"}},
       0,
       true,
       true},
  };

  for (const BackupHistory& history : histories) {
    SCOPED_TRACE(history.name);
    TempDir dir;
    const fs::path package = dir.path() / "shop";
    fs::create_directories(package / "item");
    WriteBytes(package / "item" / "1.jpg", "jpeg");
    const HistoryContents contents = HistoryContentsFor(package);
    const std::string stem =
        history.csvStemLength == 0 ? "goods" : std::string(history.csvStemLength, 'g');
    const fs::path csv = package / (stem + ".csv");
    if (history.csv != '-') WriteBytes(csv, contents.Of(history.csv));
    for (const auto& [number, key] : history.backups) {
      WriteBytes(BackupPath(csv, number), contents.Of(key));
    }

    ChildOptions options;
    if (history.chinese) options.env = {"LC_ALL=zh_CN.UTF-8"};
    // Writable again at the end of the case, however it ends, so that the
    // folder can be removed.
    const WritableAtTheEnd writable{package};
    if (history.readOnlyFolder) {
      if (geteuid() != 0) {
        fs::permissions(package, fs::perms::owner_read | fs::perms::owner_exec);
      } else if (ReachableByOthers(CliProgram())) {
        // The superuser writes anywhere: the run goes as a user whose files
        // these are, in a folder that is not theirs.
        fs::permissions(dir.path(),
                        fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
        for (const auto& entry : fs::directory_iterator(package)) {
          ASSERT_EQ(chown(entry.path().c_str(), kNobodyUser, kNobodyGroup), 0);
        }
        options.uid = kNobodyUser;
        options.gid = kNobodyGroup;
      } else {
        std::cout << "[ not run  ] " << history.name << ": no other user can reach the program "
                  << CliProgram() << std::endl;
        continue;
      }
    }

    for (size_t i = 0; i < history.steps.size(); ++i) {
      const JournalStep& step = history.steps[i];
      SCOPED_TRACE("step " + std::to_string(i + 1));
      const std::map<std::string, std::string> before = FilesIn(package);
      std::vector<std::string> args;
      switch (step.command) {
        case JournalCommand::Auto:
          args = {"auto", "--level", "0", "--backup", package.string()};
          break;
        case JournalCommand::Relocate:
          args = {"relocate", "--backup", csv.string(), "D:\\old\\item", "E:\\new\\item"};
          break;
        case JournalCommand::Restore:
          args = {"restore", csv.string()};
          break;
      }

      // A refusal writes nothing, not even the first bytes of a temporary:
      // the limit would stop those with a message of its own.
      ChildOptions stepOptions = options;
      if (step.exitCode != 0) stepOptions.fileSizeLimit = kLessThanAListing;
      const ChildResult r = RunChild(CliProgram(), args, stepOptions);

      const std::string said = r.out + r.err;
      ASSERT_EQ(r.exitCode, step.exitCode) << said;
      const std::map<std::string, std::string> after = FilesIn(package);
      const std::string csvName = csv.filename().string();
      if (step.csvAfter == '-') {
        EXPECT_EQ(after.count(csvName), 0u);
      } else {
        ASSERT_EQ(after.count(csvName), 1u) << said;
        EXPECT_TRUE(after.at(csvName) == contents.Of(step.csvAfter)) << said;
      }
      // No backup is rewritten or removed, whatever the step did.
      for (const auto& [name, bytes] : before) {
        if (name == csvName) continue;
        ASSERT_EQ(after.count(name), 1u) << name << " is gone";
        EXPECT_TRUE(after.at(name) == bytes) << name << " was rewritten";
      }
      if (!step.says.empty()) {
        std::string says = step.says;
        if (const size_t at = says.find("<csv>"); at != std::string::npos) {
          says.replace(at, 5, csv.string());
        }
        EXPECT_NE(said.find(says), std::string::npos) << said;
      }
      if (step.exitCode != 0) {
        EXPECT_EQ(after, before) << "nothing is written when nothing is done";
        continue;
      }

      const int highestBefore = HighestBackup(csv, before);
      const int highestAfter = HighestBackup(csv, after);
      if (step.command == JournalCommand::Restore) {
        // The newest backup went back; the CSV's bytes, if any, are the
        // newest now, for the next restore to undo this one.
        const fs::path from = BackupPath(csv, highestBefore);
        EXPECT_EQ(TextBetween(r.out, "Restored " + csv.string() + " from ", "\n"), from.string());
        EXPECT_TRUE(after.at(csvName) == before.at(from.filename().string()));
        if (before.count(csvName) != 0) {
          ASSERT_EQ(after.size(), before.size() + 1) << said;
          EXPECT_GT(highestAfter, highestBefore);
          EXPECT_TRUE(after.at(BackupPath(csv, highestAfter).filename().string()) ==
                      before.at(csvName));
        } else {
          EXPECT_EQ(after.size(), before.size() + 1) << "only the CSV is new";
        }
        continue;
      }
      // A run: its undo line names the newest backup, which holds the bytes
      // from before it.
      const std::string undone = TextBetween(
          r.out, "To undo: picrelink-cli restore \"" + csv.string() + "\" (puts ", " back)");
      EXPECT_EQ(undone, BackupPath(csv, highestAfter).string()) << said;
      EXPECT_TRUE(after.at(BackupPath(csv, highestAfter).filename().string()) ==
                  before.at(csvName));
      EXPECT_LE(after.size(), before.size() + 1) << "one backup at most";
    }
  }
}

}  // namespace
}  // namespace picrelink::reliability
