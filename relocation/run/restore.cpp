#include "relocation/run/restore.h"

#include <vector>

#include "core/error.h"
#include "core/platform.h"
#include "relocation/run/adjustment_run.h"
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

// The restore's stages (the comparison, the copy into the replacement, the
// kept copy) told as one share, each piece followed by a look at cancel: the
// look comes after the telling, so that a cancel at the last piece of the
// kept copy still stops it before it takes its name.
class Steps {
 public:
  Steps(const RestoreOptions& options, Language language, uint64_t total)
      : options_(options), language_(language), total_(total) {}

  void Piece(uint64_t doneInStage) {
    if (options_.progress) options_.progress(before_ + doneInStage, total_);
    StopIfCancelled(options_.cancel, language_);
  }
  // The next stage begins after stageBytes more.
  void StageDone(uint64_t stageBytes) { before_ += stageBytes; }
  std::function<void(uint64_t)> Watch() {
    return [this](uint64_t done) { Piece(done); };
  }

 private:
  const RestoreOptions& options_;
  Language language_;
  uint64_t total_;
  uint64_t before_ = 0;
};

}  // namespace

std::u16string NewestBackup(std::u16string_view csvPath) {
  const std::vector<int> numbers = BackupNumbers(csvPath);
  return numbers.empty() ? std::u16string() : BackupName(csvPath, numbers.back());
}

RestoreReport RestoreBackup(std::u16string_view csvPath, Language language,
                            const RestoreOptions& options) {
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
    Steps steps(options, language, backup.Size());
    platform::CopyFileOver(backup, csvPath, steps.Watch());
    report.outcome = RestoreOutcome::Recreated;
    return report;
  }

  platform::InputFile csv(csvPath);
  const uint64_t csvBytes = csv.Size();
  const uint64_t backupBytes = backup.Size();
  Steps steps(options, language, csvBytes + backupBytes + csvBytes);
  if (SameBytes(csv, backup, Unreadable::Propagates, steps.Watch())) {
    report.outcome = RestoreOutcome::AlreadySame;
    return report;
  }
  steps.StageDone(csvBytes);
  const std::u16string keptPath = KeptName(csvPath, numbers, language);

  // Until Commit the CSV keeps its bytes; a stop before it (a cancel, an
  // error) removes the temporary as the writer goes.
  platform::ReplacementFile writer(csvPath, &csv);
  writer.KeepOriginalCached();  // copied to the kept backup below
  backup.Rewind();
  std::vector<char> buffer(1 << 16);
  uint64_t written = 0;
  for (size_t got; (got = backup.Read(buffer.data(), buffer.size())) != 0;) {
    writer.Write(buffer.data(), got);
    written += got;
    steps.Piece(written);
  }
  backup.Close();
  steps.StageDone(backupBytes);
  // The CSV as it is now is the only copy of its bytes until this is done.
  // Its last piece is the restore's last moment to stop: once the kept copy
  // has its name, the restore goes on to its end rather than leave behind a
  // backup of the bytes the CSV would still hold.
  try {
    platform::CopyFileOver(csv, keptPath, steps.Watch());
  } catch (const Cancelled&) {
    throw;
  } catch (const Error& e) {
    throw BackupFailure(keptPath, e);
  }
  writer.Commit();
  report.outcome = RestoreOutcome::Restored;
  report.kept = platform::AbsolutePath(keptPath);
  return report;
}

}  // namespace picrelink
