/*
 * Turns the core's results into two forms: JSON objects with fixed snake_case keys for machine
 * output, and lines for people in the chosen language, built from Say and SayCounted texts. In
 * both forms, UTF-16 names pass through ToUtf8, and counts in the human lines pass through
 * Grouped. PrintCheck and PrintRunDetails are the top-level printers for a census with its picture
 * tally and for a run report. They call PrintFolders and PrintPictures, and CheckJson and RunJson
 * build the matching objects through the shared PicturesJson and FormsJson. WriteJson and
 * IndentedJson serialise the objects, and the file keeps no state beyond its constants.
 */
#include "cli/report.h"

#include <algorithm>
#include <ostream>
#include <set>

#include "core/platform.h"
#include "core/utf.h"
#include "relocation/references/reference_forms.h"
#include "relocation/references/reference_spelling.h"

namespace picrelink::cli {
namespace {

// How many folders the human form lists; the JSON object lists all.
constexpr size_t kListedFolders = 20;

std::string Utf8(std::u16string_view text) { return ToUtf8(text); }

// An empty list gives an empty JSON array, not null, so readers always find an array under the
// key.
Json Utf8List(const std::vector<std::u16string>& texts) {
  Json list = Json::array();
  for (const auto& text : texts) list.push_back(ToUtf8(text));
  return list;
}

// Columns a terminal gives the text: East Asian wide letters take two.
bool IsWide(char32_t c) {
  // Only code points past 0xFFFF reach the last range, and they do so only when Columns has joined
  // a surrogate pair. 0x303F is cut out of its block, so it counts as one column.
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

// Counts code points, not UTF-16 units, and gives two columns to the wide ones. For example, "a图"
// gives 1 + 2 = 3. An unpaired surrogate is not joined and counts as one column.
size_t Columns(std::u16string_view text) {
  size_t columns = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      // For example, the pair 0xD840 0xDC00 gives 0x10000 + (0x40 << 10) + 0 = 0x20000, which
      // IsWide takes as two columns.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    columns += IsWide(c) ? 2 : 1;
  }
  return columns;
}

// The columns are passed in because text is already UTF-8, so its byte length would overcount wide
// letters. A text wider than width gets no padding and is never cut. For example, "图片" (4 columns)
// at width 6 gets two spaces.
std::string Padded(std::string text, size_t columns, size_t width, bool right) {
  const std::string pad(width > columns ? width - columns : 0, ' ');
  return right ? pad + text : text + pad;
}

// The per-form counts under the forms' report names, after the total.
Json FormsJson(int64_t total, const std::array<int64_t, kFormCount>& byForm,
               std::string_view totalKey = "total") {
  // A default Json is null and becomes an object on its first key, so the result is always an
  // object.
  Json object;
  object[std::string(totalKey)] = total;
  for (size_t i = 0; i < kFormCount; ++i) object[std::string(kReferenceForms[i].name)] = byForm[i];
  return object;
}

// A form's name for people: its report name in English.
std::string FormName(size_t form, Language language) {
  // Ties the two-way choice below to exactly two forms with the path form at 0. Adding a form
  // stops the build here instead of printing it under the url name.
  static_assert(kPathForm == 0 && kUrlForm == 1 && kFormCount == 2);
  return Say(language, form == kPathForm ? Text::FormPath : Text::FormUrl);
}

}  // namespace

// "path 9,876, url 2,469"
std::string FormsText(const std::array<int64_t, kFormCount>& byForm, Language language) {
  // Every form is listed, even with a count of 0, unlike SpellingsText, which skips zeros.
  std::string text;
  for (size_t i = 0; i < kFormCount; ++i) {
    if (i > 0) text += Say(language, Text::ListComma);
    text += FormName(i, language) + " " + Grouped(byForm[i]);
  }
  return text;
}

namespace {

// Every known spelling name, the standard one first, then any further name
// the counts hold; a name not counted is 0.
std::vector<std::pair<std::string, int64_t>> Spellings(const std::map<std::string, int64_t>& counts,
                                                       bool withStandard) {
  // The named set keeps a name that is both a known spelling and a counted one from appearing
  // twice. Names the known list lacks follow in the map's sorted order.
  std::vector<std::pair<std::string, int64_t>> list;
  std::set<std::string> named;
  const auto add = [&](std::string_view name) {
    const auto it = counts.find(std::string(name));
    list.emplace_back(name, it == counts.end() ? 0 : it->second);
    named.emplace(name);
  };
  // The run report passes false, so its respelled counts never list the standard spelling.
  if (withStandard) add(kStandardSpelling);
  for (const auto& [bit, name] : kSpellingNames) add(name);
  for (const auto& [name, count] : counts) {
    // For example, counts {"x": 1} with "x" not a known name gives every known name with 0, then
    // ("x", 1) last.
    if (!named.contains(name)) list.emplace_back(name, count);
  }
  return list;
}

// Json::object() makes an empty list of spellings come out as {} rather than null.
Json SpellingsJson(const std::map<std::string, int64_t>& counts, bool withStandard) {
  Json object = Json::object();
  for (const auto& [name, count] : Spellings(counts, withStandard)) object[name] = count;
  return object;
}

// "standard 12,000, percent-encoded 345": the names counted at least once.
std::string SpellingsText(const std::map<std::string, int64_t>& counts, bool withStandard,
                          Language language) {
  std::string text;
  for (const auto& [name, count] : Spellings(counts, withStandard)) {
    // Because names with a count of 0 are skipped, counts that are all zero give an empty string.
    if (count == 0) continue;
    if (!text.empty()) text += Say(language, Text::ListComma);
    text += ToUtf8(SpellingLabel(name, language)) + " " + Grouped(count);
  }
  return text;
}

// Lists at most kListedFolders folders in census order, aligned in columns, and sums up the rest
// in one line. A "*" in the margin marks the detected folder.
void PrintFolders(std::ostream& out, const Census& census, Language language) {
  if (census.folders.empty() && census.foldersNotListed == 0) {
    out << Say(language, Text::FoldersNamedNone) << '\n';
    return;
  }
  out << Say(language, Text::FoldersNamed) << '\n';
  // For example, 25 folders list 20, and the MoreFolders line then gives 5 and the sum of those
  // five folders' references.
  const size_t listed = std::min(census.folders.size(), kListedFolders);
  size_t nameWidth = 0;
  size_t countWidth = 0;
  // Widths come only from the listed folders, so a long name beyond the cut does not widen the
  // table.
  for (size_t i = 0; i < listed; ++i) {
    nameWidth = std::max(nameWidth, Columns(census.folders[i].folder));
    // The grouped count is measured in bytes and taken as one column per byte.
    countWidth = std::max(countWidth, Grouped(census.folders[i].references).size());
  }
  for (size_t i = 0; i < listed; ++i) {
    const CensusFolder& folder = census.folders[i];
    const std::string count = Grouped(folder.references);
    // Names are padded on the right and counts on the left, so the counts line up at their last
    // digit.
    out << (folder.detected ? "  * " : "    ")
        << Padded(Utf8(folder.folder), Columns(folder.folder), nameWidth, false) << "  "
        << Padded(count, count.size(), countWidth, true) << " ("
        << FormsText(folder.byForm, language) << ")"
        << (folder.local ? Say(language, Text::LocalFolder) : "")
        << (folder.detected ? Say(language, Text::DetectedMark) : "")
        << (folder.inNewFolder ? Say(language, Text::InNewFolderMark) : "") << '\n';
  }
  if (census.folders.size() > listed) {
    int64_t references = 0;
    for (size_t i = listed; i < census.folders.size(); ++i) {
      references += census.folders[i].references;
    }
    out << Say(language, Text::MoreFolders,
               {Grouped(static_cast<int64_t>(census.folders.size() - listed)), Grouped(references)})
        << '\n';
  }
  // foldersNotListed counts folders the census holds no entry for. This is separate from the cut
  // above, and both lines can appear.
  if (census.foldersNotListed > 0) {
    out << Say(language, Text::FurtherFolders, {Grouped(census.foldersNotListed)}) << '\n';
  }
}

// How a listing ended, as the JSON objects name it.
const char* StopName(ListingStop stop) {
  // Complete falls through to the final return, so "complete" also answers any value outside the
  // enum.
  switch (stop) {
    case ListingStop::Complete:
      break;
    case ListingStop::EntryLimit:
      return "entry_limit";
    case ListingStop::TimeLimit:
      return "time_limit";
  }
  return "complete";
}

// Any value outside the listed cases gives "unknown" rather than an empty key.
const char* OutcomeName(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::NoCsv:
      return "no_csv";
    case RunOutcome::NoText:
      return "no_text";
    case RunOutcome::EmptyNewText:
      return "empty_new_text";
    case RunOutcome::NothingToChange:
      return "nothing_to_change";
    case RunOutcome::Written:
      return "written";
    case RunOutcome::DryRun:
      return "dry_run";
  }
  return "unknown";
}

}  // namespace

void WriteJson(std::ostream& out, const Json& object) {
  // Texts are UTF-8 already (ToUtf8 never leaves an invalid sequence).
  out << object.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
}

// Lets a multi-line JSON value sit inside text that is already indented. Every line after the
// first gains by spaces, and the caller places the first. For example, with by 2, "{\n  \"a\":
// 1\n}" becomes "{\n    \"a\": 1\n  }".
std::string IndentedJson(const Json& value, size_t by) {
  // A line end in a string is written escaped: every one here ends a line.
  const std::string text = value.dump(2, ' ', false, Json::error_handler_t::replace);
  std::string indented;
  indented.reserve(text.size());
  for (const char c : text) {
    indented += c;
    if (c == '\n') indented.append(by, ' ');
  }
  return indented;
}

const char* EncodingName(CsvEncoding encoding) {
  switch (encoding) {
    case CsvEncoding::Utf16Le:
      return "utf-16le";
    case CsvEncoding::Empty:
      return "empty";
    case CsvEncoding::Utf16Be:
      return "utf-16be";
    case CsvEncoding::Utf16LeNoMark:
      return "utf-16le-without-mark";
    case CsvEncoding::Utf16BeNoMark:
      return "utf-16be-without-mark";
    case CsvEncoding::Utf8Bom:
      return "utf-8-with-mark";
    case CsvEncoding::Utf8:
      return "utf-8";
    case CsvEncoding::Ascii:
      return "ascii";
    case CsvEncoding::Ansi:
      return "ansi";
  }
  return "unknown";
}

// The keys keep the tally's fields as they are. The nested listing object pairs how the listing
// ended with how many entries it read.
Json PicturesJson(const PictureTally& tally) {
  Json object;
  object["folder"] = Utf8(tally.folder);
  object["folder_exists"] = tally.folderExists;
  object["checked"] = tally.checked;
  object["found"] = tally.found;
  object["found_ignoring_case"] = tally.foundIgnoringCase;
  object["missing"] = tally.missing;
  object["missing_elsewhere"] = tally.missingElsewhere;
  object["not_checked"] = tally.notChecked;
  object["missing_examples"] = Utf8List(tally.missingExamples);
  object["unreadable_folders"] = tally.unreadableFolders;
  object["listing"] = {{"stop", StopName(tally.listing)}, {"entries", tally.listedEntries}};
  return object;
}

void PrintPictures(std::ostream& out, const PictureTally& tally, Language language) {
  // The not-checked count joins this first line, and only the newline below ends it.
  out << Say(language, Text::Pictures,
             {Grouped(tally.checked), Grouped(tally.found), Grouped(tally.missing)});
  if (tally.notChecked > 0) {
    out << Say(language, Text::PicturesNotChecked, {Grouped(tally.notChecked)});
  }
  out << '\n';
  if (!tally.folderExists) out << Say(language, Text::PicturesNoFolder) << '\n';
  if (tally.foundIgnoringCase > 0) {
    out << Say(language, Text::PicturesIgnoringCase, {Grouped(tally.foundIgnoringCase)}) << '\n';
  }
  if (tally.unreadableFolders > 0) {
    out << Say(language, Text::PicturesUnreadable, {Grouped(tally.unreadableFolders)}) << '\n';
  }
  switch (tally.listing) {
    case ListingStop::Complete:
      break;
    case ListingStop::EntryLimit:
      // The figure shown comes from a default-constructed ListingLimits, not from the tally.
      out << Say(language, Text::PicturesListingEntries, {Grouped(ListingLimits{}.entries)})
          << '\n';
      break;
    case ListingStop::TimeLimit:
      // Integer division, so the count is truncated. A limit count of 1500 would print 1.
      out << Say(language, Text::PicturesListingTime,
                 {std::to_string(ListingLimits{}.time.count() / 1000)})
          << '\n';
      break;
  }
  if (!tally.missingExamples.empty()) {
    out << Say(language, Text::Missing);
    // The first-of line appears only when the examples are fewer than the total, for example 10
    // shown of 250 missing.
    if (static_cast<int64_t>(tally.missingExamples.size()) < tally.missing) {
      out << Say(language, Text::MissingFirst,
                 {std::to_string(tally.missingExamples.size()), Grouped(tally.missing)});
    }
    out << Say(language, Text::Colon) << '\n';
    for (const auto& path : tally.missingExamples) out << "  " << Utf8(path) << '\n';
  }
}

// Mirrors PrintCheck's content. Folders are all listed here, with no kListedFolders cut, and
// pictures is null when the result holds no tally.
Json CheckJson(const CheckResult& result, std::u16string_view csv, std::u16string_view newFolder) {
  const Census& census = result.census;
  Json object;
  object["csv"] = Utf8(csv);
  object["level"] = census.level;
  object["has_text"] = census.hasText;
  object["encoding"] = EncodingName(CsvEncoding::Utf16Le);
  object["references"] = FormsJson(census.references, census.byForm);
  object["spellings"] = SpellingsJson(census.spellings, true);
  Json folders = Json::array();
  for (const CensusFolder& folder : census.folders) {
    Json entry;
    entry["folder"] = Utf8(folder.folder);
    entry.update(FormsJson(folder.references, folder.byForm, "references"));
    entry["detected"] = folder.detected;
    entry["local"] = folder.local;
    entry["in_new_folder"] = folder.inNewFolder;
    folders.push_back(std::move(entry));
  }
  object["folders"] = std::move(folders);
  object["folders_not_listed"] = census.foldersNotListed;
  object["not_rewritable"] = {{"count", census.notRewritable},
                              {"examples", Utf8List(census.notRewritableExamples)}};
  object["detected_folder"] = Utf8(census.detected);
  object["new_folder"] = Utf8(newFolder);
  object["pictures"] = result.pictures ? PicturesJson(*result.pictures) : Json();
  return object;
}

// Null when the search found no suggestion, so the key can always be written.
Json SuggestionJson(const PictureSearch& search) {
  if (!search.suggestion) return Json();
  const PictureSuggestion& suggestion = *search.suggestion;
  return Json{{"new_folder", Utf8(suggestion.newFolder)},
              {"level", suggestion.level},
              {"checked", suggestion.checked},
              {"found", suggestion.found}};
}

Json SearchJson(const PictureSearch& search) {
  return Json{{"stop", StopName(search.stop)},
              {"entries", search.entries},
              {"unreadable_folders", search.unreadableFolders}};
}

// Prints the suggestion if there is one. The search's stop reason and unreadable-folder count are
// printed even when there is none.
void PrintSuggestion(std::ostream& out, const PictureSearch& search, int32_t level, bool hint,
                     Language language) {
  if (search.suggestion) {
    const PictureSuggestion& suggestion = *search.suggestion;
    out << Say(
        language, Text::Suggestion,
        {Utf8(suggestion.newFolder), Grouped(suggestion.found), Grouped(suggestion.checked)});
    // Mentions the level only when one of the two levels is zero and the other positive. For
    // example, a suggested 2 against a current 0 prints it, but 2 against 1 does not.
    if ((suggestion.level > 0) != (level > 0)) {
      out << Say(language, Text::SuggestionLevel, {std::to_string(suggestion.level)});
    }
    if (hint) out << Say(language, Text::SuggestionHint);
    out << '\n';
  }
  switch (search.stop) {
    case SearchStop::Complete:
      break;
    case SearchStop::EntryLimit:
      out << Say(language, Text::SearchStoppedEntries, {Grouped(search.entries)}) << '\n';
      break;
    case SearchStop::TimeLimit:
      out << Say(language, Text::SearchStoppedTime,
                 {std::to_string(PictureSearchLimits{}.time.count() / 1000)})
          << '\n';
      break;
  }
  if (search.unreadableFolders > 0) {
    out << SayCounted(language, search.unreadableFolders, Text::SearchUnreadableOne,
                      Text::SearchUnreadableMore)
        << '\n';
  }
}

void PrintCheck(std::ostream& out, const CheckResult& result, std::u16string_view csv,
                std::u16string_view newFolder, Language language) {
  const Census& census = result.census;
  // The census level goes through std::to_string, not Grouped, so it is never given commas.
  out << Say(language, Text::CheckCsvLine, {Utf8(csv), std::to_string(census.level)}) << '\n';
  out << Say(language, Text::References, {Grouped(census.references)});
  // With no references, the forms and spellings breakdown is left off and the line ends after the
  // total.
  if (census.references > 0) {
    out << Say(
        language, Text::Spellings,
        {FormsText(census.byForm, language), SpellingsText(census.spellings, true, language)});
  }
  out << '\n';
  PrintFolders(out, census, language);
  if (census.detected.empty()) out << Say(language, Text::DetectedNone) << '\n';
  if (census.notRewritable > 0) {
    out << Say(language, Text::NotRewritableLine, {Grouped(census.notRewritable)})
        << Say(language, Text::Colon) << '\n';
    for (const auto& value : census.notRewritableExamples) out << "  " << Utf8(value) << '\n';
  }
  out << Say(language, Text::NewFolderLine, {Utf8(newFolder)}) << '\n';
  if (result.pictures) PrintPictures(out, *result.pictures, language);
}

// Builds the machine form of a run. Texts go in as UTF-8, absent parts become null, and the
// rewritten total is the sum of the per-form counts.
Json RunJson(const RunReport& report, const FormValues& values,
             const std::vector<std::u16string>& messages, const Json& encoding) {
  Json object;
  object["outcome"] = OutcomeName(report.outcome);
  object["encoding"] = encoding;
  object["csv"] = Utf8(values.Btn1());
  object["old_folder"] = Utf8(values.Btn2());
  object["new_folder"] = Utf8(values.Btn3());
  std::u16string message;
  // Messages are joined with line ends, so {"a", "b"} becomes "a\nb". No messages at all gives
  // null rather than "".
  for (const auto& text : messages) message += (message.empty() ? u"" : u"\n") + text;
  object["message"] = messages.empty() ? Json() : Json(Utf8(message));
  int64_t rewritten = 0;
  for (const int64_t count : report.occurrences) rewritten += count;
  object["rewritten"] = FormsJson(rewritten, report.occurrences);
  // Null means the count was not taken, which keeps it apart from a real 0.
  object["outside_references"] =
      report.occurrencesOutsideReferences ? Json(*report.occurrencesOutsideReferences) : Json();
  object["backup"] =
      report.backup.empty() ? Json() : Json(Utf8(platform::AbsolutePath(report.backup)));
  // The command that undoes a written run: it puts the backup back.
  object["undo"] = report.outcome == RunOutcome::Written && !report.backup.empty()
                       ? Json("picrelink-cli restore \"" + Utf8(report.csv) + "\"")
                       : Json();
  // "total" is set first, then the spelling counts are merged in without the standard spelling.
  Json respelled;
  respelled["total"] = report.respelledTotal;
  respelled.update(SpellingsJson(report.respelled, false));
  object["respelled"] = std::move(respelled);
  object["leftovers"] = {{"count", report.leftovers},
                         {"examples", Utf8List(report.leftoverExamples)}};
  object["other_folders"] = {{"references", report.otherFolderReferences},
                             {"folders", Utf8List(report.otherFolders)}};
  // The left_alone keys speak of "form" where the tally's fields say "kind".
  object["left_alone"] = {{"in_missing_folders", report.leftAlone.inMissingFolders},
                          {"missing_folders", Utf8List(report.leftAlone.missingFolders)},
                          {"in_other_form", report.leftAlone.inOtherKind},
                          {"other_form_folders", Utf8List(report.leftAlone.otherKindFolders)}};
  object["not_rewritable"] = {{"count", report.notRewritable},
                              {"examples", Utf8List(report.notRewritableExamples)}};
  object["new_folder_missing"] = report.newFolderMissing;
  object["pictures"] = report.pictures ? PicturesJson(*report.pictures) : Json();
  return object;
}

// The dry-run flag picks the would-do wording for each line that has one. Sections appear only
// when their counts are non-zero, in a fixed order that ends with the picture tally.
void PrintRunDetails(std::ostream& out, const RunReport& report, Language language) {
  const bool dry = report.outcome == RunOutcome::DryRun;
  if (!report.backup.empty()) {
    out << Say(language, dry ? Text::BackupDryRun : Text::Backup,
               {Utf8(platform::AbsolutePath(report.backup))})
        << '\n';
  }
  // The undo line needs both a written run and a backup, so a dry run shows its backup line but no
  // undo.
  if (report.outcome == RunOutcome::Written && !report.backup.empty()) {
    out << Say(language, Text::UndoLine,
               {Utf8(report.csv), Utf8(platform::AbsolutePath(report.backup))})
        << '\n';
  }
  // value_or(0) makes an uncounted total print nothing, just as a zero does.
  if (report.occurrencesOutsideReferences.value_or(0) > 0) {
    out << Say(language, dry ? Text::OutsideDryRun : Text::Outside,
               {Grouped(*report.occurrencesOutsideReferences)})
        << '\n';
  }
  if (report.respelledTotal > 0) {
    out << SayCounted(language, report.respelledTotal,
                      dry ? Text::RespelledDryRunOne : Text::RespelledOne,
                      dry ? Text::RespelledDryRunMore : Text::RespelledMore,
                      {SpellingsText(report.respelled, false, language)})
        << '\n';
  }
  if (report.leftovers > 0) {
    out << SayCounted(language, report.leftovers, dry ? Text::LeftOverDryRunOne : Text::LeftOverOne,
                      dry ? Text::LeftOverDryRunMore : Text::LeftOverMore);
    // FirstBelow says how many examples follow when they are fewer than the leftovers counted.
    if (static_cast<int64_t>(report.leftoverExamples.size()) < report.leftovers) {
      out << Say(language, Text::FirstBelow, {std::to_string(report.leftoverExamples.size())});
    }
    out << Say(language, Text::Colon) << '\n';
    for (const auto& text : report.leftoverExamples) out << "  " << Utf8(text) << '\n';
  }
  if (report.otherFolderReferences > 0) {
    out << SayCounted(language, report.otherFolderReferences, Text::LeftAloneOne,
                      Text::LeftAloneMore)
        << '\n';
    for (const auto& folder : report.otherFolders) out << "  " << Utf8(folder) << '\n';
  }
  // Joins folder names with the language's list comma. An empty list gives "", but its line is
  // printed only when its count is above zero.
  const auto listed = [&](const std::vector<std::u16string>& folders) {
    std::string text;
    for (const auto& folder : folders) {
      if (!text.empty()) text += Say(language, Text::ListComma);
      text += Utf8(folder);
    }
    return text;
  };
  const LeftAloneTally& alone = report.leftAlone;
  if (alone.inMissingFolders > 0) {
    out << Say(language, Text::LeftAloneMissing,
               {Grouped(alone.inMissingFolders), listed(alone.missingFolders)})
        << '\n';
  }
  if (alone.inOtherKind > 0) {
    out << Say(language, Text::LeftAloneOtherKind,
               {Grouped(alone.inOtherKind), listed(alone.otherKindFolders)})
        << '\n';
  }
  if (report.notRewritable > 0) {
    out << Say(language, Text::NotRewritableLine, {Grouped(report.notRewritable)})
        << Say(language, Text::Colon) << '\n';
    for (const auto& value : report.notRewritableExamples) out << "  " << Utf8(value) << '\n';
  }
  if (report.newFolderMissing) {
    out << Say(language, Text::NewFolderMissingLine) << '\n';
  }
  // The picture tally comes last, so its missing examples end the output.
  if (report.pictures) PrintPictures(out, *report.pictures, language);
}

}  // namespace picrelink::cli
