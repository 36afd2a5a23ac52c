/*
 * Turns a run's report into the list of concerns that keep it from being done, in RunConcern's
 * order. A concern enters only with a count above zero, except NewFolderMissing, which enters with
 * 1 as a flag.
 */
#include "relocation/run/run_verdict.h"

namespace picrelink {

std::vector<RunConcernCount> RunConcerns(const RunReport& report, bool newFolderExpected) {
  std::vector<RunConcernCount> concerns;
  const auto add = [&concerns](RunConcern concern, int64_t count) {
    // A zero or negative count is dropped, so an OtherFolders difference below one adds nothing.
    if (count > 0) concerns.push_back({concern, count});
  };
  add(RunConcern::StillNamesOld, report.leftovers);
  // Those in missing folders or of the other kind are said apart, with why.
  add(RunConcern::OtherFolders, report.otherFolderReferences - report.leftAlone.inMissingFolders -
                                    report.leftAlone.inOtherKind);
  add(RunConcern::InMissingFolders, report.leftAlone.inMissingFolders);
  add(RunConcern::OtherKind, report.leftAlone.inOtherKind);
  add(RunConcern::NotRewritable, report.notRewritable);
  if (report.pictures) {
    const int64_t elsewhere = report.pictures->missingElsewhere;
    // The missing pictures are split: missing 7 with 2 elsewhere gives 5 under the new folder and
    // 2 elsewhere.
    add(RunConcern::PicturesMissingUnderNew, report.pictures->missing - elsewhere);
    add(RunConcern::PicturesMissingElsewhere, elsewhere);
  }
  // When the pictures were to be looked for but no tally exists, the folder is taken as missing
  // even though newFolderMissing is false.
  if (report.newFolderMissing || (newFolderExpected && !report.pictures)) {
    concerns.push_back({RunConcern::NewFolderMissing, 1});
  }
  return concerns;
}

}  // namespace picrelink
