/*
 * Tests for the path text helpers: separators, last components, extensions, file URLs, trimming
 * and joining. Most cases are PathCase tables run through a parameterized test per helper. Local
 * builds expected paths with the platform separator, so one expectation holds on Windows and
 * POSIX. Suites guarded by _WIN32 cover where the two systems differ. On Windows only "\" counts
 * as a separator; on POSIX both "/" and "\" do.
 */
#include "core/path_helpers.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/platform.h"
#include "core/utf.h"

namespace picrelink {
namespace {

using platform::kLocalSeparator;

// Joins parts with the local separator, for the behaviour that follows it.
std::u16string Local(std::initializer_list<std::u16string_view> parts) {
  // Builds the joined text, e.g. with "/" as separator: Local({"home", "pics", ""}) gives
  // "home/pics/".
  std::u16string text;
  for (std::u16string_view part : parts) {
    // A separator goes before every part but the first, and also before any empty part. That is
    // how a trailing empty part gives a trailing separator, and a lone empty part gives just the
    // separator.
    if (!text.empty() || part.empty()) text += kLocalSeparator;
    text += part;
  }
  return text;
}

// Input and expected output shared by every table below.
struct PathCase {
  std::u16string input;
  std::u16string expected;
};

// An empty text stays empty rather than becoming a lone separator, and a lone separator is not
// doubled.
TEST(AppendSeparator, AddsTheSeparatorOnlyWhenMissing) {
  const std::u16string sep(1, kLocalSeparator);
  EXPECT_EQ(AppendSeparator(Local({u"home", u"pics"}), sep), Local({u"home", u"pics", u""}));
  EXPECT_EQ(AppendSeparator(Local({u"home", u"pics", u""}), sep), Local({u"home", u"pics", u""}));
  EXPECT_EQ(AppendSeparator(u"", sep), u"");
  EXPECT_EQ(AppendSeparator(sep, sep), sep);
}

// Whether to append depends only on the local separator at the end, not on the text passed in. So
// "pics/" with "#" stays "pics/" on POSIX, while "pics" becomes "pics#".
TEST(AppendSeparator, TestsForTheLocalSeparatorWhateverIsAppended) {
  EXPECT_EQ(AppendSeparator(Local({u"pics", u""}), u"#"), Local({u"pics", u""}));
  EXPECT_EQ(AppendSeparator(u"pics", u"#"), u"pics#");
  EXPECT_EQ(AppendSeparator(u"", u"#"), u"");
#ifndef _WIN32
  // On POSIX a Windows folder text does not end in the local separator.
  EXPECT_EQ(AppendSeparator(u"D:\\pics\\", u"/"), u"D:\\pics\\/");
#endif
}

// At most one character goes, and only if it is the one given; "\\" trimmed by "\" leaves "\".
TEST(TrimTrailingChar, RemovesOneMatchingCharacterOnly) {
  EXPECT_EQ(TrimTrailingChar(u"D:\\pics\\\\", u'\\'), u"D:\\pics\\");
  EXPECT_EQ(TrimTrailingChar(u"D:\\pics\\", u'\\'), u"D:\\pics");
  EXPECT_EQ(TrimTrailingChar(u"D:/pics/", u'\\'), u"D:/pics/");
  EXPECT_EQ(TrimTrailingChar(u"D:/pics/", u'/'), u"D:/pics");
  EXPECT_EQ(TrimTrailingChar(u"\\", u'\\'), u"");
  EXPECT_EQ(TrimTrailingChar(u"", u'\\'), u"");
}

class LastPathPartTable : public ::testing::TestWithParam<PathCase> {};

TEST_P(LastPathPartTable, TakesTheLastComponent) {
  EXPECT_EQ(LastPathPart(GetParam().input), GetParam().expected);
}

// Windows folder texts: the same result on every system.
INSTANTIATE_TEST_SUITE_P(
    WindowsForm, LastPathPartTable,
    ::testing::Values(PathCase{u"D:\\pics\\item\\", u"item"}, PathCase{u"D:\\pics\\item", u"item"},
                      PathCase{u"D:\\", u""}, PathCase{u"D:", u""}, PathCase{u"D:item", u"item"},
                      PathCase{u"item", u"item"}, PathCase{u"", u""},
                      // Only one trailing separator goes.
                      PathCase{u"D:\\pics\\item\\\\", u""},
                      PathCase{u"D:\\\u56FE\u7247 \u00E9\\", u"\u56FE\u7247 \u00E9"}));

#ifdef _WIN32
// On Windows "/" is no separator, so "a/b" comes back whole and "D:\a/b\" gives "a/b".
INSTANTIATE_TEST_SUITE_P(LocalForm, LastPathPartTable,
                         ::testing::Values(PathCase{u"a/b", u"a/b"}, PathCase{u"D:\\a/b\\", u"a/b"}));
#else
// On POSIX either kind splits, and after one trailing separator is dropped, "//" leaves an empty
// last part.
INSTANTIATE_TEST_SUITE_P(LocalForm, LastPathPartTable,
                         ::testing::Values(PathCase{u"/home/u/pics/", u"pics"},
                                           PathCase{u"/home/u/pics", u"pics"}, PathCase{u"/", u""},
                                           PathCase{u"/home/u/pics//", u""}, PathCase{u"a/b\\c", u"c"},
                                           PathCase{u"a\\b/c/", u"c"}));
#endif

class StripExtensionTable : public ::testing::TestWithParam<PathCase> {};

TEST_P(StripExtensionTable, CutsAtTheLastDot) {
  EXPECT_EQ(StripExtension(GetParam().input), GetParam().expected);
}

// The cut is at the last dot anywhere in the text, even one in a folder name, and a leading dot
// leaves nothing.
INSTANTIATE_TEST_SUITE_P(Examples, StripExtensionTable,
                         ::testing::Values(PathCase{u"D:\\data\\goods.csv", u"D:\\data\\goods"},
                                           // A dot in a folder name only: cut there.
                                           PathCase{u"D:\\shop.2\\goods", u"D:\\shop"},
                                           PathCase{u"D:\\a.b.csv", u"D:\\a.b"},
                                           PathCase{u"/home/u/goods.csv", u"/home/u/goods"},
                                           PathCase{u"goods", u"goods"}, PathCase{u".csv", u""},
                                           PathCase{u"", u""}));

class UrlParentDirTable : public ::testing::TestWithParam<PathCase> {};

TEST_P(UrlParentDirTable, TakesTheParentFolder) {
  EXPECT_EQ(UrlParentDir(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, UrlParentDirTable,
    ::testing::Values(PathCase{u"file:///D:/pics/item/a.jpg", u"file:///D:/pics/item"},
                      PathCase{u"file:///D:/pics/item/", u"file:///D:/pics/item"},
                      // The "/" after a drive, and the one of "///", stay.
                      PathCase{u"file:///D:/a.jpg", u"file:///D:/"},
                      PathCase{u"file:///D:/", u"file:///D:/"}, PathCase{u"file:///a.jpg", u"file:///"},
                      PathCase{u"a.jpg", u""}, PathCase{u"", u""}, PathCase{u"D:a.jpg", u"D:"},
                      PathCase{u"/a.jpg", u"/"}, PathCase{u"a/b.jpg", u"a"},
                      // A "\" is no separator in a URL.
                      PathCase{u"file:///D:/a\\b.jpg", u"file:///D:/"}));

// Only U+0020 becomes "%20". Tabs, the no-break space, the ideographic space and an existing "%20"
// pass through unchanged.
TEST(EncodeSpaces, EncodesTheSpaceOnly) {
  EXPECT_EQ(EncodeSpaces(u"a b  c "), u"a%20b%20%20c%20");
  EXPECT_EQ(EncodeSpaces(u"a\tb\u00A0c\u3000d%20"), u"a\tb\u00A0c\u3000d%20");
  EXPECT_EQ(EncodeSpaces(u""), u"");
}

class PathToFileUrlTable : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathToFileUrlTable, BuildsTheFileUrl) {
  EXPECT_EQ(PathToFileUrl(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, PathToFileUrlTable,
    ::testing::Values(PathCase{u"D:\\my pics\\\u56FE", u"file:///D:/my%20pics/\u56FE"},
                      PathCase{u"", u"file:///"}, PathCase{u"D:\\", u"file:///D:/"},
                      // Nothing but the space is encoded.
                      PathCase{u"D:\\a#b\\100%\\\u00E9'x", u"file:///D:/a#b/100%/\u00E9'x"},
                      PathCase{u"D:/a\\b", u"file:///D:/a/b"}));

class FileUrlToPathTable : public ::testing::TestWithParam<PathCase> {};

TEST_P(FileUrlToPathTable, BuildsTheWindowsPath) {
  EXPECT_EQ(FileUrlToPath(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, FileUrlToPathTable,
    ::testing::Values(PathCase{u"file:///D:/my%20pics/%E5%9B%BE", u"D:\\my pics\\\u56FE"},
                      PathCase{u"file:///D:/", u"D:\\"},
                      // A reserved escape stays as written.
                      PathCase{u"file:///D:/a%2Fb", u"D:\\a%2Fb"},
                      // The removal of "file:///" is exact and takes every one.
                      PathCase{u"FILE:///D:/a", u"FILE:\\\\\\D:\\a"},
                      PathCase{u"file:///D:/x/file:///y", u"D:\\x\\y"},
                      // Decoding comes first.
                      PathCase{u"%66ile:///D:/a", u"D:\\a"}, PathCase{u"file:///D:/Tom's/", u"D:\\Tom's\\"},
                      PathCase{u"file:///D:/a\\b'\n\"c", u"D:\\a\\b'\n\"c"}, PathCase{u"", u""}));

// An escape cut short, or one that leaves an incomplete UTF-8 sequence, raises Error instead of
// yielding text.
TEST(FileUrlToPath, RaisesForAMalformedEscape) {
  EXPECT_THROW(FileUrlToPath(u"file:///D:/100%"), Error);
  EXPECT_THROW(FileUrlToPath(u"file:///D:/%E5%9B"), Error);
}

// Path to URL and back gives the path again unless it holds "%".
TEST(FileUrlToPath, InvertsPathToFileUrl) {
  // None of these paths holds "%": PathToFileUrl leaves "%" unencoded, so decoding would then
  // alter such a path.
  for (const std::u16string path :
       {u"D:\\my pics\\\u56FE\u7247", u"D:\\a#b;c\\", u"E:\\  x  \\y.jpg"}) {
    EXPECT_EQ(FileUrlToPath(PathToFileUrl(path)), path);
  }
}

// One trailing separator goes; on POSIX systems a folder value may end in
// either kind.
TEST(TrimFolderSeparator, RemovesOneTrailingSeparatorOfEitherKindWhereBothCount) {
  // "/" at the end of a Windows folder is not trimmed, while on POSIX either kind is, and "/"
  // alone becomes empty.
  const struct {
    std::u16string folder, trimmed;
  } cases[] = {
      {u"D:\\shop\\", u"D:\\shop"}, {u"D:\\shop\\\\", u"D:\\shop\\"},
      {u"D:\\shop", u"D:\\shop"},   {u"", u""},
#ifdef _WIN32
      {u"D:\\shop/", u"D:\\shop/"},
#else
      {u"/srv/pics/", u"/srv/pics"},
      {u"/srv/pics\\", u"/srv/pics"},
      {u"/", u""},
#endif
  };
  // Both sides are compared as UTF-8, and the failure message names the input folder.
  for (const auto& c : cases) {
    EXPECT_EQ(ToUtf8(TrimFolderSeparator(c.folder)), ToUtf8(c.trimmed)) << ToUtf8(c.folder);
  }
}

// A first part already ending in the local separator gets none added, and an empty first part
// yields the second part alone.
TEST(JoinFolder, PutsOneLocalSeparatorBetween) {
  const std::u16string sep(1, platform::kLocalSeparator);
  EXPECT_EQ(JoinFolder(u"a", u"b"), u"a" + sep + u"b");
  EXPECT_EQ(JoinFolder(u"a" + sep, u"b"), u"a" + sep + u"b");
  EXPECT_EQ(JoinFolder(u"", u"b"), u"b");
  // On either system a trailing "\" counts as a separator here, so none is added.
  EXPECT_EQ(JoinFolder(u"D:\\", u"图片"), u"D:\\图片");
}

}  // namespace
}  // namespace picrelink
