#include "relocation/run/adjustment_run.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <thread>

#include "core/background_sink.h"
#include "core/error.h"
#include "core/path_helpers.h"
#include "core/platform.h"
#include "core/utf.h"
#include "core/utf16_reader.h"
#include "core/utf16_writer.h"
#include "relocation/references/reference_forms.h"
#include "relocation/references/reference_spelling.h"
#include "relocation/run/backup.h"
#include "relocation/run/run_pipeline.h"
#include "relocation/run/run_summary.h"
#include "relocation/run/run_texts.h"

namespace picrelink {
namespace {

// Makes the trigger unavailable for the life of the run and available again
// at each of its ends; on an error, before the caller shows it.
class TriggerHold {
 public:
  explicit TriggerHold(Trigger& trigger) : trigger_(trigger) { trigger_.SetAvailable(false); }
  ~TriggerHold() { trigger_.SetAvailable(true); }
  TriggerHold(const TriggerHold&) = delete;
  TriggerHold& operator=(const TriggerHold&) = delete;

 private:
  Trigger& trigger_;
};

// The old and the new folder are the same when they differ only in ASCII
// letter case and a trailing separator.
bool SameFolder(std::u16string_view a, std::u16string_view b) {
  const auto trimmed = [](std::u16string_view f) {
    if (f.size() > 1 && (f.back() == u'\\' || f.back() == u'/')) f.remove_suffix(1);
    return f;
  };
  a = trimmed(a);
  b = trimmed(b);
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

bool OnlySeparators(std::u16string_view folder) {
  return folder.find_first_not_of(u"\\/") == std::u16string_view::npos;
}

// The end of a dry run: only the length of the new text matters.
struct CountingSink : TextSink {
  void Append(const char16_t*, size_t count) override { units += count; }
  uint64_t units = 0;
};

}  // namespace

RunReport RunAdjustment(const FormValues& values, Trigger& trigger, Messages& messages,
                        const RunOptions& options) {
  TriggerHold hold(trigger);
  RunReport report;
  const Language language = options.language;

  const std::u16string csv = values.Btn1();
  // Without a CSV the start command would do nothing without a word.
  if (csv.empty()) throw Error(NoCsvMessage(language));
  report.csv = platform::AbsolutePath(csv);

  Utf16FileReader reader(csv);
  // One code unit tells whether there is any text; the passes exist only
  // once it does and the folders are known to be usable.
  char16_t first = 0;
  if (!reader.HasMark() || reader.Read(&first, 1) == 0) {
    report.outcome = RunOutcome::NoText;
    return report;
  }

  // Every check that needs no reading comes before anything is made.
  const std::u16string oldFolder = values.Btn2();
  const std::u16string newFolder = values.Btn3();
  if (oldFolder.empty()) throw Error(NoOldFolderMessage(language));
  if (OnlySeparators(oldFolder)) throw Error(NotAFolderMessage(language, oldFolder));
  if (newFolder.empty()) throw Error(EmptyNewFolderMessage(language));
  if (SameFolder(oldFolder, newFolder)) {
    report.outcome = RunOutcome::NothingToChange;
    messages.ShowInformation(SameFolderMessage(language, oldFolder), kWindowCaption);
    return report;
  }
  // A backup that could not be named would stop the run at its end, after
  // the whole new text was written for nothing.
  if (values.BackupChecked()) ExpectBackupNameable(csv, language);

  // Reader -> the passes -> the last stage -> the CSV's replacement, which
  // is created only when the first unit of the new text reaches it
  // (RunPipeline). The writing happens on a thread of its own, so that the
  // disk works while the rest of the CSV is read and replaced. Nothing is in
  // place of the CSV, and no backup made, before the whole new text is known
  // to change something.
  CountingSink counter;
  // The backup is copied from the CSV after the new text is complete: the
  // CSV's pages stay cached for it.
  Utf16ReplacementWriter writer(csv, &reader.File(), values.BackupChecked());
  // The pictures of the rewritten references are looked for when the new
  // folder exists; its tree is listed once, before the text streams.
  std::optional<PictureChecker> checker;
  checker.emplace(newFolder, newFolder);
  if (!checker->Tally().folderExists) {
    checker.reset();
    // A Windows path on a POSIX system names a folder of another machine.
    report.newFolderMissing = !LocalFoldersHere() || IsLocalFolder(newFolder);
  }
  // The text's units: the file's, less the mark's. A small CSV gets buffers
  // of its own size (one unit more, to see its end in the first read), not
  // ones that the text would never fill.
  const uint64_t totalUnits = reader.File().Size() / sizeof(char16_t) - 1;
  const size_t bufferUnits = static_cast<size_t>(
      std::clamp<uint64_t>(totalUnits + 1, 1, std::max<size_t>(options.bufferUnits, 1)));
  // With a core to spare, the writes get a thread of their own, so that the
  // last stage never waits for the disk.
  std::optional<BackgroundSink> writing;
  if (!options.dryRun && options.writingThread.value_or(std::thread::hardware_concurrency() > 2)) {
    writing.emplace(writer, bufferUnits);
  }
  TextSink& written = writing ? static_cast<TextSink&>(*writing) : writer;
  int64_t occurrences = 0;
  {
    RunPipeline pipeline(oldFolder, newFolder,
                         options.dryRun ? static_cast<TextSink&>(counter) : written, report,
                         checker ? &*checker : nullptr, options.dryRun, bufferUnits);
    occurrences = pipeline.Stream(reader, first, totalUnits, options);
  }
  if (writing) writing->Finish();
  if (checker) report.pictures = checker->Tally();

  if (occurrences + report.respelledTotal == 0) {
    // The writer's temporary, if any, goes with it: the CSV stays untouched.
    report.outcome = RunOutcome::NothingToChange;
    messages.ShowInformation(FolderNotFoundMessage(language, oldFolder), kWindowCaption);
    return report;
  }
  const uint64_t newUnits = options.dryRun ? counter.units : writer.UnitsWritten();
  if (newUnits == 0) {
    // Nothing was created: the writer opens its file only for a first unit.
    report.outcome = RunOutcome::EmptyNewText;
    return report;
  }
  if (options.dryRun) {
    // A preflight: what the real run would refuse is refused here too, with
    // the same message, and nothing is left behind.
    { platform::ReplacementFile probe(csv, &reader.File()); }
    if (values.BackupChecked()) {
      const BackupTarget target = ChooseBackup(csv, reader.File(), language);
      if (target.needsCopy) {
        try {
          platform::ReplacementFile probe(target.path);
        } catch (const Error& e) {
          throw BackupFailure(target.path, e);
        }
      }
      report.backup = target.path;
    }
    report.outcome = RunOutcome::DryRun;
    return report;
  }

  // The last moment at which a cancel leaves everything as it was.
  StopIfCancelled(options, language);
  // The backup is complete before the CSV is touched.
  if (values.BackupChecked()) report.backup = MakeBackup(csv, reader.File(), language);
  writer.Commit();
  report.outcome = RunOutcome::Written;
  messages.ShowInformation(SuccessMessage(report, language), kWindowCaption);
  return report;
}

}  // namespace picrelink
