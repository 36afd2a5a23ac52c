// What check and the run's report say of a listing of the new folder that
// stopped at a limit: pictures not found may be in the folders it did not
// reach, and a script reads how it stopped.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "cli/report.h"

namespace picrelink {
namespace {

TEST(PictureListingReport, SaysWhereTheListingStoppedInLinesAndJson) {
  struct Case {
    ListingStop stop;
    const char* name;
    Language language;
    std::string line;  // after "Pictures: …" and before "Missing"
  };
  const Case cases[] = {
      {ListingStop::Complete, "complete", Language::English, ""},
      {ListingStop::EntryLimit, "entry_limit", Language::English,
       "  the listing stopped at 200,000 entries (links followed, each folder once): pictures in "
       "the folders not listed count as missing\n"},
      {ListingStop::TimeLimit, "time_limit", Language::English,
       "  the listing stopped after 2 s: pictures in the folders not listed by then count as "
       "missing\n"},
      {ListingStop::EntryLimit, "entry_limit", Language::Chinese,
       "  列出 200,000 "
       "个条目后停止（链接会跟随，每个目录只列一次）：未列出的目录中的图片计为缺少\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PictureTally tally;
    tally.folder = u"/shop/pics";
    tally.folderExists = true;
    tally.checked = 3;
    tally.found = 2;
    tally.missing = 1;
    tally.listing = c.stop;
    tally.listedEntries = 200000;
    std::ostringstream out;
    cli::PrintPictures(out, tally, c.language);
    const std::string head = c.language == Language::Chinese
                                 ? "图片：检查 3 张，找到 2 张，缺少 1 张\n"
                                 : "Pictures: 3 checked, 2 found, 1 missing\n";
    EXPECT_EQ(out.str(), head + c.line);
    EXPECT_EQ(nlohmann::json::parse(cli::PicturesJson(tally).dump())["listing"],
              (nlohmann::json{{"stop", c.name}, {"entries", 200000}}));
  }
}

}  // namespace
}  // namespace picrelink
