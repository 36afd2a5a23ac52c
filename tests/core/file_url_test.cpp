#include "core/file_url.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/utf.h"
#include "tests/support/wpt_file_cases.h"

namespace picrelink {
namespace {

// ---- The web-platform-tests cases ----
//
// The fixture (tests/core/fixtures/wpt_file_urls.json, read by
// tests/support/wpt_file_cases) holds what browsers agree a file URL parses to.

using test::LoadWptFileCases;
using test::WptFileCase;

// After leading controls and spaces, "file:" in any case.
bool WptStartsWithFileScheme(std::u16string_view text) {
  while (!text.empty() && text.front() <= 0x20) text.remove_prefix(1);
  if (text.size() < 5) return false;
  std::string scheme;
  for (const char16_t c : text.substr(0, 5)) scheme.push_back(static_cast<char>(c | 0x20));
  return scheme == "file:";
}

// search and hash as a browser's URL object gives them: "" for no query (or
// fragment) and for an empty one alike.
std::u16string WptSearch(const FileUrl& url) {
  return url.query && !url.query->empty() ? u"?" + *url.query : u"";
}
std::u16string WptHash(const FileUrl& url) {
  return url.fragment && !url.fragment->empty() ? u"#" + *url.fragment : u"";
}

TEST(FileUrlWpt, EveryFileCaseParsesAsBrowsersAgree) {
  const std::vector<WptFileCase> cases = LoadWptFileCases();
  ASSERT_FALSE(cases.empty());
  for (const WptFileCase& c : cases) {
    SCOPED_TRACE("input \"" + ToUtf8(c.input) + "\" base " +
                 (c.base ? "\"" + ToUtf8(*c.base) + "\"" : std::string("null")));
    std::optional<FileUrl> base;
    if (c.base) {
      base = ParseFileUrl(*c.base);
      // A base of another scheme (http://...) only comes with an input that
      // has its own "file:", which a base of another scheme does not affect.
      if (!base) {
        ASSERT_FALSE(WptStartsWithFileScheme(*c.base));
        ASSERT_TRUE(WptStartsWithFileScheme(c.input));
      }
    }
    const std::optional<FileUrl> url = ParseFileUrl(c.input, base ? &*base : nullptr);
    if (c.failure) {
      EXPECT_FALSE(url.has_value()) << "parsed as " << ToUtf8(url->Href());
      continue;
    }
    if (!url) {
      ADD_FAILURE() << "did not parse; expected " << ToUtf8(c.href);
      continue;
    }
    EXPECT_EQ(ToUtf8(url->Href()), ToUtf8(c.href));
    EXPECT_EQ(ToUtf8(url->Pathname()), ToUtf8(c.pathname));
    EXPECT_EQ(ToUtf8(url->host), ToUtf8(c.host));
    EXPECT_EQ(ToUtf8(WptSearch(*url)), ToUtf8(c.search));
    EXPECT_EQ(ToUtf8(WptHash(*url)), ToUtf8(c.hash));
  }
}

// ---- The references this system meets ----

struct FileUrlCase {
  std::u16string input;
  std::u16string href;
  std::u16string pathname;
  std::u16string host;
  std::u16string decoded;  // FileUrlPathDecoded

  friend void PrintTo(const FileUrlCase& c, std::ostream* os) { *os << ToUtf8(c.input); }
};

class FileUrlParses : public ::testing::TestWithParam<FileUrlCase> {};

TEST_P(FileUrlParses, IntoHostAndPathAndBack) {
  const FileUrlCase& c = GetParam();
  const std::optional<FileUrl> url = ParseFileUrl(c.input);
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(ToUtf8(url->Href()), ToUtf8(c.href));
  EXPECT_EQ(ToUtf8(url->Pathname()), ToUtf8(c.pathname));
  EXPECT_EQ(ToUtf8(url->host), ToUtf8(c.host));
  EXPECT_EQ(ToUtf8(FileUrlPathDecoded(*url)), ToUtf8(c.decoded));
}

INSTANTIATE_TEST_SUITE_P(
    References, FileUrlParses,
    ::testing::Values(
        FileUrlCase{u"file:///D:/店铺/图片/1.jpg",
                    u"file:///D:/%E5%BA%97%E9%93%BA/%E5%9B%BE%E7%89%87/1.jpg",
                    u"/D:/%E5%BA%97%E9%93%BA/%E5%9B%BE%E7%89%87/1.jpg", u"",
                    u"/D:/店铺/图片/1.jpg"},
        FileUrlCase{u"file://localhost/D:/a", u"file:///D:/a", u"/D:/a", u"", u"/D:/a"},
        FileUrlCase{u"file:////home/s/a", u"file:////home/s/a", u"//home/s/a", u"", u"//home/s/a"},
        FileUrlCase{u"file:///D:\\a\\b.jpg", u"file:///D:/a/b.jpg", u"/D:/a/b.jpg", u"",
                    u"/D:/a/b.jpg"},
        FileUrlCase{u"file:///a%23b#c", u"file:///a%23b#c", u"/a%23b", u"", u"/a#b"},
        FileUrlCase{u"file://server/share/a", u"file://server/share/a", u"/share/a", u"server",
                    u"/share/a"},
        // "?" and "#" end the path even in a file name.
        FileUrlCase{u"file:///D:/pics/1.jpg?v=2", u"file:///D:/pics/1.jpg?v=2", u"/D:/pics/1.jpg",
                    u"", u"/D:/pics/1.jpg"},
        FileUrlCase{u"file:///D:/pics/1#2.jpg", u"file:///D:/pics/1#2.jpg", u"/D:/pics/1", u"",
                    u"/D:/pics/1"},
        // The scheme in any case, with one, two or no slashes; "|" for ":".
        FileUrlCase{u"FILE:///D:/a.jpg", u"file:///D:/a.jpg", u"/D:/a.jpg", u"", u"/D:/a.jpg"},
        FileUrlCase{u"file:D:/a.jpg", u"file:///D:/a.jpg", u"/D:/a.jpg", u"", u"/D:/a.jpg"},
        FileUrlCase{u"file:/D:/a.jpg", u"file:///D:/a.jpg", u"/D:/a.jpg", u"", u"/D:/a.jpg"},
        FileUrlCase{u"file://D:/a.jpg", u"file:///D:/a.jpg", u"/D:/a.jpg", u"", u"/D:/a.jpg"},
        FileUrlCase{u"file:///C|/a.jpg", u"file:///C:/a.jpg", u"/C:/a.jpg", u"", u"/C:/a.jpg"},
        // Escapes stay as written; spaces, controls and the characters a path
        // may not hold are escaped, "|", "[" and "]" are not; a lone
        // surrogate is written as U+FFFD.
        FileUrlCase{u"file:///D:/my%20pics/a.jpg", u"file:///D:/my%20pics/a.jpg",
                    u"/D:/my%20pics/a.jpg", u"", u"/D:/my pics/a.jpg"},
        FileUrlCase{u"file:///D:/my pics/a.jpg", u"file:///D:/my%20pics/a.jpg",
                    u"/D:/my%20pics/a.jpg", u"", u"/D:/my pics/a.jpg"},
        FileUrlCase{u"file:///a\"<>^`{}|[]", u"file:///a%22%3C%3E%5E%60%7B%7D|[]",
                    u"/a%22%3C%3E%5E%60%7B%7D|[]", u"", u"/a\"<>^`{}|[]"},
        FileUrlCase{u"file:///a\u0001b\u007F", u"file:///a%01b%7F", u"/a%01b%7F", u"",
                    u"/a\u0001b\u007F"},
        FileUrlCase{u"file:///a\xD800z", u"file:///a%EF%BF%BDz", u"/a%EF%BF%BDz", u"",
                    u"/a\uFFFDz"},
        // "." and ".." (also escaped) resolve; a drive letter is never left.
        FileUrlCase{u"file:///D:/x/a/%2e%2E/%2E/./b.jpg", u"file:///D:/x/b.jpg", u"/D:/x/b.jpg",
                    u"", u"/D:/x/b.jpg"},
        FileUrlCase{u"file:///D:/../../a.jpg", u"file:///D:/a.jpg", u"/D:/a.jpg", u"",
                    u"/D:/a.jpg"},
        // Surrounding spaces and controls go, tabs and newlines anywhere.
        FileUrlCase{u" \u0001file:///D:/a\tb\n.jpg\r \u001F", u"file:///D:/ab.jpg", u"/D:/ab.jpg",
                    u"", u"/D:/ab.jpg"},
        // Hosts: names in lower case, escapes decoded, IP addresses in their
        // usual form, names outside ASCII in their "xn--" form.
        FileUrlCase{u"file://SERVER/a", u"file://server/a", u"/a", u"server", u"/a"},
        FileUrlCase{u"file://ex%61mple/a", u"file://example/a", u"/a", u"example", u"/a"},
        FileUrlCase{u"file://ｓｅｒｖｅｒ/a", u"file://server/a", u"/a", u"server", u"/a"},
        FileUrlCase{u"file://0x7f.1/a", u"file://127.0.0.1/a", u"/a", u"127.0.0.1", u"/a"},
        FileUrlCase{u"file://0300.0250.0.1/a", u"file://192.168.0.1/a", u"/a", u"192.168.0.1",
                    u"/a"},
        FileUrlCase{u"file://[0:0::1]/a", u"file://[::1]/a", u"/a", u"[::1]", u"/a"},
        FileUrlCase{u"file://[0:0:0:0:0:0:13.1.68.3]/a", u"file://[::d01:4403]/a", u"/a",
                    u"[::d01:4403]", u"/a"},
        FileUrlCase{u"file://[1:0:0:2:0:0:0:3]/a", u"file://[1:0:0:2::3]/a", u"/a", u"[1:0:0:2::3]",
                    u"/a"},
        FileUrlCase{u"file://[1:0:0:2:0:0:3:4]/a", u"file://[1::2:0:0:3:4]/a", u"/a",
                    u"[1::2:0:0:3:4]", u"/a"},
        FileUrlCase{u"file://你好你好/a", u"file://xn--6qqa088eba/a", u"/a", u"xn--6qqa088eba",
                    u"/a"},
        FileUrlCase{u"file://图片服务器/a", u"file://xn--zfru1g2mo44cthn/a", u"/a",
                    u"xn--zfru1g2mo44cthn", u"/a"},
        FileUrlCase{u"file://PC图片.局域网/a", u"file://xn--pc-7h8cw84h.xn--cjst5hr31b/a", u"/a",
                    u"xn--pc-7h8cw84h.xn--cjst5hr31b", u"/a"},
        FileUrlCase{u"file://しゃしん/a", u"file://xn--68ja5krc/a", u"/a", u"xn--68ja5krc", u"/a"},
        FileUrlCase{u"file://사진서버/a", u"file://xn--hk3b19evjn90a/a", u"/a",
                    u"xn--hk3b19evjn90a", u"/a"},
        FileUrlCase{u"file://XN--6QQA088EBA/a", u"file://xn--6qqa088eba/a", u"/a",
                    u"xn--6qqa088eba", u"/a"},
        // Escapes that are not valid UTF-8 stay as written when decoded:
        // cut-off sequences, stray bytes, overlong forms, surrogates and code
        // points past U+10FFFF.
        FileUrlCase{u"file:///a%E5%BAb%zz%41%c3%a9%FF%E5%9B%41",
                    u"file:///a%E5%BAb%zz%41%c3%a9%FF%E5%9B%41",
                    u"/a%E5%BAb%zz%41%c3%a9%FF%E5%9B%41", u"", u"/a%E5%BAb%zzA\u00E9%FF%E5%9BA"},
        FileUrlCase{u"file:///%C0%AF%E0%80%AF%ED%A0%80%F4%90%80%80",
                    u"file:///%C0%AF%E0%80%AF%ED%A0%80%F4%90%80%80",
                    u"/%C0%AF%E0%80%AF%ED%A0%80%F4%90%80%80", u"",
                    u"/%C0%AF%E0%80%AF%ED%A0%80%F4%90%80%80"},
        FileUrlCase{u"file:///%F0%9F%98%80%e5%9b%be", u"file:///%F0%9F%98%80%e5%9b%be",
                    u"/%F0%9F%98%80%e5%9b%be", u"", u"/\U0001F600\u56FE"},
        FileUrlCase{u"file:///a%2Fb%25c", u"file:///a%2Fb%25c", u"/a%2Fb%25c", u"", u"/a/b%c"}));

TEST(FileUrlQueryAndFragment, EndThePathAndAreEscaped) {
  const std::optional<FileUrl> url = ParseFileUrl(u"file:///D:/a?x y'\"#z w`#?");
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->path, (std::vector<std::u16string>{u"D:", u"a"}));
  EXPECT_EQ(url->query, u"x%20y%27%22");
  EXPECT_EQ(url->fragment, u"z%20w%60#?");

  const std::optional<FileUrl> plain = ParseFileUrl(u"file:///D:/a");
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(plain->query, std::nullopt);
  EXPECT_EQ(plain->fragment, std::nullopt);

  const std::optional<FileUrl> empty = ParseFileUrl(u"file:///D:/a?#");
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->query, u"");
  EXPECT_EQ(empty->fragment, u"");
  EXPECT_EQ(ToUtf8(empty->Href()), "file:///D:/a?#");
}

class FileUrlRejects : public ::testing::TestWithParam<std::u16string> {};

TEST_P(FileUrlRejects, WhatIsNoFileUrl) {
  const std::optional<FileUrl> url = ParseFileUrl(GetParam());
  EXPECT_FALSE(url.has_value()) << ToUtf8(GetParam()) << " parsed as " << ToUtf8(url->Href());
}

INSTANTIATE_TEST_SUITE_P(OtherSchemesAndBadHosts, FileUrlRejects,
                         ::testing::Values(
                             // Paths and other schemes; a relative reference without a base.
                             u"D:\\店铺\\图片\\1.jpg", u"/home/s/pics/1.jpg", u"pics/1.jpg", u"",
                             u"  ", u"http://example.com/1.jpg", u"files:///D:/a", u"fil:///D:/a",
                             // Hosts no browser accepts.
                             u"file://a b/x", u"file://h:8/x", u"file://u@h/x", u"file://C%7C/x",
                             u"file://a%00b/x", u"file://a%25b/x", u"file://%EF%BF%BD/x",
                             u"file://1.2.3.256/x", u"file://256.0.0.1/x", u"file://1.2.3.4.5/x",
                             u"file://1.2.3.4.0/x", u"file://0x100000000/x", u"file://foo.09/x",
                             u"file://[1::2::3]/x", u"file://[::1/x",
                             u"file://[1:2:3:4:5:6:7:8:9]/x", u"file://[::1.2.3]/x",
                             u"file://[::01.2.3.4]/x", u"file://xn--/x", u"file://xn--6qqa088eb/x",
                             u"file://xn--abc-/x",
                             // A name outside ASCII that is not Chinese, Japanese or Korean: a
                             // browser maps it through tables this parser does not carry.
                             u"file://Жук/x"));

struct FileUrlRelativeCase {
  std::u16string input;
  std::optional<std::u16string> href;  // nullopt: not a file URL

  friend void PrintTo(const FileUrlRelativeCase& c, std::ostream* os) { *os << ToUtf8(c.input); }
};

class FileUrlResolves : public ::testing::TestWithParam<FileUrlRelativeCase> {};

TEST_P(FileUrlResolves, AgainstTheListingsFolder) {
  const std::optional<FileUrl> base = ParseFileUrl(u"file:///D:/shop/list.csv?v=1#top");
  ASSERT_TRUE(base.has_value());
  const std::optional<FileUrl> url = ParseFileUrl(GetParam().input, &*base);
  ASSERT_EQ(url.has_value(), GetParam().href.has_value());
  if (url) {
    EXPECT_EQ(ToUtf8(url->Href()), ToUtf8(*GetParam().href));
  }
}

INSTANTIATE_TEST_SUITE_P(
    References, FileUrlResolves,
    ::testing::Values(
        FileUrlRelativeCase{u"图片/1.jpg", u"file:///D:/shop/%E5%9B%BE%E7%89%87/1.jpg"},
        FileUrlRelativeCase{u"../a.jpg", u"file:///D:/a.jpg"},
        FileUrlRelativeCase{u"../../../a.jpg", u"file:///D:/a.jpg"},
        FileUrlRelativeCase{u"/x.jpg", u"file:///D:/x.jpg"},
        FileUrlRelativeCase{u"\\\\server\\share\\a.jpg", u"file://server/share/a.jpg"},
        FileUrlRelativeCase{u"E|/b.jpg", u"file:///E:/b.jpg"},
        FileUrlRelativeCase{u"/E:/b.jpg", u"file:///E:/b.jpg"},
        FileUrlRelativeCase{u"?v=2", u"file:///D:/shop/list.csv?v=2"},
        FileUrlRelativeCase{u"#a", u"file:///D:/shop/list.csv?v=1#a"},
        FileUrlRelativeCase{u"", u"file:///D:/shop/list.csv?v=1"},
        FileUrlRelativeCase{u"file:b.jpg", u"file:///D:/shop/b.jpg"},
        // "E:" reads as a scheme, as in a browser: not a file URL.
        FileUrlRelativeCase{u"E:/b.jpg", std::nullopt}));

}  // namespace
}  // namespace picrelink
