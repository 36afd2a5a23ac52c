#include "relocation/run/run_pipeline.h"

#include <algorithm>
#include <string>

#include "relocation/references/reference_spelling.h"

namespace picrelink {
namespace {

// The sweep over a local old folder: its URL form as the run writes it
// (escaped), as earlier runs wrote it (only spaces escaped), then its path
// form as the run writes it and as it stands, which occur inside both. A
// text holding a quotation mark cannot stand in a value and is not looked
// for. forms receives each pattern's form.
std::vector<FirstOfReplacer::Pattern> LocalFolderPatterns(
    std::u16string_view oldFolder, const std::array<FormTexts, kFormCount>& texts,
    std::vector<size_t>& forms) {
  std::vector<FirstOfReplacer::Pattern> patterns;
  forms.clear();
  const auto add = [&](std::u16string find, const std::u16string& replacement, size_t form) {
    if (find.find(u'"') != std::u16string::npos) return;
    for (const FirstOfReplacer::Pattern& pattern : patterns) {
      if (pattern.find == find) return;
    }
    patterns.push_back({std::move(find), replacement});
    forms.push_back(form);
  };
  add(LoadableUrlFolderText(oldFolder), texts[kUrlForm].replacement, kUrlForm);
  add(texts[kUrlForm].find, texts[kUrlForm].replacement, kUrlForm);
  add(LoadablePathFolderText(oldFolder), texts[kPathForm].replacement, kPathForm);
  add(texts[kPathForm].find, texts[kPathForm].replacement, kPathForm);
  return patterns;
}

// Per form, from the sweep's counts per pattern.
std::array<int64_t, kFormCount> LocalFolderCounts(const std::vector<int64_t>& perPattern,
                                                  const std::vector<size_t>& forms) {
  std::array<int64_t, kFormCount> counts{};
  for (size_t i = 0; i < perPattern.size(); ++i) counts[forms[i]] += perPattern[i];
  return counts;
}

}  // namespace

void StopIfCancelled(const RunOptions& options, Language language) {
  StopIfCancelled(options.cancel, language);
}

void StopIfCancelled(const std::atomic<bool>* cancel, Language language) {
  if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
    throw Cancelled(language == Language::Chinese ? "已取消：CSV 未作改动"
                                                  : "Cancelled: the CSV file was not changed");
  }
}

RunPipeline::RunPipeline(std::u16string_view oldFolder, std::u16string_view newFolder,
                         TextSink& sink, RunReport& report, PictureChecker* checker, bool dryRun,
                         size_t bufferUnits)
    : report_(report),
      bufferUnits_(bufferUnits),
      texts_(FindAndReplacementTexts(oldFolder, newFolder)),
      respelling_(oldFolder, newFolder, sink, report, checker) {
  // The last stage works on a thread of its own, beside the writes, so that
  // the reading thread keeps only the passes. A dry run writes nothing, and
  // its reading thread also counts the occurrences inside references: there
  // the passes after the first run on the last stage's thread as well.
  firstPassBehind_ = dryRun ? size_t{1} : size_t{kFormCount};
  const bool localOld = IsLocalFolder(oldFolder);
  if (localOld) {
    sweep_ = LocalFolderPatterns(oldFolder, texts_, sweepForms_);
    background_.emplace(respelling_, bufferUnits);
    oneSweep_.emplace(sweep_, *background_, bufferUnits);
  } else {
    // Built from the last pass to the first, each handing on to the next.
    TextSink* next = &respelling_;
    for (size_t form = kFormCount; form-- > 0;) {
      if (form + 1 == firstPassBehind_) {
        background_.emplace(*next, bufferUnits);
        next = &*background_;
      }
      // A pass behind the last stage's thread copies in the pieces that
      // come to it: the reading thread fills them again.
      passes_[form].emplace(texts_[form].find, texts_[form].replacement, false, *next, bufferUnits,
                            form >= firstPassBehind_);
      next = &*passes_[form];
    }
  }
  if (dryRun) inReferences_.emplace(texts_, localOld ? &sweep_ : nullptr);
}

int64_t RunPipeline::Stream(Utf16FileReader& reader, char16_t first, uint64_t totalUnits,
                            const RunOptions& options) {
  const Language language = options.language;
  if (inReferences_) inReferences_->Feed(std::u16string_view(&first, 1));
  uint64_t readUnits = 1;
  int64_t occurrences = 0;
  if (oneSweep_) {
    oneSweep_->Append(&first, 1);
    std::u16string buffer(bufferUnits_, u'\0');
    size_t got = 0;
    while ((got = reader.Read(buffer.data(), buffer.size())) > 0) {
      if (inReferences_) inReferences_->Feed(std::u16string_view(buffer.data(), got));
      oneSweep_->Append(buffer.data(), got);
      readUnits += got;
      StopIfCancelled(options, language);
      if (options.progress) options.progress(readUnits, totalUnits);
    }
    oneSweep_->Finish();
    report_.occurrences = LocalFolderCounts(oneSweep_->Occurrences(), sweepForms_);
    for (const int64_t count : report_.occurrences) occurrences += count;
  } else {
    StreamReplacer& firstPass = *passes_[0];
    firstPass.Append(&first, 1);
    // The rest is read straight into the first pass's buffer, which moves on
    // as it fills.
    size_t got = 0;
    while ((got = reader.Read(firstPass.FreeSpace(), firstPass.FreeUnits())) > 0) {
      if (inReferences_) inReferences_->Feed(std::u16string_view(firstPass.FreeSpace(), got));
      firstPass.Appended(got);
      readUnits += got;
      StopIfCancelled(options, language);
      if (options.progress) options.progress(readUnits, totalUnits);
    }
    // Each pass's end reaches the next one; those behind the last stage's
    // thread finish once it has everything before them.
    for (size_t form = 0; form < kFormCount; ++form) {
      if (form == firstPassBehind_) background_->Finish();
      passes_[form]->Finish();
      report_.occurrences[form] = passes_[form]->Occurrences();
      occurrences += report_.occurrences[form];
    }
  }
  if (oneSweep_ || firstPassBehind_ == kFormCount) background_->Finish();
  respelling_.Finish();
  if (inReferences_) {
    report_.occurrencesOutsideReferences =
        std::max<int64_t>(0, occurrences - inReferences_->Total());
  }
  return occurrences;
}

}  // namespace picrelink
