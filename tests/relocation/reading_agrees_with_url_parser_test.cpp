// The one reading of a reference (ParseReference) against the URL parser
// that web-platform-tests vouch for (core/file_url.h): wherever the reading
// says a value is a file URL or a local path, the path it says a page
// follows is the path that parser gives a page. Over the browsers' own file
// URL cases, and over values built at random from the pieces that change
// what a page reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_url.h"
#include "core/utf.h"
#include "relocation/references/html_references.h"
#include "relocation/references/reference_scan.h"
#include "relocation/references/reference_spelling.h"
#include "relocation/run/adjustment_run.h"
#include "relocation/run/respelling_pass.h"
#include "tests/support/collecting_sink.h"
#include "tests/support/wpt_file_cases.h"

namespace picrelink {
namespace reading_and_parser {
namespace {

bool ReadAsLocal(const ParsedReference& parsed) { return (parsed.spelling & kSpellingLocal) != 0; }

// A path as both sides below are compared: the reading takes "\" and "/"
// alike in a path (Windows does in a drive's; a run here writes
// /srv/pics\item\1.jpg), so "\" is "/" here, an escaped one (%5C) too.
// A local path's leading "/"s are one, as a POSIX system opens them:
// file:////srv/a, which a run writes, is //srv/a to the parser and /srv/a
// to the reading.
std::u16string Compared(std::u16string path, bool local) {
  for (char16_t& c : path) c = c == u'\\' ? u'/' : c;
  if (local) {
    while (path.starts_with(u"//")) path.erase(0, 1);
  }
  return path;
}

// What the reading says a page follows, spelled as a pathname: a drive
// behind a "/" (/D:/a/b.jpg).
std::u16string FollowedByReading(const ParsedReference& parsed) {
  const std::u16string path = parsed.path.substr(0, parsed.browserLength);
  return ReadAsLocal(parsed) ? Compared(path, true) : Compared(u"/" + path, false);
}

// What a page loads: the parser's pathname with its escapes decoded.
std::u16string FollowedByPage(const FileUrl& url, bool local) {
  return Compared(FileUrlPathDecoded(url), local);
}

// ---- The browsers' file URL cases ----

// The cases whose input a page parses to a file of this machine (no host)
// but that the reading does not read, and why. Each is a decision: a value
// is read only when its head is one that listing tools and runs write, and
// only when it can name a picture.
struct Declined {
  std::u16string_view input;
  std::string_view why;
};

constexpr std::string_view kNoSlash = "no \"/\" behind file:, which no tool writes";
constexpr std::string_view kBackslashes = "\"\\\" among the slashes behind file:";
constexpr std::string_view kTheRoot = "no picture: the root";
constexpr std::string_view kFiveSlashes = "five slashes before the path: no tool writes it";

constexpr Declined kDeclined[] = {
    {u"file:c:\\foo\\bar.html", kNoSlash},
    {u"  File:c|////foo\\bar.html", "spaces before it: the scan sees what follows src=\"\""},
    {u"file://localhost", kTheRoot},
    {u"file://localhost/", kTheRoot},
    {u"file:C|/m/", kNoSlash},
    {u"file:C||/m/", kNoSlash},
    {u"file:...", kNoSlash},
    {u"file:..", kNoSlash},
    {u"file:a", kNoSlash},
    {u"file:.", kNoSlash},
    {u"file:\\\\//", kBackslashes},
    {u"file:\\\\\\\\", kBackslashes},
    {u"file:\\\\\\\\?fox", kBackslashes},
    {u"file:\\\\\\\\#guppy", kBackslashes},
    {u"file:\\\\localhost//", kBackslashes},
    {u"file://\\/localhost//cat", kBackslashes},
    {u"file://localhost//a//../..//", kFiveSlashes},
    {u"file://", kTheRoot},
    {u"file:\\c:\\foo\\bar", kBackslashes},
    {u"file://C:/", "a drive where the host stands (counted as a reference no run rewrites)"},
    {u"file://C|/", "a drive where the host stands (counted as a reference no run rewrites)"},
    {u"file:", kTheRoot},
    {u"file:?q=v", kTheRoot},
    {u"file:#frag", kTheRoot},
    {u"file:///Y:", "a drive with nothing behind it"},
    {u"file:///y:", "a drive with nothing behind it"},
    {u"file://localhost//a//../..//foo", kFiveSlashes},
    {u"file://localhost////foo", kFiveSlashes},
    {u"file:.//p", kNoSlash},
    {u"file://loC𝐀𝐋𝐇𝐨𝐬𝐭/usr/bin", "localhost written in other letters"},
#ifdef _WIN32
    // The head is a local path's (file:///.), and no local path is read
    // there; a page resolves the "." and finds a drive.
    {u"file:///./Y:", "a \".\" before the drive"},
    {u"file:///./y:", "a \".\" before the drive"},
#endif
};

// Whether a page's path begins with a drive (C:); on Windows, where no local
// path is read, every other is declined.
bool HasDrive(const FileUrl& url) { return url.path[0].size() == 2 && url.path[0][1] == u':'; }

TEST(ReadingAgreesWithUrlParser, OnTheBrowsersFileUrlCases) {
  const std::vector<test::WptFileCase> cases = test::LoadWptFileCases();
  ASSERT_FALSE(cases.empty());
  std::vector<std::u16string> declined;
  int agreed = 0;
  int failures = 0;
  for (const test::WptFileCase& c : cases) {
    SCOPED_TRACE("input \"" + ToUtf8(c.input) + "\"");
    ParsedReference parsed;
    if (c.failure) {
      // No browser loads anything from it.
      if (c.base) continue;
      EXPECT_FALSE(ParseReference(c.input, parsed));
      ++failures;
      continue;
    }
    // Only an absolute file URL: one that parses without its base as it
    // does with it. A value in a listing has no base to lean on.
    const std::optional<FileUrl> alone = ParseFileUrl(c.input);
    if (!alone || alone->Href() != c.href) continue;
    ASSERT_EQ(ToUtf8(alone->Pathname()), ToUtf8(c.pathname));
    const bool read = ParseReference(c.input, parsed);
    // A file on another machine is no picture of this one.
    if (!c.host.empty()) {
      EXPECT_FALSE(read);
      continue;
    }
    if (!read) {
      declined.push_back(c.input);
      continue;
    }
    ++agreed;
    EXPECT_EQ(parsed.form, static_cast<size_t>(kUrlForm));
    EXPECT_GE(ClassifySpelledHead(std::u16string_view(c.input).substr(0, kValueHeadUnits)), 0);
    EXPECT_EQ(ToUtf8(FollowedByReading(parsed)),
              ToUtf8(FollowedByPage(*alone, ReadAsLocal(parsed))));
  }
  // Every decline has its reason in the table, and every reason a decline.
  std::set<std::u16string> unexplained;
  for (const std::u16string& input : declined) {
    if (LocalFoldersHere() || HasDrive(*ParseFileUrl(input))) unexplained.insert(input);
  }
  for (const Declined& d : kDeclined) {
    if (!LocalFoldersHere() && !HasDrive(*ParseFileUrl(d.input))) continue;
    if (unexplained.erase(std::u16string(d.input)) == 0) {
      ADD_FAILURE() << ToUtf8(d.input) << " is read now; the table says it is not: " << d.why;
    }
  }
  for (const std::u16string& input : unexplained) {
    ADD_FAILURE() << ToUtf8(input) << " is not read, and the table gives no reason";
  }
  EXPECT_GT(failures, 5);
  EXPECT_GT(agreed, LocalFoldersHere() ? 20 : 3);
}

// ---- Values built from the pieces that matter ----

// What a page at a file URL of this machine resolves a local path against.
const FileUrl kRootOfThisMachine{u"", {u""}, std::nullopt, std::nullopt};

// A value of the pieces below: mostly a scheme, the slashes and host behind
// it and a drive or a folder, then pieces of a path; now and then a local
// path of pieces alone.
std::u16string BuildValue(std::mt19937& rng) {
  static constexpr std::u16string_view kSchemes[] = {u"file:", u"FILE:", u"File:"};
  static constexpr std::u16string_view kHosts[] = {
      u"///", u"//localhost/", u"//LocalHost/", u"/", u"", u"//", u"////", u"\\\\\\", u"/\\"};
  // Drives with and without their separator, "|" for ":", local folders,
  // and what a page resolves or drops before either.
  static constexpr std::u16string_view kHeads[] = {u"D:/", u"d|/", u"C|\\", u"D:\\", u"E|/",
                                                   u"D:",  u"C|",  u"srv/", u"",     u".",
                                                   u"./",  u"%2e", u"\t"};
  static constexpr std::u16string_view kPieces[] = {
      u"\\",    u"/",      u"/",          u"\\",   u".",         u"..",     u"%2e",
      u"%2E",   u"%41",    u"%5C",        u"%2F",  u"%E5%9B%BE", u"%e5%9b", u"#",
      u"?",     u"&amp;",  u"&#35;",      u"&#9;", u" ",         u"图",     u"a",
      u"b.jpg", u"\t",     u"\n",         u"\r",   u"D:",        u"C|",     u"|",
      u"%",     u"\xD800", u"\U0001F600", u"\x01", u"localhost"};
  std::u16string value;
  if (rng() % 8 == 0) {
    value = u"/";
  } else {
    value += kSchemes[rng() % std::size(kSchemes)];
    value += kHosts[rng() % std::size(kHosts)];
    value += kHeads[rng() % std::size(kHeads)];
  }
  const size_t pieces = rng() % 9;
  for (size_t i = 0; i < pieces; ++i) value += kPieces[rng() % std::size(kPieces)];
  return value;
}

// Whether value holds a "." or ".." segment (escaped or not) before any "?"
// or "#": one that a page resolves.
bool HasDotSegment(std::u16string_view value) {
  std::u16string path(value.substr(0, value.find_first_of(u"?#")));
  for (char16_t& c : path) c = c == u'\\' ? u'/' : c;
  for (const std::u16string_view dot : {u"/./", u"/../", u"/%2e/", u"/%2E/", u"/.%2e/"}) {
    if ((path + u"/").find(dot) != std::u16string::npos) return true;
  }
  return false;
}

TEST(ReadingAgreesWithUrlParserProperty, OnValuesBuiltFromThePiecesThatMatter) {
  constexpr unsigned kSeed = 20240611u;
  constexpr int kValues = 200000;
  std::mt19937 rng(kSeed);
  int read = 0, resolved = 0, raw = 0;
  for (int round = 0; round < kValues; ++round) {
    const std::u16string value = BuildValue(rng);
    ParsedReference parsed;
    size_t rawStart = 0;
    bool rawLocal = false;
    const bool rawRead = RawReferencePath(value, rawStart, rawLocal);
    // The scan hands over what the head says is a reference: the head must
    // say what reading the whole value says. The head is read as written,
    // so a character reference in it may hide what it decodes to
    // (/E|&#35; is no local path): a head that says yes is enough there.
    const bool isReference = ParseReference(value, parsed);
    const bool headSays =
        ClassifySpelledHead(std::u16string_view(value).substr(0, kValueHeadUnits)) >= 0;
    if (value.find(u'&') == std::u16string::npos || isReference) {
      ASSERT_EQ(headSays, isReference) << ToUtf8(value);
    }
    if (!isReference) {
      ASSERT_FALSE(rawRead) << ToUtf8(value);
      continue;
    }
    SCOPED_TRACE(ToUtf8(value));
    ++read;
    // A page decodes the HTML first, then parses the URL; a local path is
    // resolved against the page's own file URL.
    const std::u16string page = DecodeHtmlReferences(value);
    const bool pathForm = parsed.form == static_cast<size_t>(kPathForm);
    const std::optional<FileUrl> url = ParseFileUrl(page, pathForm ? &kRootOfThisMachine : nullptr);
    ASSERT_TRUE(url.has_value());
    ASSERT_EQ(ToUtf8(url->host), "");
    ASSERT_EQ(ToUtf8(FollowedByReading(parsed)), ToUtf8(FollowedByPage(*url, ReadAsLocal(parsed))));
    resolved += HasDotSegment(page);
    if (!rawRead) continue;
    // The fast way gives the same path where it says it can.
    ++raw;
    ASSERT_EQ(rawLocal, ReadAsLocal(parsed));
    std::u16string path = value.substr(rawStart);
    if (!rawLocal && !pathForm) std::replace(path.begin(), path.end(), u'/', u'\\');
    ASSERT_EQ(ToUtf8(path), ToUtf8(parsed.path));
    ASSERT_EQ(parsed.browserLength, parsed.path.size());
  }
  // The values reach every way of reading: many are read, some of them with
  // "." or ".." that a page resolves, and the fast way says yes to some.
  EXPECT_GT(read, kValues / 10);
  EXPECT_GT(resolved, kValues / 200);
  EXPECT_GT(raw, kValues / 100);
}

// ---- What the readers of a resolved value see ----

// A value that a page reads otherwise than as written ("." and ".."
// resolved, a tab dropped, spaces trimmed off its end) names what its plain
// spelling names: the same path and folders, form and spelling. Only its
// path begins at its end: no unit of it can be rewritten where it stands.
TEST(ReadingAgreesWithUrlParser, AResolvedValueNamesWhatItsPlainSpellingNames) {
  struct Spellings {
    std::u16string_view resolved, plain;
  };
  const Spellings rows[] = {
      {u"file:///D:/店铺/x/../图片/a.jpg", u"file:///D:/店铺/图片/a.jpg"},
      {u"file:///D:/../../店铺/图片/a.jpg", u"file:///D:/店铺/图片/a.jpg"},
      {u"file://localhost/D|/店铺/%2e/图片/%2E%2e/图片/a.jpg",
       u"file://localhost/D:/店铺/%E5%9B%BE%E7%89%87/a.jpg"},
      {u"file:///D:/店铺/图片/a\t.jpg", u"file:///D:/店铺/图片/a.jpg"},
      {u"file:/D:/店铺/图片/a.jpg  ", u"file:/D:/店铺/图片/a.jpg"},
      // What follows a "#" or "?" is kept as written, as a page does not
      // follow it.
      {u"file:///D:\\店铺\\.\\图片\\a.jpg#x/../y ", u"file:///D:\\店铺\\图片\\a.jpg#x/../y"},
      {u"file:///D:/店铺/图片/./a.jpg?v=1", u"file:///D:/店铺/图片/a.jpg?v=1"},
#ifndef _WIN32
      {u"file:////srv/x/../pics/a.jpg", u"file:////srv/pics/a.jpg"},
      {u"file:///srv/./pics/a.jpg", u"file:///srv/pics/a.jpg"},
      {u"file:/srv/pics/x/%2e%2e/a.jpg", u"file:/srv/pics/%61.jpg"},
      {u"/srv/pics/./item\\..\\a.jpg", u"/srv/pics/a.jpg"},
#endif
  };
  for (const Spellings& row : rows) {
    SCOPED_TRACE(ToUtf8(row.resolved));
    ParsedReference resolved, plain;
    ASSERT_TRUE(ParseReference(row.resolved, resolved));
    ASSERT_TRUE(ParseReference(row.plain, plain));
    EXPECT_EQ(ToUtf8(resolved.path), ToUtf8(plain.path));
    EXPECT_EQ(resolved.browserLength, plain.browserLength);
    EXPECT_EQ(resolved.form, plain.form);
    EXPECT_EQ(resolved.spelling, plain.spelling);
    for (const bool oneHigher : {false, true}) {
      EXPECT_EQ(PictureFolderLength(resolved, oneHigher), PictureFolderLength(plain, oneHigher));
    }
    EXPECT_EQ(resolved.pathStart, row.resolved.size());
    EXPECT_LT(plain.pathStart, row.plain.size());
  }
}

// The run's last stage takes the folder a page loads a picture from: a
// value that a page loads from the old folder is a leftover that still
// names it, though its units do not begin with it, and one whose units
// begin with the old folder but that a page loads from elsewhere is another
// folder's. A drive written D| is rewritten in its own style.
TEST(ReadingAgreesWithUrlParser, TheRunsLastStageTakesTheFolderAPageLoads) {
  const std::u16string_view values[] = {u"file:///D:/店铺/x/../a.jpg",
                                        u"file:///D:/别处/../店铺/b.jpg",
                                        u"file:///D:/店铺/../别处/c.jpg", u"file:///D|/店铺/d.jpg"};
  std::u16string text;
  for (const std::u16string_view value : values) {
    text += u"<img src=\"\"" + std::u16string(value) + u"\"\">";
  }
  std::u16string expected = text;
  const std::u16string_view driveBar = u"D|/店铺";
  expected.replace(expected.find(driveBar), driveBar.size(), u"E:/新");
  test::CollectingSink sink;
  RunReport report;
  {
    RespellingPass pass(u"D:\\店铺", u"E:\\新", sink, report, nullptr);
    pass.Append(text.data(), text.size());
    pass.Finish();
  }
  EXPECT_EQ(ToUtf8(sink.text), ToUtf8(expected));
  EXPECT_EQ(report.respelledTotal, 1);
  EXPECT_EQ(report.leftovers, 2);
  EXPECT_EQ(report.otherFolderReferences, 1);
}

}  // namespace
}  // namespace reading_and_parser
}  // namespace picrelink
