#pragma once
// Whether a run is done: the one verdict that the CLI's exit status, the
// batch's lines and the window's message take. It is read from the run's
// last stage, which counted every reference of the text as written with the
// same reading as the census: done only when no reference still names the
// old folder, none names another folder that the run left, none is written
// in a way no run rewrites here, and every picture looked for is there.
#include <cstdint>
#include <vector>

#include "relocation/run/adjustment_run.h"

namespace picrelink {

enum class RunConcern {
  StillNamesOld,             // references still naming the old folder
  OtherFolders,              // references to other folders, left as they were
  InMissingFolders,          // of them, in folders of this machine that do not exist
  OtherKind,                 // of them, the old folder's pictures in another kind of folder
  NotRewritable,             // UNC, file://host/..., D:/... without a scheme
  PicturesMissingUnderNew,   // pictures not found under the new folder
  PicturesMissingElsewhere,  // pictures not found where a local reference points
  NewFolderMissing,          // the references now point to a folder that is not there
};

struct RunConcernCount {
  RunConcern concern;
  int64_t count = 0;
};

// What keeps a written (or counted) run from being done, in the order above;
// empty when it is done. newFolderExpected: the pictures were to be looked
// for under the new folder (auto's proposal), so a new folder that could not
// be listed is a concern even where the run cannot tell it missing.
std::vector<RunConcernCount> RunConcerns(const RunReport& report, bool newFolderExpected = false);

inline bool RunDone(const RunReport& report, bool newFolderExpected = false) {
  return RunConcerns(report, newFolderExpected).empty();
}

}  // namespace picrelink
