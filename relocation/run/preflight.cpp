#include "relocation/run/preflight.h"

namespace picrelink {

std::optional<int64_t> MovedWithoutPictures(const CheckResult& check) {
  if (!check.pictures || !check.pictures->folderExists) return std::nullopt;
  const PictureTally& p = *check.pictures;
  // A listing cut short may have missed them: not said to be absent then.
  if (p.listing != ListingStop::Complete) return std::nullopt;
  if (p.fromOldChecked == 0 || p.fromOldFound > 0) return std::nullopt;
  return p.fromOldChecked;
}

}  // namespace picrelink
