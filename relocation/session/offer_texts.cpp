/*
 * Builds the session's lines about a better picture folder, gaps in the picture search and the
 * backups, each in Chinese or English. Folders under the CSV's folder are shown trimmed by Shown.
 * RestoreQuestion asks before a restore, OnlyBackupsLine offers one when only backups lie beside
 * the program, and RestoredMessage reports the outcome of RestoreBackup. Button names are spliced
 * in from kUseSuggestion, kRestoreBackup and StatusAreaTextsFor, so these lines follow the labels
 * shown.
 */
#include "relocation/session/offer_texts.h"

#include "relocation/session/status_area_texts.h"
#include "relocation/session/status_text.h"

namespace picrelink {
namespace {

bool Zh(Language language) { return language == Language::Chinese; }

// The folder below the CSV's folder as the seller sees it there; the whole
// path when it lies elsewhere.
std::u16string Shown(std::u16string_view folder, std::u16string_view csvFolder) {
  // A plain prefix test: csvFolder "D:\shop\" with folder "D:\shop\pics" shows "pics". A folder
  // equal to csvFolder, or an empty csvFolder, shows the whole path.
  if (!csvFolder.empty() && folder.starts_with(csvFolder) && folder.size() > csvFolder.size()) {
    return std::u16string(folder.substr(csvFolder.size()));
  }
  return std::u16string(folder);
}

}  // namespace

std::u16string SuggestionLine(const PictureSuggestion& suggestion, std::u16string_view csvFolder,
                              int32_t currentLevel, Language language) {
  const std::u16string folder = Shown(suggestion.newFolder, csvFolder);
  // The count reads found over checked: 12 found of 15 checked gives "12/15".
  const std::u16string counts =
      GroupedNumber(suggestion.found) + u"/" + GroupedNumber(suggestion.checked);
  // The level is named only when it crosses zero against the current one. Current 0 with
  // suggestion 2 names it; current 1 with suggestion 3 does not.
  const bool levelChanges = (suggestion.level > 0) != (currentLevel > 0);
  const std::u16string level = GroupedNumber(suggestion.level);
  if (Zh(language)) {
    return u"图片在“" + folder + u"”下找到 " + counts + u" 张" +
           (levelChanges ? u"（层级 " + level + u"）" : u"") + u"：点“" +
           std::u16string(kUseSuggestion) + u"”改用此目录。";
  }
  return u"The pictures are in \"" + folder + u"\": " + counts + u" found" +
         (levelChanges ? u" at level " + level : u"") + u"; \"" + std::u16string(kUseSuggestion) +
         u"\" takes that folder.";
}

std::u16string SearchGapsLine(const PictureSearch& search, Language language) {
  std::u16string line;
  // A complete search adds nothing, so the line may stay empty and be followed only by unreadable
  // folders.
  switch (search.stop) {
    case SearchStop::Complete:
      break;
    case SearchStop::EntryLimit:
      line = Zh(language)
                 ? u"查找图片在列出 " + GroupedNumber(search.entries) +
                       u" 个条目后停止，其余目录未查找。"
                 : u"The search for the pictures stopped after " + GroupedNumber(search.entries) +
                       u" entries; the folders past them were not searched.";
      break;
    case SearchStop::TimeLimit: {
      // The seconds come from a default PictureSearchLimits, not from the search itself, and are
      // its count divided by 1000.
      const std::u16string seconds = GroupedNumber(PictureSearchLimits{}.time.count() / 1000);
      line = Zh(language) ? u"查找图片 " + seconds + u" 秒后停止，其余目录未查找。"
                          : u"The search for the pictures stopped after " + seconds +
                                u" s; the folders not listed by then were not searched.";
      break;
    }
  }
  if (search.unreadableFolders > 0) {
    const std::u16string n = GroupedNumber(search.unreadableFolders);
    const bool one = search.unreadableFolders == 1;
    // English sentences are parted by a space; Chinese ones join without one.
    if (!line.empty() && !Zh(language)) line += u" ";
    line += Zh(language) ? u"查找图片时有 " + n + u" 个目录无法读取，其中的图片未计入。"
                         : u"The search for the pictures could not read " + n +
                               (one ? u" folder; pictures in it were not counted."
                                    : u" folders; pictures in them were not counted.");
  }
  return line;
}

std::u16string RestoreQuestion(std::u16string_view csv, std::u16string_view backup,
                               Language language) {
  // The question promises that the current content is kept first, as RestoreBackup keeps it under
  // the next backup name.
  if (Zh(language)) {
    return u"用备份“" + std::u16string(backup) + u"”替换“" + std::u16string(csv) +
           u"”的内容吗？\n当前的内容会先另存为一个新的备份，恢复之后还可以撤销。";
  }
  return u"Put the backup \"" + std::u16string(backup) + u"\" back in place of \"" +
         std::u16string(csv) +
         u"\"?\nThe CSV's current content is kept first as a new backup, so the restore can be "
         u"undone too.";
}

std::u16string OnlyBackupsLine(std::u16string_view csv, std::u16string_view newest,
                               Language language) {
  const std::u16string details(StatusAreaTextsFor(language).detailsButton);
  if (Zh(language)) {
    return u"程序旁没有 CSV 文件，只有“" + std::u16string(csv) + u"”的备份（备份不会被改写）：点“" +
           details + u"”里的“" + std::u16string(kRestoreBackup) + u"”，即可把最新的备份“" +
           std::u16string(newest) + u"”放回为 CSV 文件。";
  }
  return u"Beside the program are only backups of \"" + std::u16string(csv) +
         u"\", no CSV file (a backup is never rewritten): " + std::u16string(kRestoreBackup) +
         u" in " + details + u" puts the newest, \"" + std::u16string(newest) +
         u"\", back as the CSV file.";
}

std::u16string RestoredMessage(std::u16string_view csv, const RestoreReport& report,
                               Language language) {
  // The outcomes are tested one by one, and Restored, the one left, falls through to the last
  // message.
  if (report.outcome == RestoreOutcome::NoBackup) {
    return Zh(language) ? u"“" + std::u16string(csv) + u"”没有备份，未作改动。"
                        : u"\"" + std::u16string(csv) + u"\" has no backup; nothing was changed.";
  }
  // When no backup name fits, a backup can come only from a run after the CSV is renamed.
  if (report.outcome == RestoreOutcome::NameTooLong) {
    return Zh(language) ? u"“" + std::u16string(csv) +
                              u"”没有备份：文件名太长，放不下备份的名称。请先把 CSV "
                              u"文件改成较短的名称，再勾选备份运行。未作改动。"
                        : u"\"" + std::u16string(csv) +
                              u"\" has no backup: its name is too long for a backup's name. Give "
                              u"the CSV file a shorter name before a run with the backup. Nothing "
                              u"was changed.";
  }
  // Nothing is said of a kept copy, since there was no CSV whose bytes could be kept.
  if (report.outcome == RestoreOutcome::Recreated) {
    return Zh(language)
               ? u"已恢复备份：原来没有 CSV 文件，“" + std::u16string(csv) + u"”已重新复制自“" +
                     report.backup + u"”（该备份保持不变）。"
               : u"Backup restored: there was no CSV file; \"" + std::u16string(csv) +
                     u"\" is a copy of \"" + report.backup + u"\" again, which stays as it is.";
  }
  if (report.outcome == RestoreOutcome::AlreadySame) {
    return Zh(language) ? u"“" + std::u16string(csv) + u"”已与最新的备份“" + report.backup +
                              u"”相同，未作改动。"
                        : u"\"" + std::u16string(csv) +
                              u"\" already holds the content of its newest backup \"" +
                              report.backup + u"\"; nothing was changed.";
  }
  // Only this outcome names report.kept and gives the undo, since only a real replacement leaves a
  // new backup behind.
  if (Zh(language)) {
    return u"已恢复备份：“" + std::u16string(csv) + u"”现为“" + report.backup +
           u"”的内容。\n恢复前的内容已保存为“" + report.kept + u"”；再点“" +
           std::u16string(kRestoreBackup) + u"”或运行 picrelink-cli restore \"" +
           std::u16string(csv) + u"\" 即可撤销。";
  }
  return u"Backup restored: \"" + std::u16string(csv) + u"\" now holds the content of \"" +
         report.backup + u"\".\nIts content before the restore is kept in \"" + report.kept +
         u"\"; " + std::u16string(kRestoreBackup) + u" again, or picrelink-cli restore \"" +
         std::u16string(csv) + u"\", undoes it.";
}

}  // namespace picrelink
