// auto --backup over twelve packages, its report going to a file, stopped
// by SIGINT (as Ctrl-C stops it) at a random moment: whatever the moment,
// the report names exactly the packages whose CSV was rewritten, each of
// them whole and with its backup, every other CSV as it was with no backup,
// no temporary anywhere, and the report ends with its total (with --json
// one valid object).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/utf.h"
#include "tests/reliability/harness.h"
#include "tests/support/test_files.h"

namespace picrelink::reliability {
namespace {

using Clock = std::chrono::steady_clock;
using test::ReadBytes;
using test::WriteBytes;

constexpr int kPackages = 12;
constexpr int kPictures = 50;  // in each package, every one that its listing names

// A listing of about 2 MB: picture references among text, so that each
// package's run takes a few tens of milliseconds.
std::string PackageListing() {
  std::u16string text = u"\"标题\",\"描述\"\r\n";
  for (int row = 0; row < 12000; ++row) {
    text += u"\"商品" + FromUtf8(std::to_string(row)) +
            u"\",\"<p>宝贝描述 调整商品标题价格库存</p><img src=\"\"D:\\shop\\pics\\item\\" +
            FromUtf8(std::to_string(row % kPictures)) +
            u".jpg\"\"><img src=\"\"file:///D:/shop/pics/item/" +
            FromUtf8(std::to_string(row % kPictures)) + u".jpg\"\">\"\r\n";
  }
  return test::Utf16FileBytes(text);
}

// The package a report names: p00 is 0, p11 is 11.
int PackageNumber(const std::string& folder) {
  return std::stoi(fs::path(folder).filename().string().substr(1));
}

void SleepFor(std::chrono::microseconds duration) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(duration.count() / 1'000'000);
  ts.tv_nsec = static_cast<long>(duration.count() % 1'000'000) * 1000;
  while (nanosleep(&ts, &ts) != 0) {
  }
}

class InterruptedBatch : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < kPackages; ++i) {
      const fs::path package = Package(i);
      fs::create_directories(package / "pics" / "item");
      for (int n = 0; n < kPictures; ++n) {
        WriteBytes(package / "pics" / "item" / (std::to_string(n) + ".jpg"), "jpg");
      }
    }
  }
  fs::path Package(int i) const { return dir.path() / ((i < 10 ? "p0" : "p") + std::to_string(i)); }
  fs::path Csv(int i) const { return Package(i) / "goods.csv"; }
  fs::path Backup(int i) const { return Package(i) / "goods_备份.csv"; }
  // Every package as the seller unpacked it.
  void Unpack() const {
    for (int i = 0; i < kPackages; ++i) {
      WriteBytes(Csv(i), listing);
      fs::remove(Backup(i));
    }
  }
  std::vector<std::string> Args(bool json) const {
    std::vector<std::string> args = {"auto", "--backup"};
    if (json) args.push_back("--json");
    for (int i = 0; i < kPackages; ++i) args.push_back(Package(i).string());
    return args;
  }

  test::TempDir dir;
  std::string listing = PackageListing();
};

TEST_F(InterruptedBatch, TheReportSaysExactlyWhichCsvsWereRewritten) {
  // Undisturbed batches: each CSV as they write it, and how long one takes
  // once the files are in the cache (the shortest of three).
  auto batchTime = Clock::duration::max();
  std::vector<std::string> rewritten;
  for (int warm = 0; warm < 3; ++warm) {
    Unpack();
    const auto start = Clock::now();
    const ChildResult whole = RunChild(CliProgram(), Args(false));
    batchTime = std::min(batchTime, Clock::now() - start);
    ASSERT_EQ(whole.exitCode, 0) << whole.out << whole.err;
  }
  for (int i = 0; i < kPackages; ++i) {
    rewritten.push_back(ReadBytes(Csv(i)));
    ASSERT_NE(rewritten.back(), listing);
  }

  std::mt19937 random(20240613);
  const auto window = std::chrono::duration_cast<std::chrono::microseconds>(batchTime);
  int midway = 0;
  int duringARun = 0;  // of them, stopping a package's run before it wrote
  for (int round = 0; round < 16; ++round) {
    const bool json = round % 2 == 1;
    Unpack();
    const auto delay = std::chrono::microseconds(
        std::uniform_int_distribution<long>(0, static_cast<long>(window.count()))(random));
    const fs::path reportFile = dir.path() / "report";
    // Made empty here: a child that the signal ends before it opens the
    // file for its output would leave the last round's report in it.
    WriteBytes(reportFile, "");
    int status = 0;
    {
      RunningChild batch(CliProgram(), Args(json), {}, reportFile.string());
      SleepFor(delay);
      batch.Signal(SIGINT);
      status = batch.Wait();
    }
    SCOPED_TRACE("round " + std::to_string(round) + ", SIGINT after " +
                 std::to_string(delay.count()) + " us");
    const std::string report = ReadBytes(reportFile);

    // The packages the report says were rewritten.
    std::set<int> reported;
    bool interrupted = false;
    if (WIFSIGNALED(status)) {
      // Stopped before the program could catch the signal: before any run.
      EXPECT_EQ(WTERMSIG(status), SIGINT);
      EXPECT_EQ(report, "");
    } else if (json) {
      nlohmann::json o;
      ASSERT_NO_THROW(o = nlohmann::json::parse(report)) << report;
      for (const auto& entry : o["packages"]) {
        if (entry["run"].is_object() && entry["run"]["outcome"] == "written") {
          reported.insert(PackageNumber(entry["folder"].get<std::string>()));
        }
      }
      interrupted = o["total"]["interrupted"].get<bool>();
      EXPECT_EQ(o["total"]["done"], reported.size());
      EXPECT_EQ(o["total"]["not_run"].get<size_t>() + reported.size(), size_t{kPackages});
      EXPECT_EQ(o["total"]["exit_status"], WEXITSTATUS(status));
    } else {
      std::istringstream lines(report);
      std::string last;
      for (std::string line; std::getline(lines, line); last = line) {
        if (line.starts_with("[done] "))
          reported.insert(PackageNumber(line.substr(7, line.find(": ") - 7)));
        if (line.starts_with("Interrupted: ")) {
          interrupted = true;
          EXPECT_EQ(line, "Interrupted: " + std::to_string(kPackages - reported.size()) +
                              " of the " + std::to_string(kPackages) +
                              " folders were not run, and nothing of theirs was written");
        }
      }
      EXPECT_TRUE(last.starts_with("Total: " + std::to_string(reported.size()) + " done, 0 need"))
          << report;
    }
    if (!WIFSIGNALED(status)) {
      EXPECT_EQ(WEXITSTATUS(status), interrupted ? 130 : 0) << report;
    }
    // What the report says is what is on the disk.
    for (int i = 0; i < kPackages; ++i) {
      SCOPED_TRACE("package " + std::to_string(i));
      if (reported.contains(i)) {
        EXPECT_TRUE(ReadBytes(Csv(i)) == rewritten[i]) << "not rewritten whole";
        EXPECT_TRUE(ReadBytes(Backup(i)) == listing) << "no whole backup";
      } else {
        EXPECT_TRUE(ReadBytes(Csv(i)) == listing) << "rewritten, but not reported";
        EXPECT_FALSE(fs::exists(Backup(i)));
      }
      EXPECT_EQ(Temporaries(Package(i)), std::vector<std::string>{});
    }
    // The packages run in order: those rewritten come first.
    for (int i = 0; i < static_cast<int>(reported.size()); ++i) EXPECT_TRUE(reported.contains(i));
    midway += interrupted && !reported.empty() && reported.size() < kPackages ? 1 : 0;
    duringARun +=
        report.find(json ? "\"status\": \"interrupted\"" : "[interrupted] ") != std::string::npos
            ? 1
            : 0;
  }
  std::cout << "[ figures  ] SIGINT during a batch of " << kPackages << ": " << midway
            << " of 16 rounds stopped it between its first and last package, " << duringARun
            << " rounds during a package's run; undisturbed batch "
            << std::chrono::duration_cast<std::chrono::milliseconds>(batchTime).count() << " ms"
            << std::endl;
  // Most signals must land inside the batch, or the test proves little.
  EXPECT_GT(midway, 4);
}

}  // namespace
}  // namespace picrelink::reliability
