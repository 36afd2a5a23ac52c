// Links in the new folder cannot hold picrelink-cli up: check, auto and
// relocate over a new folder whose links loop, or lead to the whole disk (as
// wine's dosdevices/z: does), answer within seconds, in bounded memory, and
// find the pictures that are there.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "tests/reliability/harness.h"
#include "tests/support/test_files.h"

namespace picrelink::reliability {
namespace {

using Clock = std::chrono::steady_clock;

struct LinksCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> links;  // under the package -> target
};

void PrintTo(const LinksCase& c, std::ostream* os) { *os << c.name; }

class FolderLinksTable : public ::testing::TestWithParam<LinksCase> {};

TEST_P(FolderLinksTable, EveryCommandAnswersSoonInBoundedMemory) {
  const LinksCase& c = GetParam();
  test::TempDir dir;
  const fs::path package = dir.path() / "shop";
  fs::create_directories(package / "pics" / "item");
  test::WriteBytes(package / "pics" / "item" / "1.jpg", "jpg");
  for (const auto& [link, target] : c.links) {
    fs::create_directories((package / link).parent_path());
    fs::create_directory_symlink(target, package / link);
  }
  const fs::path csv = package / "goods.csv";
  const std::string listing = test::Utf16FileBytes(
      u"\"标题\",\"描述\"\r\n\"商品\",\"<img src=\"\"D:\\shop\\pics\\item\\1.jpg\"\">\"\r\n");

  const std::vector<std::vector<std::string>> commands = {
      {"check", csv.string()},
      {"auto", "--dry-run", package.string()},
      {"relocate", "--backup", csv.string(), "D:\\shop\\pics", (package / "pics").string()},
  };
  for (const std::vector<std::string>& args : commands) {
    SCOPED_TRACE(args[0]);
    test::WriteBytes(csv, listing);
    const auto start = Clock::now();
    const ChildResult r = RunChild(CliProgram(), args, {.timeoutSeconds = 60});
    const auto took = Clock::now() - start;
    EXPECT_EQ(r.signal, 0) << "did not end by itself";
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    // The listing stops after 2 s at the latest; the rest is the CSV's.
    EXPECT_LT(took, std::chrono::seconds(20));
    EXPECT_LT(r.peakKilobytes, 512 * 1024) << "the listing's memory grew with the links";
    EXPECT_NE(r.out.find("Pictures: 1 checked, 1 found, 0 missing"), std::string::npos) << r.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, FolderLinksTable,
                         ::testing::Values(LinksCase{"two links to the folder itself",
                                                     {{"pics/a", "."}, {"pics/b", "."}}},
                                           LinksCase{
                                               "two folders linking to each other",
                                               {{"pics/x/to-y", "../y"}, {"pics/y/to-x", "../x"}}},
                                           LinksCase{"a link to the whole disk beside a loop",
                                                     {{"pics/z:", "/"}, {"pics/a", "."}}}));

}  // namespace
}  // namespace picrelink::reliability
