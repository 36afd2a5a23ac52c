// auto over several packages: one package once, however often and through
// whichever links it is named; each package's line written and flushed when
// it ends; and a batch stopped by Ctrl-C, whose report says exactly what was
// done and leaves the rest as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "core/platform.h"
#include "core/utf.h"
#include "tests/support/cli_call.h"
#include "tests/support/test_files.h"

namespace picrelink {
namespace {
namespace batch_cases {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using test::Holds;
using test::ReadBytes;
using test::WriteBytes;

const std::string kPackageCsv = test::Utf16FileBytes(
    u"\"标题\",\"描述\"\r\n\"商品\",\"<img src=\"\"D:\\old\\pics\\item\\a.jpg\"\">"
    u"<img src=\"\"file:///D:/old/pics/item/b.jpg\"\">\"\r\n");

// The CSV's text as UTF-8, to look for the folder a run wrote into it.
std::string CsvText(const fs::path& csv) {
  const std::string bytes = ReadBytes(csv);
  std::u16string text;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                  static_cast<unsigned char>(bytes[i + 1]) << 8);
  }
  return ToUtf8(text);
}

class PackagesOnDisk : public ::testing::Test {
 protected:
  // Packages p1, p2 and p3 with their pictures; p1-link names p1.
  void SetUp() override {
    for (const char* name : {"p1", "p2", "p3"}) {
      fs::create_directories(dir.path() / name / "pics" / "item");
      WriteBytes(dir.path() / name / "goods.csv", kPackageCsv);
      WriteBytes(dir.path() / name / "pics" / "item" / "a.jpg", "jpg");
      WriteBytes(dir.path() / name / "pics" / "item" / "b.jpg", "jpg");
    }
#ifndef _WIN32
    fs::create_directory_symlink("p1", dir.path() / "p1-link");
#endif
  }
  // An operand: the folder's absolute path as the system's bytes; "p1/."
  // and the like keep their spelling.
  std::string Operand(const std::string& name) const {
    return ToNativeBytes((dir.path() / name).u16string());
  }
  std::string Shown(const std::string& name) const {
    return ToUtf8((dir.path() / name).u16string());
  }
  fs::path Csv(const std::string& name) const { return dir.path() / name / "goods.csv"; }
  // What the package folder holds, sorted: the CSV, its pictures, its
  // backups, and any temporary a run left.
  std::string Names(const std::string& name) const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path() / name)) {
      names.insert(ToUtf8(entry.path().filename().u16string()));
    }
    std::string joined;
    for (const std::string& one : names) joined += (joined.empty() ? "" : " ") + one;
    return joined;
  }

  test::TempDir dir;
  std::string sep = ToUtf8(std::u16string(1, platform::kLocalSeparator));
};

struct SameFolderCase {
  const char* name;
  std::vector<std::string> operands;
  // For each operand, the earlier operand that named its package; empty
  // for the one that runs it, whose path is what its CSV is given.
  std::vector<std::string> sameAs;
  bool needsLinks = false;
};

void PrintTo(const SameFolderCase& c, std::ostream* os) { *os << c.name; }

class SameFolderTable : public PackagesOnDisk,
                        public ::testing::WithParamInterface<SameFolderCase> {};

TEST_P(SameFolderTable, EachPackageRunsOnceAndCountsOnce) {
  const SameFolderCase& c = GetParam();
#ifdef _WIN32
  if (c.needsLinks) GTEST_SKIP() << "links to folders need a privilege on Windows";
#endif
  std::vector<std::string> args = {"auto", "--backup"};
  for (const std::string& operand : c.operands) args.push_back(Operand(operand));
  const test::CliResult r = test::Cli(args);

  EXPECT_EQ(r.status, 0) << r.out;
  std::string expected;
  size_t runs = 0;
  for (size_t i = 0; i < c.operands.size(); ++i) {
    const std::string& operand = c.operands[i];
    if (!c.sameAs[i].empty()) {
      expected += "[nothing to do] " + Shown(operand) + ": same as " + Shown(c.sameAs[i]) +
                  " (the same folder): run once\n";
      continue;
    }
    ++runs;
    expected += "[done] " + Shown(operand) + ": 2 rewritten (path 1, url 1)\n";
    // One run: one backup, and the CSV names the folder under the operand's
    // own path, links and all.
    const std::string package = operand.substr(0, operand.find('/'));
    const std::string real = package == "p1-link" ? "p1" : package;
    EXPECT_EQ(Names(real), "goods.csv goods_备份.csv pics") << operand;
    EXPECT_TRUE(Holds(CsvText(Csv(real)), Shown(operand) + sep + "pics")) << CsvText(Csv(real));
  }
  expected += "Total: " + std::to_string(runs) + " done, 0 need a look, 0 nothing to do, " +
              "0 failed (of " + std::to_string(runs) + (runs == 1 ? " folder" : " folders") +
              ", given as " + std::to_string(c.operands.size()) + " operands); " +
              std::to_string(2 * runs) + " references rewritten\n";
  EXPECT_EQ(r.out, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Operands, SameFolderTable,
    ::testing::Values(SameFolderCase{"given twice", {"p1", "p2", "p1"}, {"", "", "p1"}},
                      SameFolderCase{"spelled otherwise", {"p1", "p1/."}, {"", "p1"}},
                      SameFolderCase{"through a link, and again",
                                     {"p1", "p1-link", "p1"},
                                     {"", "p1", "p1"},
                                     true},
                      // The path written is the first operand's, the link's here: the
                      // seller may move packages through links on purpose.
                      SameFolderCase{"the link first", {"p1-link", "p1"}, {"", "p1-link"}, true}));

TEST_F(PackagesOnDisk, TheJsonCountsEachPackageOnceAndNamesTheFirst) {
  const test::CliResult r =
      test::Cli({"auto", "--json", "--dry-run", Operand("p1"), Operand("p2"), Operand("p1")});
  EXPECT_EQ(r.status, 0);
  const Json o = Json::parse(r.out);
  ASSERT_EQ(o["packages"].size(), 3u);
  EXPECT_EQ(o["packages"][0]["same_as"], Json());
  EXPECT_EQ(o["packages"][2]["status"], "nothing_to_do");
  EXPECT_EQ(o["packages"][2]["same_as"], Shown("p1"));
  EXPECT_EQ(o["packages"][2]["run"], Json());
  EXPECT_EQ(o["total"]["packages"], 2);
  EXPECT_EQ(o["total"]["done"], 2);
  EXPECT_EQ(o["total"]["nothing_to_do"], 0);
  EXPECT_EQ(o["total"]["repeated"], 1);
  EXPECT_EQ(o["total"]["rewritten"], 4);
  // Written piece by piece, it is the one document WriteJson would give.
  EXPECT_EQ(r.out, o.dump(2) + "\n");

  const test::CliResult chinese =
      test::Cli({"auto", "--dry-run", Operand("p1"), Operand("p1")}, Language::Chinese);
  EXPECT_TRUE(Holds(chinese.out, "[无需处理] " + Shown("p1") + "：与 " + Shown("p1") +
                                     " 相同（同一个目录）：只处理一次\n"))
      << chinese.out;
  EXPECT_TRUE(Holds(chinese.out, "（共 1 个目录，由 2 个参数给出）")) << chinese.out;
}

// A stream that tells each flush, with everything written so far.
class FlushWatcher : public std::stringbuf {
 public:
  explicit FlushWatcher(std::function<void(const std::string&)> onFlush)
      : onFlush_(std::move(onFlush)) {}

 protected:
  int sync() override {
    onFlush_(str());
    return 0;
  }

 private:
  std::function<void(const std::string&)> onFlush_;
};

struct StopCase {
  const char* name;
  bool json;
  // The interruption comes at this flush of the output (0: before the batch
  // begins): the one that carries the first package's line or entry.
  int atFlush;
  size_t done;  // packages run whole before it
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class StoppedBatchTable : public PackagesOnDisk, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StoppedBatchTable, TheReportSaysWhatWasDoneAndTheRestIsUntouched) {
  const StopCase& c = GetParam();
  std::atomic<bool> interrupted{c.atFlush == 0};
  int flushes = 0;
  std::vector<std::string> seenAtFlush;
  FlushWatcher watcher([&](const std::string& written) {
    seenAtFlush.push_back(written);
    if (++flushes == c.atFlush) interrupted = true;
  });
  std::ostream out(&watcher);
  std::ostringstream err;
  std::vector<std::string> args = {"auto", "--backup"};
  if (c.json) args.push_back("--json");
  for (const char* name : {"p1", "p2", "p3"}) args.push_back(Operand(name));

  const int status = cli::Run(args, out, err, Language::English, &interrupted);

  EXPECT_EQ(status, cli::kInterrupted);
  const std::string report = watcher.str();
  for (size_t i = 0; i < 3; ++i) {
    const std::string name = "p" + std::to_string(i + 1);
    const bool run = i < c.done;
    EXPECT_EQ(ReadBytes(Csv(name)) != kPackageCsv, run) << name;
    // A backup where the CSV was written, and no temporary anywhere.
    EXPECT_EQ(Names(name), run ? "goods.csv goods_备份.csv pics" : "goods.csv pics");
    // In JSON the folder stands escaped, as a JSON string ("\\" for "\").
    const std::string line =
        c.json ? "\"folder\": " + Json(Shown(name)).dump() : "[done] " + Shown(name);
    EXPECT_EQ(Holds(report, line), run) << report;
  }
  if (c.done > 0) {
    // The package's line went out with the flush that ended it.
    ASSERT_GE(seenAtFlush.size(), static_cast<size_t>(c.atFlush));
    EXPECT_TRUE(Holds(seenAtFlush[c.atFlush - 1], c.json ? "\"status\": \"done\"" : "[done] "));
  }
  if (c.json) {
    const Json o = Json::parse(report);
    EXPECT_EQ(o["packages"].size(), c.done);
    EXPECT_EQ(o["total"]["interrupted"], true);
    EXPECT_EQ(o["total"]["done"], c.done);
    EXPECT_EQ(o["total"]["not_run"], 3 - c.done);
    EXPECT_EQ(o["total"]["not_run_folders"].back(), Shown("p3"));
    EXPECT_EQ(o["total"]["exit_status"], cli::kInterrupted);
  } else {
    // Stopped between packages: none was begun and given up.
    EXPECT_FALSE(Holds(report, "[interrupted]")) << report;
    EXPECT_TRUE(Holds(report, "Interrupted: " + std::to_string(3 - c.done) +
                                  " of the 3 folders were not run, and nothing of theirs was "
                                  "written\nTotal: " +
                                  std::to_string(c.done) + " done, "))
        << report;
  }
}

INSTANTIATE_TEST_SUITE_P(Stops, StoppedBatchTable,
                         ::testing::Values(StopCase{"lines, before the batch", false, 0, 0},
                                           StopCase{"lines, after the first package", false, 1, 1},
                                           StopCase{"JSON, before the batch", true, 0, 0},
                                           StopCase{"JSON, after the first package", true, 2, 1}));

// A command that may take long stops, once interrupted, before anything is
// written: the run in progress is cancelled, its temporary removed.
TEST_F(PackagesOnDisk, AnInterruptedCommandWritesNothingAndSaysSo) {
  const std::vector<std::vector<std::string>> commands = {
      {"relocate", "--backup", Operand("p1/goods.csv"), "D:\\old\\pics", Operand("p1/pics")},
      {"auto", "--backup", Operand("p1")},
      {"auto", "--backup", "--json", Operand("p1")},
      {"check", Operand("p1/goods.csv")},
  };
  for (const std::vector<std::string>& args : commands) {
    const std::atomic<bool> interrupted{true};
    std::ostringstream out, err;
    const int status = cli::Run(args, out, err, Language::English, &interrupted);
    EXPECT_EQ(status, cli::kInterrupted) << args[0] << "\n" << err.str();
    // With --json, stdout holds a whole object or nothing: here nothing.
    if (std::find(args.begin(), args.end(), "--json") != args.end()) {
      EXPECT_EQ(out.str(), "");
    }
    EXPECT_TRUE(Holds(err.str(),
                      "Interrupted: stopped before anything was written: the CSV is as "
                      "it was.\n"))
        << err.str();
    EXPECT_EQ(ReadBytes(Csv("p1")), kPackageCsv);
    EXPECT_EQ(Names("p1"), "goods.csv pics");
  }
}

}  // namespace batch_cases
}  // namespace
}  // namespace picrelink
