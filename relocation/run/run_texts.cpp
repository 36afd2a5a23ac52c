/*
 * Gives the run's refusals and its no-change messages in the seller's language: Chinese when
 * language is Chinese, English for any other value. The std::string messages are UTF-8, with the
 * CSV or folder name converted by ToUtf8, for Errors to carry. The two std::u16string messages
 * splice the folder in unconverted. Each message says that the CSV was not changed or that nothing
 * was written.
 */
#include "relocation/run/run_texts.h"

#include "core/utf.h"

namespace picrelink {

std::string NoCsvMessage(Language language) {
  if (language == Language::Chinese) {
    return "没有选择 CSV 文件：请点“…”选择要调整的 CSV 文件，或把程序放到 CSV 文件旁边";
  }
  return "No CSV file is chosen: choose the CSV file to adjust with \"...\", or put the program "
         "beside the CSV file";
}

std::string NoOldFolderMessage(Language language) {
  if (language == Language::Chinese) {
    // The doubled quotation marks show a reference as it stands inside a quoted CSV field, where
    // every quote is written twice.
    return "没有要替换的目录：“CSV中描述图片位置”为空。CSV 中没有找到图片引用"
           "（查找的是路径形式 src=\"\"D:\\…\"\" 和网址形式 src=\"\"file:///D:/…\"\"），"
           "CSV 未作改动";
  }
  return "No folder to replace: the CSV names no picture folder (no reference in path form "
         "src=\"\"D:\\...\"\" or URL form src=\"\"file:///D:/...\"\" was found), so the folder "
         "named in the CSV is empty. The CSV file was not changed";
}

std::string NotAFolderMessage(Language language, std::u16string_view folder) {
  if (language == Language::Chinese) {
    return "“" + ToUtf8(folder) + "”不是目录：请选择 CSV 中的图片所在的目录。CSV 未作改动";
  }
  return "\"" + ToUtf8(folder) +
         "\" is no folder: choose the folder the CSV names. The CSV file was not changed";
}

std::string EmptyNewFolderMessage(Language language) {
  if (language == Language::Chinese) {
    return "新的图片目录为空：请选择“当前描述图片位置”。CSV 未作改动";
  }
  return "The new picture folder is empty: choose the folder the pictures are in now. The CSV "
         "file was not changed";
}

std::string BackupNameTooLongMessage(Language language, std::u16string_view csv) {
  if (language == Language::Chinese) {
    // The backup suffix "_备份(n)" appears in both languages, since a backup's name carries it
    // either way.
    return "“" + ToUtf8(csv) +
           "”的文件名太长，放不下备份的名称（文件名后加“_备份(n)”），因此没有写入任何内容。"
           "请把 CSV 文件改成较短的名称后再运行";
  }
  return "The name of \"" + ToUtf8(csv) +
         "\" is too long for its backup's name (the name followed by \"_备份(n)\"), so nothing "
         "was written. Give the CSV file a shorter name, then run again";
}

std::string KeptNameTooLongMessage(Language language, std::u16string_view csv) {
  if (language == Language::Chinese) {
    return "“" + ToUtf8(csv) +
           "”的文件名太长，恢复前无法把它现在的内容另存为备份（文件名后加“_备份(n)”），"
           "因此没有写入任何内容。请把 CSV 文件和它的备份改成较短的名称"
           "（备份名中“_备份”之前的部分与 CSV 的名称相同）后再恢复";
  }
  // The text asks for the backups to be renamed along with the CSV, because a backup's name
  // repeats the CSV's name before "_备份".
  return "The name of \"" + ToUtf8(csv) +
         "\" is too long to keep its bytes as a backup before the restore (the name followed by "
         "\"_备份(n)\"), so nothing was written. Give the CSV file and its backups a shorter name "
         "(the backups' the same before \"_备份\"), then restore again";
}

// taken is the name at the highest number, so the seller sees which file blocks the next backup.
std::string NoBackupNumberLeftMessage(Language language, std::u16string_view taken) {
  if (language == Language::Chinese) {
    return "备份编号已用完（“" + ToUtf8(taken) +
           "”已存在），因此没有写入任何内容。请把旧的备份移到别处后再试";
  }
  return "No backup number is left (\"" + ToUtf8(taken) +
         "\" is taken), so nothing was written. Move older backups elsewhere, then try again";
}

// Unlike the UTF-8 messages above, these two end with a full stop.
std::u16string FolderNotFoundMessage(Language language, std::u16string_view folder) {
  if (language == Language::Chinese) {
    return u"CSV 中没有找到“" + std::u16string(folder) + u"”，无需调整。CSV 未作改动。";
  }
  return u"The folder \"" + std::u16string(folder) +
         u"\" occurs nowhere in the CSV: nothing to change. The CSV file was not changed.";
}

std::u16string SameFolderMessage(Language language, std::u16string_view folder) {
  if (language == Language::Chinese) {
    return u"原目录与新目录相同（" + std::u16string(folder) + u"），无需调整。CSV 未作改动。";
  }
  return u"The old and the new folder are the same (" + std::u16string(folder) +
         u"): nothing to change. The CSV file was not changed.";
}

}  // namespace picrelink
