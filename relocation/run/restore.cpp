#include "relocation/run/restore.h"

#include <vector>

#include "core/error.h"
#include "core/platform.h"
#include "relocation/run/backup.h"
#include "relocation/run/run_texts.h"
#include "relocation/run/same_bytes.h"

namespace picrelink {
namespace {

// The name for the CSV's bytes before the restore; refused in the seller's
// language before anything is written.
std::u16string KeptName(std::u16string_view csvPath, const std::vector<int>& numbers,
                        Language language) {
  const NextBackup next = NextBackupName(csvPath, numbers);
  switch (next.problem) {
    case NextBackup::Problem::None:
      break;
    case NextBackup::Problem::TooLong:
      throw Error(KeptNameTooLongMessage(language, platform::AbsolutePath(csvPath)));
    case NextBackup::Problem::NoNumberLeft:
      throw Error(NoBackupNumberLeftMessage(language, platform::AbsolutePath(next.path)));
  }
  return next.path;
}

}  // namespace

std::u16string NewestBackup(std::u16string_view csvPath) {
  const std::vector<int> numbers = BackupNumbers(csvPath);
  return numbers.empty() ? std::u16string() : BackupName(csvPath, numbers.back());
}

RestoreReport RestoreBackup(std::u16string_view csvPath, Language language) {
  RestoreReport report;
  const std::vector<int> numbers = BackupNumbers(csvPath);
  if (numbers.empty()) {
    // A name no backup can take is worth saying: a shorter one helps.
    if (platform::NameTooLong(BackupName(csvPath, 1))) report.outcome = RestoreOutcome::NameTooLong;
    return report;
  }
  const std::u16string backupPath = BackupName(csvPath, numbers.back());
  report.backup = platform::AbsolutePath(backupPath);
  platform::InputFile backup(backupPath);

  if (!platform::NameTaken(csvPath)) {
    // The seller deleted the CSV: the newest backup becomes it again, by the
    // same safe copy as a backup, and stays as it is.
    platform::CopyFileOver(backup, csvPath);
    report.outcome = RestoreOutcome::Recreated;
    return report;
  }

  platform::InputFile csv(csvPath);
  if (SameBytes(csv, backup)) {
    report.outcome = RestoreOutcome::AlreadySame;
    return report;
  }
  const std::u16string keptPath = KeptName(csvPath, numbers, language);

  platform::ReplacementFile writer(csvPath, &csv);
  writer.KeepOriginalCached();  // copied to the kept backup below
  backup.Rewind();
  std::vector<char> buffer(1 << 16);
  for (size_t got; (got = backup.Read(buffer.data(), buffer.size())) != 0;) {
    writer.Write(buffer.data(), got);
  }
  backup.Close();
  // The CSV as it is now is the only copy of its bytes until this is done.
  try {
    platform::CopyFileOver(csv, keptPath);
  } catch (const Error& e) {
    throw BackupFailure(keptPath, e);
  }
  writer.Commit();
  report.outcome = RestoreOutcome::Restored;
  report.kept = platform::AbsolutePath(keptPath);
  return report;
}

}  // namespace picrelink
