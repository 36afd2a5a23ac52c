// What the listings of folder trees stand on: a listing that reads no more
// entries than asked, and the identity that tells one real folder from
// another whatever links lead to it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/platform.h"
#include "core/utf.h"
#include "tests/support/test_files.h"

namespace picrelink::platform {
namespace {

namespace fs = std::filesystem;

TEST(ListFolderLimit, ReadsNoMoreEntriesThanAsked) {
  test::TempDir dir;
  for (int i = 0; i < 10; ++i) test::WriteBytes(dir.path() / (std::to_string(i) + ".jpg"), "jpg");
  const std::u16string folder = dir.Folder();
  EXPECT_EQ(ListFolder(folder).size(), 10u);
  EXPECT_EQ(ListFolder(folder, 100).size(), 10u);
  EXPECT_EQ(ListFolder(folder, 10).size(), 10u);
  EXPECT_EQ(ListFolder(folder, 3).size(), 3u);
  EXPECT_TRUE(ListFolder(folder, 0).empty());
}

TEST(IdentityOf, TheSameFolderByEveryPathAndNoOther) {
  test::TempDir dir;
  fs::create_directories(dir.path() / "a" / "b");
  const std::u16string a = dir.File("a");
  const auto id = IdentityOf(a);
  ASSERT_TRUE(id.has_value());
  EXPECT_EQ(IdentityOf(dir.File("a/b/..")), id);
  EXPECT_NE(IdentityOf(dir.File("a/b")), id);
  EXPECT_NE(IdentityOf(dir.Folder()), id);
#ifndef _WIN32
  fs::create_directory_symlink("a", dir.path() / "link");
  EXPECT_EQ(IdentityOf(dir.File("link")), id);
#endif
  EXPECT_FALSE(IdentityOf(dir.File("gone")).has_value());
  EXPECT_FALSE(IdentityOf(u"").has_value());
}

}  // namespace
}  // namespace picrelink::platform
