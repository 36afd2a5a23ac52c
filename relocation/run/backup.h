#pragma once
// The backups of a CSV, kept beside it as a journal: <name>_备份.csv, then
// <name>_备份(2).csv, (3), ... A new backup always takes the number above the
// highest present, whatever lower numbers the seller deleted or added, so
// that the highest number is always the newest backup: the one the run's
// undo line names and the one a restore puts back. A backup is never written
// over: it may be the only copy of an original.
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/platform.h"
#include "relocation/language.h"

namespace picrelink {

// The backup name with the given number: 1 is <name>_备份.csv, n > 1 is
// <name>_备份(n).csv; <name> is the CSV path up to its last ".".
std::u16string BackupName(std::u16string_view csvPath, int number);

// The numbers of the CSV's backups present beside it, ascending: the names
// BackupName gives that something stands at. Throws Error when the folder
// cannot be read.
std::vector<int> BackupNumbers(std::u16string_view csvPath);

// The name for the next backup, above every number in numbers (the CSV's
// BackupNumbers) and above any name of the same form that is taken.
struct NextBackup {
  enum class Problem {
    None,
    TooLong,       // the system would refuse the name for its length
    NoNumberLeft,  // the highest number is taken already
  };
  std::u16string path;
  Problem problem = Problem::None;
};
NextBackup NextBackupName(std::u16string_view csvPath, const std::vector<int>& numbers);

// Refuses, before anything is written, a run whose backup could not be
// named: throws Error in the seller's language saying what to do.
void ExpectBackupNameable(std::u16string_view csvPath, Language language);

struct BackupTarget {
  std::u16string path;
  // False when the newest backup already holds exactly the CSV's bytes (a
  // run that failed after its backup, tried again): it is taken as it is.
  bool needsCopy = true;
};

// Where the backup of the CSV goes: the newest backup when it holds the
// CSV's bytes, else the next name. csv: the CSV, held open by the caller; it
// is read from its first byte. Throws Error as ExpectBackupNameable does.
BackupTarget ChooseBackup(std::u16string_view csvPath, platform::InputFile& csv, Language language);

// The error of a backup that could not be written at backupPath.
Error BackupFailure(std::u16string_view backupPath, const Error& cause);

// Makes the backup there (when it needs a copy); the path it went to.
// Throws Error saying that the CSV was left unchanged.
std::u16string MakeBackup(std::u16string_view csvPath, platform::InputFile& csv, Language language);

}  // namespace picrelink
