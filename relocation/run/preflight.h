#pragma once
// Before a run that the seller did not aim by hand (auto, the window's start
// command): a run must never move the references of the old folder into a
// new folder that holds none of their pictures. That is what a second run
// over a package already relocated would do with a folder it left behind
// (E:\旧电脑\图片 beside the package's own pictures): the new folder exists,
// but the pictures of the references it would rewrite are not there.
#include <cstdint>
#include <optional>

#include "relocation/census/census.h"

namespace picrelink {

// The references into the old folder that a run would move into the new
// folder although not one of their pictures is there (letter case aside);
// nothing when at least one is, when none is looked for, or when the new
// folder could not be listed (which is refused, or asked about, on its own).
std::optional<int64_t> MovedWithoutPictures(const CheckResult& check);

}  // namespace picrelink
