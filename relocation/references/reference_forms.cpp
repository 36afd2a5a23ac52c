/*
 * Holds the table of the two reference forms and builds the texts a run searches for and writes in
 * their place. Each row pairs a detection pattern and prefix with functions that map a captured
 * reference to its folder and map a folder to the form's find text. FindAndReplacementTexts walks
 * the rows in index order. It pairs each row's find text for the old folder with a replacement
 * from LoadablePathFolderText or LoadableUrlFolderText, which escape through CutOrEscapeUnit,
 * EscapeUrlPath and EscapeForAttribute. FitsForm checks a value's head against a row's prefix and
 * drive separator.
 */
#include "relocation/references/reference_forms.h"

#include "core/path_helpers.h"
#include "core/platform.h"
#include "relocation/references/detection.h"
#include "relocation/references/html_references.h"

namespace picrelink {
namespace {

bool IsAsciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

std::u16string PathFolderOf(std::u16string_view capture, bool oneHigher) {
  std::u16string folder = ExtractFileDir(capture);
  // With oneHigher, ExtractFileDir is applied twice, which gives the folder above the picture's.
  if (oneHigher) folder = ExtractFileDir(folder);
  return folder;
}

std::u16string UrlFolderOf(std::u16string_view capture, bool oneHigher) {
  std::u16string url = UrlParentDir(capture);
  if (oneHigher) url = UrlParentDir(url);
  // The parent is taken on the URL itself and converted only at the end, so folderOf gives a path
  // in both forms.
  return FileUrlToPath(url);
}

std::u16string PathFolderText(std::u16string_view folder) { return TrimFolderSeparator(folder); }

// From the path form's text: one trailing "/" off as well, then file:///.
std::u16string UrlFolderText(std::u16string_view folder) {
  return PathToFileUrl(TrimTrailingChar(TrimFolderSeparator(folder), u'/'));
}

}  // namespace

// The row order must match FormIndex: row 0 is kPathForm and row 1 is kUrlForm. Code indexes the
// table by those constants.
const std::array<ReferenceForm, kFormCount> kReferenceForms = {{
    {"path", kPathPattern, u"", u'\\', PathFolderOf, PathFolderText},
    {"url", kUrlPattern, u"file:///", u'/', UrlFolderOf, UrlFolderText},
}};

namespace {

// The escape of a unit where a page cuts a URL ("#", "?") or decodes one
// ("%"); nothing for any other unit.
std::u16string_view CutOrEscapeUnit(char16_t c) {
  switch (c) {
    case u'%':
      return u"%25";
    case u'#':
      return u"%23";
    case u'?':
      return u"%3F";
    default:
      return {};
  }
}

}  // namespace

std::u16string EscapeUrlPath(std::u16string_view path) {
  std::u16string out;
  out.reserve(path.size());
  for (size_t i = 0; i < path.size(); ++i) {
    const char16_t c = path[i];
    // "%" is escaped before anything else can be read as an escape, so "a%20#1" becomes
    // "a%2520%231".
    if (const std::u16string_view escape = CutOrEscapeUnit(c); !escape.empty()) {
      out += escape;
    } else if (c == u' ') {
      out += u"%20";
    } else if (c == u'"') {
      out += u"%22";
    } else if (c == u'&' && MayBeginReference(path, i)) {
      out += u"%26";
    } else {
      out += c;
    }
  }
  return out;
}

std::u16string LoadablePathFolderText(std::u16string_view folder) {
  std::u16string text = TrimFolderSeparator(folder);
  // A drive path gets only attribute escaping; its "#" and "?" stay as written.
  if (!text.starts_with(u'/')) return EscapeForAttribute(text);
  // A page resolves a local path as a URL: it would cut it at "#" or "?"
  // and decode "%".
  std::u16string escaped;
  escaped.reserve(text.size());
  for (const char16_t c : text) {
    const std::u16string_view escape = CutOrEscapeUnit(c);
    if (escape.empty()) {
      escaped += c;
    } else {
      escaped += escape;
    }
  }
  return EscapeForAttribute(escaped);
}

std::u16string LoadableUrlFolderText(std::u16string_view folder) {
  std::u16string path = TrimTrailingChar(TrimFolderSeparator(folder), u'/');
  for (char16_t& c : path) {
    if (c == u'\\') c = u'/';
  }
  return u"file:///" + EscapeUrlPath(path);
}

bool IsDriveRoot(std::u16string_view folder) {
  // "D:" and "D:/" are drive roots, but "D:\x" is not.
  return (folder.size() == 2 ||
          (folder.size() == 3 && (folder[2] == u'\\' || folder[2] == u'/'))) &&
         IsAsciiLetter(folder[0]) && folder[1] == u':';
}

std::array<FormTexts, kFormCount> FindAndReplacementTexts(std::u16string_view oldFolder,
                                                          std::u16string_view newFolder) {
  std::array<FormTexts, kFormCount> texts;
  const bool root = IsDriveRoot(oldFolder);
  // The separator a path-form replacement ends in: that of the new folder's
  // kind (a Windows path, or a local one).
  const bool windowsPath = (newFolder.size() >= 2 && newFolder[1] == u':') ||
                           newFolder.find(u'\\') != std::u16string_view::npos;
  for (size_t form = 0; form < kFormCount; ++form) {
    const ReferenceForm& row = kReferenceForms[form];
    texts[form].find = row.folderText(oldFolder);
    texts[form].replacement =
        form == kUrlForm ? LoadableUrlFolderText(newFolder) : LoadablePathFolderText(newFolder);
    // Only an old folder that is a drive root gets a separator on its find text. This keeps "d:"
    // inside other text from matching.
    if (!root) continue;
    texts[form].find += row.driveSeparator;
    const char16_t separator =
        form == kPathForm ? (windowsPath ? u'\\' : platform::kLocalSeparator) : u'/';
    // The separator is added only when it is missing, so a replacement that already ends in it is
    // not doubled.
    if (texts[form].replacement.empty() || texts[form].replacement.back() != separator) {
      texts[form].replacement += separator;
    }
  }
  return texts;
}

bool FitsForm(const ReferenceForm& form, std::u16string_view value) {
  const size_t p = form.prefix.size();
  return value.size() >= p + 3 && value.substr(0, p) == form.prefix && IsAsciiLetter(value[p]) &&
         value[p + 1] == u':' && value[p + 2] == form.driveSeparator;
}

}  // namespace picrelink
