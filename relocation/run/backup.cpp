#include "relocation/run/backup.h"

#include <algorithm>
#include <optional>

#include "core/error.h"
#include "core/path_helpers.h"
#include "core/utf.h"
#include "relocation/run/run_texts.h"
#include "relocation/run/same_bytes.h"

namespace picrelink {
namespace {

// Nine digits at most: the next number always fits an int, and a name with
// more digits was not made here.
constexpr int kHighestNumber = 999'999'999;
constexpr std::u16string_view kCsvExtension = u".csv";
// Names above the highest listed that are taken nonetheless, at most.
constexpr int kMostTries = 1000;

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c; }

bool SameIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char16_t x, char16_t y) { return Lower(x) == Lower(y); });
}

// Where a path's last name begins: after its last separator (on Windows also
// "/" and a drive's ":").
size_t NameStart(std::u16string_view path) {
  const size_t separator =
      platform::kLocalSeparator == u'\\' ? path.find_last_of(u"\\/:") : path.rfind(u'/');
  return separator == std::u16string_view::npos ? 0 : separator + 1;
}

// The number that name gives a backup whose names begin with stem
// ("goods_备份"): 1 for stem.csv, n for stem(n).csv (n from 2, written
// without leading zeros, as BackupName writes it). Letter case is left to
// the system: the caller asks it whether the name is taken.
std::optional<int> NumberOf(std::u16string_view name, std::u16string_view stem) {
  if (name.size() < stem.size() + kCsvExtension.size() ||
      !SameIgnoringAsciiCase(name.substr(0, stem.size()), stem) ||
      !SameIgnoringAsciiCase(name.substr(name.size() - kCsvExtension.size()), kCsvExtension)) {
    return std::nullopt;
  }
  std::u16string_view middle =
      name.substr(stem.size(), name.size() - stem.size() - kCsvExtension.size());
  if (middle.empty()) return 1;
  if (middle.size() < 3 || middle.front() != u'(' || middle.back() != u')') return std::nullopt;
  middle = middle.substr(1, middle.size() - 2);
  if (middle.size() > 9 || middle.front() == u'0') return std::nullopt;
  int number = 0;
  for (const char16_t c : middle) {
    if (c < u'0' || c > u'9') return std::nullopt;
    number = number * 10 + (c - u'0');
  }
  if (number < 2) return std::nullopt;
  return number;
}

// Whether the file at path holds exactly the CSV's bytes. What cannot be
// read there cannot be shown to be the same; an error of reading the CSV
// itself stops the run.
bool HoldsBytesOf(platform::InputFile& csv, std::u16string_view path) {
  // A link may lead to the CSV itself (or come to, once the CSV is
  // replaced): it is never taken for a backup.
  if (platform::IsSymbolicLink(path)) return false;
  std::optional<platform::InputFile> other;
  try {
    other.emplace(path);
  } catch (const Error&) {
    return false;
  }
  return SameBytes(csv, *other, Unreadable::Differs);
}

}  // namespace

std::u16string BackupName(std::u16string_view csvPath, int number) {
  std::u16string name = StripExtension(csvPath) + u"_备份";
  if (number > 1) {
    name += u'(';
    name += FromUtf8(std::to_string(number));
    name += u')';
  }
  name += kCsvExtension;
  return name;
}

std::vector<int> BackupNumbers(std::u16string_view csvPath) {
  // One look at the folder finds every number, however high, and whatever
  // gaps lie below it.
  const std::u16string first = BackupName(platform::AbsolutePath(csvPath), 1);
  const size_t nameStart = NameStart(first);
  const std::u16string stem =
      first.substr(nameStart, first.size() - nameStart - kCsvExtension.size());
  std::vector<int> numbers;
  for (const platform::FolderEntry& entry : platform::ListFolder(first.substr(0, nameStart))) {
    const std::optional<int> number = NumberOf(entry.name, stem);
    // The system decides whether a name of another letter case is the same
    // name: BackupName's own spelling must be taken.
    if (number && platform::NameTaken(BackupName(csvPath, *number))) numbers.push_back(*number);
  }
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers;
}

NextBackup NextBackupName(std::u16string_view csvPath, const std::vector<int>& numbers) {
  // Above the highest, never into a gap: the newest is always the highest.
  int number = numbers.empty() ? 1 : numbers.back() + 1;
  // A folder whose names cannot be looked up shows every name as taken:
  // the search ends rather than trying them all.
  for (int tries = 0; tries < kMostTries && number <= kHighestNumber; ++tries, ++number) {
    std::u16string path = BackupName(csvPath, number);
    if (platform::NameTooLong(path)) return {std::move(path), NextBackup::Problem::TooLong};
    // Taken in a way the listing did not show (a name the system sees as
    // the same in another case): never written over, the next one is taken.
    if (!platform::NameTaken(path)) return {std::move(path), NextBackup::Problem::None};
  }
  return {BackupName(csvPath, std::min(number, kHighestNumber)), NextBackup::Problem::NoNumberLeft};
}

namespace {

void ExpectNameable(std::u16string_view csvPath, const NextBackup& next, Language language) {
  switch (next.problem) {
    case NextBackup::Problem::None:
      return;
    case NextBackup::Problem::TooLong:
      throw Error(BackupNameTooLongMessage(language, platform::AbsolutePath(csvPath)));
    case NextBackup::Problem::NoNumberLeft:
      throw Error(NoBackupNumberLeftMessage(language, platform::AbsolutePath(next.path)));
  }
}

}  // namespace

void ExpectBackupNameable(std::u16string_view csvPath, Language language) {
  ExpectNameable(csvPath, NextBackupName(csvPath, BackupNumbers(csvPath)), language);
}

BackupTarget ChooseBackup(std::u16string_view csvPath, platform::InputFile& csv,
                          Language language) {
  const std::vector<int> numbers = BackupNumbers(csvPath);
  // Only the newest may serve as it is: an older one with the CSV's bytes
  // would not be what a restore puts back.
  if (!numbers.empty()) {
    std::u16string newest = BackupName(csvPath, numbers.back());
    if (HoldsBytesOf(csv, newest)) return {std::move(newest), false};
  }
  NextBackup next = NextBackupName(csvPath, numbers);
  ExpectNameable(csvPath, next, language);
  return {std::move(next.path), true};
}

Error BackupFailure(std::u16string_view backupPath, const Error& cause) {
  // The backup is the seller's safety net: without it the CSV is not touched.
  return Error("The backup \"" + ToUtf8(platform::AbsolutePath(backupPath)) +
               "\" could not be written, so the CSV file was left unchanged. " + cause.what());
}

std::u16string MakeBackup(std::u16string_view csvPath, platform::InputFile& csv,
                          Language language) {
  const BackupTarget target = ChooseBackup(csvPath, csv, language);
  if (!target.needsCopy) return target.path;
  try {
    platform::CopyFileOver(csv, target.path);
  } catch (const Error& e) {
    throw BackupFailure(target.path, e);
  }
  return target.path;
}

}  // namespace picrelink
