// Which names beside a CSV count as its backups, and which number the next
// one takes: the highest present decides, whatever stands below it, and
// anything at a backup's name keeps its number from being taken again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/utf.h"
#include "relocation/run/backup.h"
#include "tests/support/test_files.h"

namespace picrelink {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::ToPath;
using test::WriteBytes;

TEST(BackupNumbers, CountTheCsvsOwnNamesAndTheNextGoesAboveTheHighest) {
  struct Case {
    const char* what;
    std::vector<std::string> files;
    std::vector<std::string> folders;
    std::vector<int> numbers;
    int next;
  };
  const Case cases[] = {
      {"none yet", {}, {}, {}, 1},
      {"the first", {"goods_备份.csv"}, {}, {1}, 2},
      {"a gap is never filled", {"goods_备份.csv", "goods_备份(3).csv"}, {}, {1, 3}, 4},
      {"numbered ones only", {"goods_备份(7).csv", "goods_备份(12).csv"}, {}, {7, 12}, 13},
      {"a folder at a backup's name keeps its number", {}, {"goods_备份(4).csv"}, {4}, 5},
      {"names BackupName never writes",
       {"goods_备份(1).csv", "goods_备份(02).csv", "goods_备份(x).csv", "goods_备份 (2).csv",
        "goods_备份().csv", "goods_备份(2).csv.bak", "goods_备份(1234567890).csv"},
       {},
       {},
       1},
      {"another CSV's backups", {"goods2_备份(5).csv", "other_备份(9).csv"}, {}, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::u16string csv = dir.File("goods.csv");
    WriteBytes(ToPath(csv), "listing");
    for (const std::string& name : c.files) WriteBytes(ToPath(dir.File(name)), "backup");
    for (const std::string& name : c.folders) fs::create_directory(ToPath(dir.File(name)));

    const std::vector<int> numbers = BackupNumbers(csv);
    const NextBackup next = NextBackupName(csv, numbers);

    EXPECT_EQ(numbers, c.numbers);
    EXPECT_EQ(next.problem, NextBackup::Problem::None);
    EXPECT_EQ(ToUtf8(next.path), ToUtf8(BackupName(csv, c.next)));
  }
}

// A name the system refuses for its length is said as such, never taken
// for a name in use: the run and the restore say what to do about it.
TEST(BackupNumbers, ANameTooLongForTheSystemIsToldApart) {
  TempDir dir;
  // A name of 255 with "_备份.csv" in place of ".csv", plus one: UTF-16 units
  // on Windows ("_备份" is 3), bytes elsewhere (7).
#ifdef _WIN32
  const size_t stem = 255 - 7 + 1;
#else
  const size_t stem = 255 - 11 + 1;
#endif
  const std::u16string csv = dir.File(std::string(stem, 'g') + ".csv");
  WriteBytes(ToPath(csv), "listing");

  const NextBackup next = NextBackupName(csv, BackupNumbers(csv));

  EXPECT_EQ(next.problem, NextBackup::Problem::TooLong);
  EXPECT_EQ(ToUtf8(next.path), ToUtf8(BackupName(csv, 1)));
}

}  // namespace
}  // namespace picrelink
