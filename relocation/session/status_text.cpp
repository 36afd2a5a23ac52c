/*
 * Builds the words the window shows about the chosen CSV, in Chinese or in English. StatusText
 * makes the short status: it stops early for no CSV, an error or a wrong encoding, and otherwise
 * puts the offer first, then the census line, then where the search did not look. DetailsText adds
 * the longer listing of folders, spellings, examples and the picture tally, which the session
 * appends under the status. QuestionBeforeRun chooses the one question, if any, asked before a run
 * writes. Every number passes through GroupedNumber.
 */
#include "relocation/session/status_text.h"

#include <string>

#include "core/path_helpers.h"
#include "core/utf.h"
#include "relocation/references/reference_spelling.h"
#include "relocation/run/preflight.h"
#include "relocation/session/offer_texts.h"

namespace picrelink {
namespace {

// Only Language::Chinese gets Chinese text; every other language takes the English branches.
bool Zh(Language language) { return language == Language::Chinese; }

std::u16string N(int64_t number) { return GroupedNumber(number); }

// Splits at either slash, whatever the local separator, so paths written both ways show only their
// last name.
std::u16string NameOf(std::u16string_view path) {
  const size_t slash = path.find_last_of(u"/\\");
  return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

// Names candidates[0] as the one used and at most three others (indices 1 to 3). Five or more
// candidates add an ellipsis: with 6, the others named are 1, 2 and 3, then "...". With exactly 4
// there is no ellipsis. StatusText calls it only for two or more candidates, so "others" is never
// empty.
std::u16string SeveralCsvs(const std::vector<std::u16string>& candidates, Language language) {
  std::u16string others;
  for (size_t i = 1; i < candidates.size() && i <= 3; ++i) {
    if (i > 1) others += Zh(language) ? u"、" : u", ";
    others += NameOf(candidates[i]);
  }
  if (candidates.size() > 4) others += Zh(language) ? u"……" : u", ...";
  if (Zh(language)) {
    return u"程序旁有 " + N(static_cast<int64_t>(candidates.size())) + u" 个 CSV 文件，使用的是“" +
           NameOf(candidates[0]) + u"”（其余：" + others + u"）。";
  }
  return u"There are " + N(static_cast<int64_t>(candidates.size())) +
         u" CSV files beside the program; using \"" + NameOf(candidates[0]) + u"\" (others: " +
         others + u").";
}

// The census's spelling names as the seller reads them.
std::u16string SpellingName(const std::string& name, Language language) {
  return SpellingLabel(name, language);
}

std::u16string CensusLine(const CheckResult& check, Language language) {
  const Census& c = check.census;
  // Folders past the listed ones count as one more folder. For example, 3 listed folders and 7
  // references not listed give 4.
  const int64_t folders = static_cast<int64_t>(c.folders.size()) + (c.foldersNotListed > 0 ? 1 : 0);
  std::u16string line;
  if (Zh(language)) {
    line = u"CSV 中共 " + N(c.references) + u" 处图片引用（路径 " + N(c.byForm[kPathForm]) +
           u"，网址 " + N(c.byForm[kUrlForm]) + u"），指向 " + N(folders) + u" 个目录";
  } else {
    line = u"The CSV holds " + N(c.references) + u" picture references (path " +
           N(c.byForm[kPathForm]) + u", URL " + N(c.byForm[kUrlForm]) + u") to " + N(folders) +
           (folders == 1 ? u" folder" : u" folders");
  }
  // Without a picture tally the census sentence ends here.
  if (!check.pictures) return line + (Zh(language) ? u"。" : u".");
  const PictureTally& p = *check.pictures;
  // A folder that does not exist replaces the found and missing counts.
  if (!p.folderExists) {
    return line + (Zh(language) ? u"；当前描述图片位置“" + p.folder + u"”不存在。"
                                : u"; the new folder \"" + p.folder + u"\" does not exist.");
  }
  // Pictures found only by ignoring letter case count as found here; DetailsText shows them apart.
  const int64_t found = p.found + p.foundIgnoringCase;
  if (Zh(language)) {
    line += u"；当前描述图片位置下找到 " + N(found) + u" 张，缺少 " + N(p.missing) + u" 张";
    if (p.notChecked > 0) line += u"，其他目录的 " + N(p.notChecked) + u" 处未检查";
    return line + u"。";
  }
  line += u"; in the new folder " + N(found) + u" found, " + N(p.missing) + u" missing";
  if (p.notChecked > 0) line += u", " + N(p.notChecked) + u" to other folders not checked";
  return line + u".";
}

// The references that no run rewrites here: said, so that a run that leaves
// them is no surprise, and where a CSV holds only such, why nothing is found.
std::u16string NotRewritableLine(const Census& c, Language language) {
  if (Zh(language)) {
    return N(c.notRewritable) +
           u" 处引用的写法无法在此改写（UNC 路径 \\\\server\\share、file://主机/…、"
           u"不带 file:/// 的 D:/…）：运行不会改动它们，请在上架工具中修改。";
  }
  // Only the English text picks a singular or plural form; the Chinese has one form for any count.
  const bool one = c.notRewritable == 1;
  return N(c.notRewritable) + (one ? u" reference names a picture" : u" references name pictures") +
         u" in a way no run rewrites here (UNC paths \\\\server\\share, file://host/..., D:/... "
         u"without file:///): the run leaves " +
         (one ? u"it as it is; change it" : u"them as they are; change them") +
         u" in the listing tool.";
}

// The line above a list that names the first `listed` of `total` things
// (counted in zhUnit in Chinese): how many it names when it leaves some out.
std::u16string ListHeading(std::u16string_view label, int64_t total, size_t listed,
                           std::u16string_view zhUnit, Language language) {
  // For example, a total of 120 with 20 listed gives "label (first 20):" followed by a newline.
  // When the list holds all of them, only the colon follows.
  std::u16string heading(label);
  const int64_t named = static_cast<int64_t>(listed);
  if (total > named) {
    heading += Zh(language) ? u"（前 " + N(named) + u" " + std::u16string(zhUnit) + u"）"
                            : u" (first " + N(named) + u")";
  }
  return heading + (Zh(language) ? u"：\n" : u":\n");
}

}  // namespace

std::u16string StatusText(const StatusInput& input, Language language) {
  std::u16string text;
  // With no CSV, the candidates, error and census are not looked at.
  if (input.csv.empty()) {
    return Zh(language) ? u"程序所在的文件夹里没有 CSV 文件：请点“…”选择 CSV 文件，或把程序放到 "
                          u"CSV 文件旁边。"
                        : u"No CSV file beside the program: choose one with \"...\", or put the "
                          u"program beside the CSV file.";
  }
  // This line stays in front of whatever follows, including an error or encoding advice.
  if (input.candidates.size() > 1) text = SeveralCsvs(input.candidates, language) + u"\n";
  if (!input.error.empty()) return text + input.error;
  // An unknown encoding (no value) does not stop here; only a known encoding other than UTF-16 LE
  // gives the advice.
  if (input.encoding && *input.encoding != CsvEncoding::Utf16Le) {
    return text + (Zh(language) ? EncodingAdviceChinese(*input.encoding)
                                : FromUtf8(EncodingAdviceEnglish(*input.encoding)));
  }
  // Without a census the status is only the several-CSV line, or empty.
  if (!input.check) return text;
  const Census& census = input.check->census;
  const std::u16string notRewritable =
      census.notRewritable > 0 ? u"\n" + NotRewritableLine(census, language) : u"";
  // The not-rewritable line still follows, because those references may be why none was found.
  if (census.references == 0) {
    return text +
           (Zh(language) ? u"CSV 中没有找到图片引用（查找的是 src=\"\"D:\\…\"\" 和 "
                           u"src=\"\"file:///D:/…\"\" 等写法）。"
                         : u"The CSV holds no picture reference (looked for src=\"\"D:\\...\"\", "
                           u"src=\"\"file:///D:/...\"\" and their other spellings).") +
           notRewritable;
  }
  // The offer first: of two lines, it is what the seller can act on.
  if (input.search && input.search->suggestion) {
    // The CSV's folder lets the offer name the found folder briefly.
    text += SuggestionLine(*input.search->suggestion, CsvFolder(input.csv),
                           input.check->census.level, language) +
            u"\n";
  }
  text += CensusLine(*input.check, language) + notRewritable;
  // Last: where the search did not look, so that its offer, or the lack of
  // one, is not read as the whole package's word.
  if (input.search) {
    const std::u16string gaps = SearchGapsLine(*input.search, language);
    if (!gaps.empty()) text += u"\n" + gaps;
  }
  return text;
}

std::u16string DetailsText(const CheckResult& check, Language language) {
  const Census& c = check.census;
  // The heading reads the same whether or not any folder is listed; an empty census shows only the
  // heading.
  std::u16string text = Zh(language) ? u"目录（按引用数）：\n" : u"Folders (by references):\n";
  for (const CensusFolder& folder : c.folders) {
    // The detected folder gets a "* " prefix and an arrow at the end. Others are indented two
    // spaces so that the names line up.
    text += folder.detected ? u"* " : u"  ";
    text += folder.folder + u"    " + N(folder.references);
    text += Zh(language) ? u"（路径 " + N(folder.byForm[kPathForm]) + u"，网址 " +
                               N(folder.byForm[kUrlForm]) + u"）"
                         : u" (path " + N(folder.byForm[kPathForm]) + u", URL " +
                               N(folder.byForm[kUrlForm]) + u")";
    if (folder.detected) text += Zh(language) ? u"  ← CSV中描述图片位置" : u"  <- detected";
    text += u"\n";
  }
  // The further folders are given as a count of references, not of folders.
  if (c.foldersNotListed > 0) {
    text +=
        (Zh(language) ? u"  另有 " + N(c.foldersNotListed) + u" 处引用指向更多目录\n"
                      : u"  and " + N(c.foldersNotListed) + u" references to further folders\n");
  }
  if (!c.spellings.empty()) {
    text += Zh(language) ? u"写法：" : u"Spellings: ";
    bool first = true;
    // Spellings appear in the census's own order, named through SpellingLabel.
    for (const auto& [name, count] : c.spellings) {
      if (!first) text += u", ";
      first = false;
      text += SpellingName(name, language) + u" " + N(count);
    }
    text += u"\n";
  }
  if (c.notRewritable > 0) {
    // The heading carries the total. ListHeading adds "(first N)" when fewer examples are kept
    // than the total.
    text += ListHeading(Zh(language) ? u"无法在此改写的引用 " + N(c.notRewritable) + u" 处"
                                     : u"Not rewritable here: " + N(c.notRewritable),
                        c.notRewritable, c.notRewritableExamples.size(), u"处", language);
    for (const std::u16string& value : c.notRewritableExamples) text += u"  " + value + u"\n";
  }
  if (check.pictures) {
    const PictureTally& p = *check.pictures;
    text += u"\n";
    text += Zh(language) ? u"当前描述图片位置：" + p.folder + (p.folderExists ? u"" : u"（不存在）")
                         : u"New folder: " + p.folder + (p.folderExists ? u"" : u" (missing)");
    text += u"\n";
    text += Zh(language) ? u"检查 " + N(p.checked) + u" 张：找到 " + N(p.found) + u" 张，缺少 " +
                               N(p.missing) + u" 张"
                         : u"Checked " + N(p.checked) + u": found " + N(p.found) + u", missing " +
                               N(p.missing);
    // Pictures found only by ignoring case are counted outside "found" here, unlike in the status
    // line.
    if (p.foundIgnoringCase > 0) {
      text += Zh(language) ? u"，仅大小写不同而找到 " + N(p.foundIgnoringCase) + u" 张"
                           : u", found only ignoring letter case " + N(p.foundIgnoringCase);
    }
    if (p.notChecked > 0) {
      text += Zh(language) ? u"，未检查（其他目录）" + N(p.notChecked) + u" 处"
                           : u", not checked (other folders) " + N(p.notChecked);
    }
    text += u"\n";
    if (!p.missingExamples.empty()) {
      text += ListHeading(Zh(language) ? u"缺少的图片" : u"Missing pictures", p.missing,
                          p.missingExamples.size(), u"张", language);
      for (const std::u16string& missing : p.missingExamples) text += missing + u"\n";
    }
  }
  return text;
}

// No value means the run starts without asking. The checks go in order: a missing folder, then
// references whose pictures are all absent there, then more than half missing.
std::optional<std::u16string> QuestionBeforeRun(const CheckResult& check, Language language) {
  if (!check.pictures) return std::nullopt;
  const PictureTally& p = *check.pictures;
  if (!p.folderExists) {
    if (Zh(language)) {
      return u"当前描述图片位置“" + p.folder + u"”不存在。\n仍要把 CSV 中的 " +
             N(check.census.references) + u" 处图片引用改写到这个位置吗？";
    }
    return u"The new folder \"" + p.folder + u"\" does not exist.\nRewrite the CSV's " +
           N(check.census.references) + u" picture references to it anyway?";
  }
  // Not one picture of the references the run would move is there (a
  // folder that a run left behind, after the package was relocated).
  if (const std::optional<int64_t> moved = MovedWithoutPictures(check)) {
    if (Zh(language)) {
      return u"CSV 中有 " + N(*moved) + u" 处引用要改写到“" + p.folder +
             u"”，但它们的图片在那里一张也没有。\n仍要改写吗？";
    }
    return N(*moved) + u" references would be rewritten to \"" + p.folder +
           u"\", but not one of their pictures is there.\nRewrite anyway?";
  }
  // More than half must be missing. With 10 checked, 6 missing asks (12 > 10) and 5 missing does
  // not (10 > 10 is false). Nothing checked never asks.
  if (p.checked > 0 && p.missing * 2 > p.checked) {
    if (Zh(language)) {
      return u"当前描述图片位置“" + p.folder + u"”下缺少 " + N(p.missing) + u" 张图片（共检查 " +
             N(p.checked) + u" 张）。\n仍要改写吗？";
    }
    return u"Of " + N(p.checked) + u" pictures, " + N(p.missing) + u" are missing in \"" +
           p.folder + u"\".\nRewrite anyway?";
  }
  return std::nullopt;
}

}  // namespace picrelink
