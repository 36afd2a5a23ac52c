/*
 * Test helpers that make a uniquely named temporary folder, removed with its contents when the
 * TempDir is destroyed, read and write files as raw bytes, build UTF-16LE file bytes with a byte
 * order mark, and list a folder's entry names in sorted order. UTF-16 text becomes a path through
 * UTF-8 on POSIX and through wide strings on Windows.
 */
#include "tests/support/test_files.h"

#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>

#include "core/platform.h"
#include "core/utf.h"

namespace picrelink::test {

TempDir::TempDir() {
  std::random_device rd;
  const auto base = std::filesystem::temp_directory_path();
  // Up to 100 random names are tried. create_directory returns false when the name already exists,
  // so a collision moves on to the next name, and the constructor throws after the last one.
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = base / ("picrelink-test-" + std::to_string(rd()));
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ec;
  // Tests may leave read-only files and folders behind; make them removable.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // Permissions are only added, never removed, and nofollow leaves a symlink's target alone.
    // Every error goes to ec so the destructor never throws; an error ends the walk, but
    // remove_all still runs.
    std::filesystem::permissions(
        it->path(), std::filesystem::perms::owner_all,
        std::filesystem::perm_options::add | std::filesystem::perm_options::nofollow, ec);
  }
  std::filesystem::remove_all(path_, ec);
}

std::u16string TempDir::File(std::string_view name) const {
  // Through char8_t: a plain char name is taken in the ANSI code page on Windows.
  return FromUtf8((path_ / std::u8string(name.begin(), name.end())).string());
}

std::u16string TempDir::Folder() const {
  return FromUtf8(path_.string()) + platform::kLocalSeparator;
}

std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteBytes(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + file.string());
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Utf16FileBytes(std::u16string_view text) {
  // FF FE marks little-endian UTF-16, and each code unit follows low byte first; for example u"A"
  // gives FF FE 41 00.
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

std::string ListNames(const std::filesystem::path& folder) {
  // The set sorts the names and drops duplicates, so the result does not depend on directory
  // order. Names are joined by single spaces, and an empty folder gives "".
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  std::string joined;
  for (const auto& name : names) {
    if (!joined.empty()) joined += ' ';
    joined += name;
  }
  return joined;
}

std::filesystem::path ToPath(std::u16string_view text) {
#ifdef _WIN32
  // Each char16_t is widened to a wchar_t unit by unit, which keeps the UTF-16 sequence as it is
  // where wchar_t is 16 bits.
  return std::wstring(text.begin(), text.end());
#else
  return ToUtf8(text);
#endif
}

}  // namespace picrelink::test
