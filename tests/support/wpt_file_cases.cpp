/*
 * Loads the web-platform-tests file URL cases from the JSON fixture with a small recursive-descent
 * reader. WptJsonReader walks the text by one byte offset and skips whitespace before each token,
 * building a tree of WptJsonValue. An object keeps its names and values in two parallel vectors
 * that Member searches together. LoadWptFileCases turns each item of the top-level value into a
 * WptFileCase. Malformed text or a missing required string throws runtime_error.
 */
#include "tests/support/wpt_file_cases.h"

#include <stdexcept>
#include <string_view>
#include <utility>

#include "core/utf.h"
#include "tests/support/test_files.h"

namespace picrelink::test {
namespace {

// The fixture's JSON is read by the small reader below (strings, null,
// true/false, arrays and objects are all it holds).

struct WptJsonValue {
  enum class Kind { kNull, kBool, kString, kArray, kObject };
  Kind kind = Kind::kNull;
  bool boolean = false;
  std::u16string string;
  std::vector<WptJsonValue> items;       // of an array; of an object, the values
  std::vector<std::string> memberNames;  // of an object, one per item

  // Linear search in which the first of duplicate names wins. It returns nullptr when the name is
  // absent, and also for any non-object, since those have no member names.
  const WptJsonValue* Member(std::string_view name) const {
    for (size_t i = 0; i < memberNames.size(); ++i) {
      if (memberNames[i] == name) return &items[i];
    }
    return nullptr;
  }
};

class WptJsonReader {
 public:
  explicit WptJsonReader(std::string_view text) : text_(text) {}

  WptJsonValue ReadDocument() {
    WptJsonValue value = ReadValue();
    SkipSpace();
    // Only whitespace may follow the top-level value; for example "[] x" fails at byte 3.
    if (at_ != text_.size()) Fail("text after the document");
    return value;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw std::runtime_error("fixture JSON: " + what + " at byte " + std::to_string(at_));
  }
  void SkipSpace() {
    while (at_ < text_.size() &&
           std::string_view(" \t\r\n").find(text_[at_]) != std::string_view::npos) {
      ++at_;
    }
  }
  bool Take(char c) {
    SkipSpace();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  void Expect(char c) {
    if (!Take(c)) Fail(std::string("expected '") + c + "'");
  }
  bool TakeWord(std::string_view word) {
    SkipSpace();
    // substr clamps at the end of the text, so a short tail compares unequal instead of throwing.
    // The word is matched as a prefix, and whatever follows it is left for the next token.
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  WptJsonValue ReadValue() {
    WptJsonValue value;
    SkipSpace();
    // A null keeps the default kind, kNull.
    if (TakeWord("null")) return value;
    if (TakeWord("true")) {
      value.kind = WptJsonValue::Kind::kBool;
      value.boolean = true;
    } else if (TakeWord("false")) {
      value.kind = WptJsonValue::Kind::kBool;
    } else if (Take('"')) {
      value.kind = WptJsonValue::Kind::kString;
      value.string = ReadStringRest();
    } else if (Take('[')) {
      value.kind = WptJsonValue::Kind::kArray;
      if (!Take(']')) {
        // One value, then one more after each comma; a trailing comma makes the following
        // ReadValue fail on ']'.
        do value.items.push_back(ReadValue());
        while (Take(','));
        Expect(']');
      }
    } else if (Take('{')) {
      value.kind = WptJsonValue::Kind::kObject;
      if (!Take('}')) {
        do {
          // Member names must be quoted strings. They are stored as UTF-8 so Member can compare
          // them with std::string_view keys.
          Expect('"');
          value.memberNames.push_back(ToUtf8(ReadStringRest()));
          Expect(':');
          value.items.push_back(ReadValue());
        } while (Take(','));
        Expect('}');
      }
    } else {
      Fail("unexpected value");
    }
    return value;
  }

  // The string after its opening quote: UTF-8 text and escapes, \uXXXX
  // giving UTF-16 code units as they are (a pair for characters past U+FFFF).
  std::u16string ReadStringRest() {
    std::u16string out;
    std::string raw;
    while (true) {
      if (at_ >= text_.size()) Fail("unterminated string");
      const char c = text_[at_++];
      if (c == '"') break;
      if (c != '\\') {
        raw.push_back(c);
        continue;
      }
      // Unescaped bytes pile up in raw and are decoded before each escape, so multi-byte UTF-8
      // characters are always decoded whole.
      out += FromUtf8(raw);
      raw.clear();
      if (at_ >= text_.size()) Fail("unterminated escape");
      const char e = text_[at_++];
      const std::string_view simple = "\"\\/bfnrt";
      const std::u16string_view meaning = u"\"\\/\b\f\n\r\t";
      if (const size_t k = simple.find(e); k != std::string_view::npos) {
        out.push_back(meaning[k]);
      } else if (e == 'u' && at_ + 4 <= text_.size()) {
        out.push_back(
            static_cast<char16_t>(std::stoul(std::string(text_.substr(at_, 4)), nullptr, 16)));
        at_ += 4;
      } else {
        Fail("bad escape");
      }
    }
    return out + FromUtf8(raw);
  }

  std::string_view text_;
  size_t at_ = 0;
};

// Throws when the key is absent or holds anything but a string.
std::u16string WptString(const WptJsonValue& entry, std::string_view key) {
  const WptJsonValue* value = entry.Member(key);
  if (value == nullptr || value->kind != WptJsonValue::Kind::kString) {
    throw std::runtime_error("fixture entry without the string \"" + std::string(key) + "\"");
  }
  return value->string;
}

}  // namespace

std::filesystem::path WptFileUrlFixture() {
  // __FILE__ names this source; two parent_path steps go from tests/support/wpt_file_cases.cpp up
  // to tests, and the fixture sits in tests/core/fixtures.
  return std::filesystem::path(__FILE__).parent_path().parent_path() / "core" / "fixtures" /
         "wpt_file_urls.json";
}

std::vector<WptFileCase> LoadWptFileCases(const std::filesystem::path& file) {
  const std::string text = ReadBytes(file);
  const WptJsonValue document = WptJsonReader(text).ReadDocument();
  std::vector<WptFileCase> cases;
  // Every item is taken as a case. An item that is not an object has no members, so WptString
  // throws on "input".
  for (const WptJsonValue& entry : document.items) {
    WptFileCase c;
    c.input = WptString(entry, "input");
    const WptJsonValue* base = entry.Member("base");
    // An absent base and a null base both leave base as nullopt.
    if (base != nullptr && base->kind == WptJsonValue::Kind::kString) c.base = base->string;
    // The boolean field is read whatever the kind, so a "failure" member that is not a bool counts
    // as false.
    if (const WptJsonValue* failure = entry.Member("failure")) c.failure = failure->boolean;
    // Failure cases skip the five result strings, which stay empty.
    if (!c.failure) {
      c.href = WptString(entry, "href");
      c.pathname = WptString(entry, "pathname");
      c.host = WptString(entry, "host");
      c.search = WptString(entry, "search");
      c.hash = WptString(entry, "hash");
    }
    cases.push_back(std::move(c));
  }
  return cases;
}

}  // namespace picrelink::test
