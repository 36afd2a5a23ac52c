/*
 * Builds the text shown after a run has written its CSV: the fixed success line, then a "needs a
 * look" line when RunDone finds a concern, then the counts and notes in the chosen language.
 * Chinese and English put the same parts in the same order: the rewritten occurrences per form,
 * the references spelled otherwise, the backup with its undo command, one note per tally above
 * zero, and last the pictures found under the new folder when the report has them. Every example
 * list goes through Examples, so a note names at most three. Only SuccessMessage is reached from
 * outside.
 */
#include "relocation/run/run_summary.h"

#include <string>

#include "core/platform.h"
#include "core/utf.h"
#include "relocation/grouped_number.h"
#include "relocation/run/run_verdict.h"

namespace picrelink {
namespace {

// Written as the status and the question write them.
std::u16string Number(int64_t n) { return GroupedNumber(n); }

// The first few texts of a list, for a line that names examples.
std::u16string Examples(const std::vector<std::u16string>& texts, Language language) {
  // At most three texts are joined. Five texts "a".."e" give "a, b, c, ...", exactly three give
  // "a, b, c" with no ellipsis, and an empty list gives an empty string.
  const std::u16string_view comma = language == Language::Chinese ? u"、" : u", ";
  std::u16string out;
  for (size_t i = 0; i < texts.size() && i < 3; ++i) {
    if (i > 0) out += comma;
    out += texts[i];
  }
  if (texts.size() > 3) out += language == Language::Chinese ? u"……" : u", ...";
  return out;
}

// The command that puts the backup back, to be pasted into a terminal.
std::u16string UndoCommand(const RunReport& report) {
  // The CSV path stands in double quotes, so a path with spaces stays one argument when pasted.
  return u"picrelink-cli restore \"" + report.csv + u"\"";
}

std::u16string Chinese(const RunReport& report) {
  // Counted where the old folder occurs, unlike the status, which counts
  // the picture references to every folder: the words say so.
  std::u16string text = u"已改写原目录出现的位置：路径形式 " +
                        Number(report.occurrences[kPathForm]) + u" 处，网址形式 " +
                        Number(report.occurrences[kUrlForm]) + u" 处";
  // Nothing is said of other spellings when RespellingPass rewrote none.
  if (report.respelledTotal > 0) {
    text += u"，另有其他写法的引用 " + Number(report.respelledTotal) + u" 处";
  }
  text += u"（按出现次数计，图片引用之外的文字里的也在内）。";
  // With an empty backup name, neither the backup's path nor the undo command is offered.
  if (!report.backup.empty()) {
    text += u"\n备份：" + platform::AbsolutePath(report.backup);
    text += u"\n撤销此次调整：在“详情…”中点“恢复备份”，或运行 " + UndoCommand(report) + u"。";
  }
  // The count is set only on a dry run, where RunPipeline counts the occurrences inside
  // references. Otherwise value_or(0) gives 0 and the note is left out.
  if (report.occurrencesOutsideReferences.value_or(0) > 0) {
    text += u"\n注意：其中 " + Number(*report.occurrencesOutsideReferences) +
            u" 处不在图片引用中（在其他文字里），也已替换。";
  }
  // Each note below is added only for a tally above zero, so a clean run ends after the counts and
  // the picture line.
  if (report.leftovers > 0) {
    text += u"\n注意：仍有 " + Number(report.leftovers) + u" 处引用指向原目录，未能改写（" +
            Examples(report.leftoverExamples, Language::Chinese) + u"）。";
  }
  if (report.otherFolderReferences > 0) {
    text += u"\n注意：另有 " + Number(report.otherFolderReferences) +
            u" 处引用指向其他目录，未作改动（" + Examples(report.otherFolders, Language::Chinese) +
            u"）。";
  }
  // These two tallies are parts of otherFolderReferences ("其中", "of them"). RunConcerns subtracts
  // them from it in the same way.
  const LeftAloneTally& alone = report.leftAlone;
  if (alone.inMissingFolders > 0) {
    text += u"\n注意：其中 " + Number(alone.inMissingFolders) + u" 处引用指向本机不存在的目录（" +
            Examples(alone.missingFolders, Language::Chinese) +
            u"），图片无法显示；请以该目录为“CSV中描述图片位置”再调整一次。";
  }
  if (alone.inOtherKind > 0) {
    text += u"\n注意：其中 " + Number(alone.inOtherKind) + u" 处引用以另一种形式指向原图片目录（" +
            Examples(alone.otherKindFolders, Language::Chinese) +
            u"），未作改动；请以该目录为“CSV中描述图片位置”再调整一次。";
  }
  if (report.notRewritable > 0) {
    text += u"\n注意：另有 " + Number(report.notRewritable) + u" 处引用的写法无法在此改写（" +
            Examples(report.notRewritableExamples, Language::Chinese) + u"），未作改动。";
  }
  if (report.newFolderMissing) {
    text +=
        u"\n注意：新目录不存在，引用已改为指向它，但图片无法显示；请把图片放到该目录，"
        u"或选择正确的目录后再调整一次。";
  }
  // Exact and case-ignoring matches are shown as one number: found 10 and foundIgnoringCase 2 show
  // 12. missingElsewhere is a part of missing and is set in parentheses after it.
  if (report.pictures) {
    const PictureTally& p = *report.pictures;
    text += u"\n新目录下找到图片 " + Number(p.found + p.foundIgnoringCase) + u" 张";
    if (p.missing > 0) {
      text += u"，缺少 " + Number(p.missing) + u" 张";
      if (p.missingElsewhere > 0)
        text += u"（其中 " + Number(p.missingElsewhere) + u" 张在其他目录）";
      text += u"（" + Examples(p.missingExamples, Language::Chinese) + u"）";
    }
    text += u"。";
  }
  return text;
}

// The English mirrors Chinese note for note and in the same order. A note added to one needs its
// counterpart in the other.
std::u16string English(const RunReport& report) {
  std::u16string text = u"Rewritten where the old folder occurs: " +
                        Number(report.occurrences[kPathForm]) + u" in path form, " +
                        Number(report.occurrences[kUrlForm]) + u" in URL form";
  if (report.respelledTotal > 0) {
    text += u", and " + Number(report.respelledTotal) + u" references spelled otherwise";
  }
  text += u" (counted by occurrence, text outside picture references included).";
  if (!report.backup.empty()) {
    text += u"\nBackup: " + platform::AbsolutePath(report.backup);
    // The restore and details buttons are named by their Chinese labels here, as the English lines
    // in offer_texts name kRestoreBackup.
    text += u"\nTo undo this run: 恢复备份 in the details (详情…), or run " + UndoCommand(report) +
            u".";
  }
  if (report.occurrencesOutsideReferences.value_or(0) > 0) {
    text += u"\nNote: " + Number(*report.occurrencesOutsideReferences) +
            u" of them stood outside picture references (in other text) and were replaced too.";
  }
  if (report.leftovers > 0) {
    text += u"\nNote: " + Number(report.leftovers) +
            u" references still name the old folder and could not be rewritten (" +
            Examples(report.leftoverExamples, Language::English) + u").";
  }
  if (report.otherFolderReferences > 0) {
    text += u"\nNote: " + Number(report.otherFolderReferences) +
            u" references name other folders and were left alone (" +
            Examples(report.otherFolders, Language::English) + u").";
  }
  const LeftAloneTally& alone = report.leftAlone;
  if (alone.inMissingFolders > 0) {
    text += u"\nNote: " + Number(alone.inMissingFolders) +
            u" of them name a folder that does not exist on this machine (" +
            Examples(alone.missingFolders, Language::English) +
            u"), so their pictures cannot load; run again with that folder as the folder named "
            u"in the CSV.";
  }
  if (alone.inOtherKind > 0) {
    text += u"\nNote: " + Number(alone.inOtherKind) +
            u" of them name the pictures' old folder in another form (" +
            Examples(alone.otherKindFolders, Language::English) +
            u") and were left alone; run again with that folder as the folder named in the CSV.";
  }
  if (report.notRewritable > 0) {
    text += u"\nNote: " + Number(report.notRewritable) +
            u" references name pictures in a way no run rewrites here (" +
            Examples(report.notRewritableExamples, Language::English) + u") and were left alone.";
  }
  if (report.newFolderMissing) {
    text +=
        u"\nNote: the new folder does not exist: the references now point there, but their "
        u"pictures cannot load. Put the pictures there, or choose the right folder and run "
        u"again.";
  }
  if (report.pictures) {
    const PictureTally& p = *report.pictures;
    text += u"\nPictures found in the new folder: " + Number(p.found + p.foundIgnoringCase);
    if (p.missing > 0) {
      text += u", missing: " + Number(p.missing);
      if (p.missingElsewhere > 0)
        text += u" (" + Number(p.missingElsewhere) + u" in other folders)";
      text += u" (" + Examples(p.missingExamples, Language::English) + u")";
    }
    text += u".";
  }
  return text;
}

}  // namespace

// The success line comes first, and the verdict line, when there is one, comes before the counts.
std::u16string SuccessMessage(const RunReport& report, Language language) {
  std::u16string text(kSuccessMessage);
  // The run's verdict, before its counts: done, or what keeps it from it.
  if (!RunDone(report)) {
    text += language == Language::Chinese ? u"\n需要查看：下面的“注意”说明哪些引用还没有完成。"
                                          : u"\nNeeds a look: the notes below say which "
                                            u"references are not done.";
  }
  return text + u"\n" + (language == Language::Chinese ? Chinese(report) : English(report));
}

}  // namespace picrelink
