#pragma once
// Undoing a run: the newest backup of the CSV (the highest number, see
// backup.h) put back in its place through the same safe write as the run,
// the CSV's bytes before it kept first as the next backup, so that a restore
// loses nothing and can itself be undone by the next one.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "relocation/language.h"

namespace picrelink {

// The newest backup of the CSV: the one with the highest number; empty when
// there is none. Throws Error when the CSV's folder cannot be read.
std::u16string NewestBackup(std::u16string_view csvPath);

enum class RestoreOutcome {
  Restored,
  Recreated,    // there was no CSV: the newest backup is the CSV again
  NoBackup,     // nothing to put back; nothing written
  NameTooLong,  // no backup can exist: the CSV's name leaves no room for one
  AlreadySame,  // the CSV holds the newest backup's bytes; nothing written
};

struct RestoreReport {
  RestoreOutcome outcome = RestoreOutcome::NoBackup;
  std::u16string backup;  // the backup put back (or that would have been)
  std::u16string kept;    // where the CSV's bytes before the restore went
};

struct RestoreOptions {
  // Told, from the restoring thread, after each piece read or written: the
  // bytes done so far and in all. May be empty.
  std::function<void(uint64_t done, uint64_t total)> progress = {};
  // When given and set (from any thread), the restore stops at the next
  // piece, up to the last one of the kept copy: the CSV keeps its bytes, no
  // temporary and no new backup is left, and Cancelled is thrown. Once the
  // kept copy is in place the restore goes on to its end.
  const std::atomic<bool>* cancel = nullptr;
};

// Puts the newest backup back over the CSV, or in its place when it was
// deleted. The CSV is held while it is replaced; its bytes go to the next
// backup name before the replacement becomes visible, and a failure anywhere
// leaves the CSV and every backup as they were. Errors (a file cannot be
// read or written, no name for the kept bytes: in language) propagate with
// their messages.
RestoreReport RestoreBackup(std::u16string_view csvPath, Language language,
                            const RestoreOptions& options = {});

}  // namespace picrelink
