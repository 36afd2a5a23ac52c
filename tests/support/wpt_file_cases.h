#pragma once
// The file URL cases of web-platform-tests (tests/core/fixtures/
// wpt_file_urls.json; see the README beside it): what browsers agree a file
// URL parses to. The URL parser's test checks itself against them; the one
// reading of a reference checks that it follows what they say a page loads.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace picrelink::test {

struct WptFileCase {
  std::u16string input;
  std::optional<std::u16string> base;  // nullopt for a null base
  bool failure = false;                // no browser parses the input
  // As the browsers' URL object gives them; empty for a failure.
  std::u16string href, pathname, host, search, hash;
};

// The fixture, found beside the test sources.
std::filesystem::path WptFileUrlFixture();

// Every case of the fixture, in its order. Throws when the file is missing
// or is not the JSON the fixture holds.
std::vector<WptFileCase> LoadWptFileCases(const std::filesystem::path& file = WptFileUrlFixture());

}  // namespace picrelink::test
