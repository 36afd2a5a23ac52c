// What the run writes reads back, as a page reads it, to the new folder and
// the same rest, whatever the new folder's name holds; the CSV keeps every
// row's fields; and a second move rewrites every spelling the first one
// wrote.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/utf.h"
#include "relocation/references/reference_scan.h"
#include "relocation/references/reference_spelling.h"
#include "relocation/run/adjustment_run.h"
#include "relocation/run/run_verdict.h"
#include "tests/relocation/fakes.h"
#include "tests/support/test_files.h"

#ifndef _WIN32

namespace picrelink {
namespace {

namespace fs = std::filesystem;

// The listing tool's references to three pictures, and the spellings other
// tools write: percent-encoded, with localhost, with a character reference.
const std::u16string kDescription =
    u"<img src=\"\"D:\\旧\\图片\\item1\\1.jpg\"\">"
    u"<img src=\"\"file:///D:/旧/图片/item1/2.jpg\"\">"
    u"<img src=\"\"file:///D:/%E6%97%A7/%E5%9B%BE%E7%89%87/item1/3.jpg\"\">"
    u"<img src=\"\"file://localhost/D:/旧/图片/item1/4.jpg\"\">"
    u"<img src=\"\"D:\\旧\\图片\\item1\\5&amp;6.jpg\"\">";
const char* const kPictures[] = {"1.jpg", "2.jpg", "3.jpg", "4.jpg", "5&6.jpg"};

// The fields of each row, read as a CSV reader reads them: quoted fields,
// "" for a quotation mark inside one, CRLF between rows.
std::vector<size_t> FieldCounts(std::u16string_view text) {
  std::vector<size_t> counts;
  size_t fields = 1;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (quoted) {
      if (c == u'"') {
        if (i + 1 < text.size() && text[i + 1] == u'"') {
          ++i;
        } else {
          quoted = false;
        }
      }
    } else if (c == u'"') {
      quoted = true;
    } else if (c == u',') {
      ++fields;
    } else if (c == u'\n') {
      counts.push_back(fields);
      fields = 1;
    }
  }
  return counts;
}

std::u16string CsvText(const std::u16string& csv) {
  const std::string bytes = test::ReadBytes(test::ToPath(csv));
  std::u16string text((bytes.size() - 2) / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i) {
    text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 + 2 * i]) |
                                    static_cast<unsigned char>(bytes[3 + 2 * i]) << 8);
  }
  return text;
}

// Every reference of the text, as the one reading reads it: what a page
// follows, with "/" between components.
std::vector<std::u16string> Followed(std::u16string_view text) {
  std::vector<std::u16string> paths;
  ScanReferences(text, ClassifySpelledHead, [&paths](const FoundReference& found) {
    ParsedReference parsed;
    if (ParseReference(found.value, parsed)) {
      std::u16string path = parsed.path.substr(0, parsed.browserLength);
      for (char16_t& c : path) c = c == u'\\' ? u'/' : c;
      paths.push_back(path);
    }
    return false;
  });
  return paths;
}

class WrittenSpellingTest : public ::testing::TestWithParam<const char*> {
 protected:
  // The package unpacked under a folder named as the case says.
  std::u16string MakePackage(const std::string& parent) {
    const fs::path folder = dir.path() / fs::u8path(parent) / "图片";
    fs::create_directories(folder / "item1");
    for (const char* name : kPictures) test::WriteBytes(folder / "item1" / fs::u8path(name), "p");
    return folder.u16string();
  }
  RunReport Run(const std::u16string& oldFolder, const std::u16string& newFolder) {
    values.btn1 = csv;
    values.btn2 = oldFolder;
    values.btn3 = newFolder;
    test::RecordingTrigger trigger;
    test::RecordingMessages messages;
    return RunAdjustment(values, trigger, messages);
  }
  // Every reference names newFolder's picture, the CSV keeps its fields, and
  // the run found each picture and calls itself done.
  void ExpectAllNamedUnder(const std::u16string& newFolder, const RunReport& report) {
    const std::u16string text = CsvText(csv);
    EXPECT_EQ(FieldCounts(text), (std::vector<size_t>{2, 2})) << ToUtf8(text);
    const std::vector<std::u16string> paths = Followed(text);
    ASSERT_EQ(paths.size(), std::size(kPictures)) << ToUtf8(text);
    for (size_t i = 0; i < paths.size(); ++i) {
      EXPECT_EQ(ToUtf8(paths[i]), ToUtf8(newFolder) + "/item1/" + kPictures[i]) << ToUtf8(text);
    }
    ASSERT_TRUE(report.pictures.has_value());
    EXPECT_EQ(report.pictures->found, static_cast<int64_t>(std::size(kPictures)));
    EXPECT_EQ(report.pictures->missing, 0);
    EXPECT_TRUE(RunDone(report));
  }

  test::TempDir dir;
  std::u16string csv = dir.File("宝贝.csv");
  MemoryFormValues values;
};

TEST_P(WrittenSpellingTest, EveryReferenceReadsBackToTheNewFolderAfterEachMove) {
  const std::string name = GetParam();
  test::WriteBytes(test::ToPath(csv), test::Utf16FileBytes(u"\"标题\",\"描述\"\r\n\"宝贝\",\"" +
                                                           kDescription + u"\"\r\n"));
  const std::u16string first = MakePackage("一/" + name);
  const RunReport once = Run(u"D:\\旧\\图片", first);
  ASSERT_EQ(once.outcome, RunOutcome::Written);
  ExpectAllNamedUnder(first, once);

  // Moved on: every spelling the first run wrote is read back and rewritten.
  const std::u16string second = MakePackage("二/" + name);
  const RunReport twice = Run(first, second);
  ASSERT_EQ(twice.outcome, RunOutcome::Written);
  EXPECT_EQ(twice.leftovers, 0);
  ExpectAllNamedUnder(second, twice);
}

INSTANTIATE_TEST_SUITE_P(FolderNames, WrittenSpellingTest,
                         ::testing::Values("普通", "图 片", "A&B", "A&amp;B", "a&copy", "图#2",
                                           "x%41y", "问?1", "it's", "a+b", "a;b", "图\"片,x"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                           return "case" + std::to_string(param.index);
                         });

}  // namespace
}  // namespace picrelink

#endif  // _WIN32
