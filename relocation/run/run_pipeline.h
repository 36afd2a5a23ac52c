#pragma once
// The run's stages, assembled: the reader's text goes through one pass per
// form (or, for a local old folder, one sweep over all of its spellings),
// then the last stage (RespellingPass) that rewrites the other spellings and
// counts every reference of the text as written, then the sink. Which stage
// runs on which thread is decided here; what the counts mean for the seller
// is not (run_verdict).
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/background_sink.h"
#include "core/stream_replace.h"
#include "core/utf16_reader.h"
#include "relocation/census/picture_check.h"
#include "relocation/references/reference_forms.h"
#include "relocation/run/adjustment_run.h"
#include "relocation/run/first_of_replacer.h"
#include "relocation/run/occurrences_in_references.h"
#include "relocation/run/respelling_pass.h"

namespace picrelink {

class RunPipeline {
 public:
  // sink receives the new text; report the counts; checker, when given, the
  // references to look up. A dry run also counts the occurrences that stand
  // inside references, on its reading thread.
  RunPipeline(std::u16string_view oldFolder, std::u16string_view newFolder, TextSink& sink,
              RunReport& report, PictureChecker* checker, bool dryRun, size_t bufferUnits);
  RunPipeline(const RunPipeline&) = delete;
  RunPipeline& operator=(const RunPipeline&) = delete;

  // Streams first and then the rest of reader through the stages to the
  // sink, telling options.progress and stopping at options.cancel (Cancelled)
  // after each piece; at the end every stage is finished and report holds
  // the occurrences each form's pass rewrote. Returns their sum.
  int64_t Stream(Utf16FileReader& reader, char16_t first, uint64_t totalUnits,
                 const RunOptions& options);

 private:
  RunReport& report_;
  size_t bufferUnits_;
  std::array<FormTexts, kFormCount> texts_;
  RespellingPass respelling_;
  // A local old folder's path form occurs inside its URL form: its
  // spellings are replaced in one sweep.
  std::vector<FirstOfReplacer::Pattern> sweep_;
  std::vector<size_t> sweepForms_;  // each pattern's form
  std::array<std::optional<StreamReplacer>, kFormCount> passes_;
  std::optional<FirstOfReplacer> oneSweep_;
  // The passes behind the last stage's thread begin at this form.
  size_t firstPassBehind_ = kFormCount;
  // The last stage's thread; declared after the passes, so that its thread
  // ends before they go.
  std::optional<BackgroundSink> background_;
  std::optional<OccurrencesInReferences> inReferences_;
};

// Stops a run at the user's word: Cancelled, with the message in language.
void StopIfCancelled(const RunOptions& options, Language language);

}  // namespace picrelink
