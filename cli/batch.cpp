/*
 * Runs one package per distinct real folder among the operands, reporting each as it ends and then
 * a total. FirstOfEachPackage maps every operand to the first operand naming the same folder.
 * RunBatch runs only those first operands, writes a same-as entry for the others, and after an
 * interruption lists the remaining packages as not run. RewrittenBy turns a package's report into
 * its reference count and line text. BatchWriter writes either text lines or one streamed JSON
 * object, so it must be built before any Package call, and Total must come last.
 */
#include "cli/batch.h"

#include <map>
#include <ostream>
#include <utility>

#include "cli/cli.h"
#include "cli/cli_texts.h"
#include "core/platform.h"
#include "core/utf.h"

namespace picrelink::cli {
namespace {

// An operand in a line or an entry.
std::string Shown(const std::string& operand) { return ToUtf8(FromNativeBytes(operand)); }

// For each operand, the first operand that names the same real folder (its
// own index when none before it does). An operand that names nothing is a
// package of its own: it fails on its own, as given.
std::vector<size_t> FirstOfEachPackage(const std::vector<std::string>& operands) {
  // Keyed by the (volume, file) identity, so a folder given twice, or once through a link, maps to
  // one key.
  std::map<std::pair<uint64_t, uint64_t>, size_t> seen;
  std::vector<size_t> first(operands.size());
  for (size_t i = 0; i < operands.size(); ++i) {
    first[i] = i;
    const std::u16string path = FromNativeBytes(operands[i]);
    // An empty operand, or one whose identity cannot be read, keeps its own index and so runs and
    // fails on its own.
    if (path.empty()) continue;
    if (const std::optional<platform::FileIdentity> id = platform::IdentityOf(path)) {
      // try_emplace keeps the index already stored. For example, operands A, B, A2 where A2 is A's
      // folder give first = {0, 1, 0}.
      first[i] = seen.try_emplace({id->volume, id->file}, i).first->second;
    }
  }
  return first;
}

// Any status not listed, kFailed included, is named "error".
const char* StatusName(int status) {
  switch (status) {
    case kDone:
      return "done";
    case kNothingDone:
      return "nothing_to_do";
    case kNeedsALook:
      return "needs_a_look";
    case kInterrupted:
      return "interrupted";
    default:
      return "error";
  }
}

// The references a package's run rewrote (or, dry, would rewrite), other
// spellings included, and how the line says it; nothing without a run.
struct Rewritten {
  int64_t references = 0;
  std::string said;
};

Rewritten RewrittenBy(const PackageResult& package, const BatchOptions& options) {
  Rewritten rewritten;
  // Only a run that wrote or dry-ran counts; any other outcome returns zero references and empty
  // text.
  if (!package.report || (package.report->outcome != RunOutcome::Written &&
                          package.report->outcome != RunOutcome::DryRun)) {
    return rewritten;
  }
  const Language language = options.language;
  const RunReport& report = *package.report;
  for (const int64_t count : report.occurrences) rewritten.references += count;
  rewritten.said = Say(language, options.dryRun ? Text::BatchRewrittenDryRun : Text::BatchRewritten,
                       {Grouped(rewritten.references), FormsText(report.occurrences, language)});
  if (report.respelledTotal > 0) {
    rewritten.said += Say(language, Text::BatchRespelled, {Grouped(report.respelledTotal)});
  }
  // Respelled references join the total only after the line is built. Occurrences {3, 2} with 1
  // respelled say 5 rewritten plus 1 respelled, and count 6.
  rewritten.references += report.respelledTotal;
  return rewritten;
}

// The lines, or the one JSON object with an entry per package, written as
// the packages end. The object is streamed: its head first, each entry as
// its package ends, the total last, in the layout WriteJson gives the whole.
class BatchWriter {
 public:
  BatchWriter(const BatchOptions& options, std::ostream& out) : options_(options), out_(out) {
    // Flushed at once so that a report file holds the opening even if the program is stopped.
    if (options_.json) out_ << "{\n  \"packages\": [" << std::flush;
  }

  void Package(const std::string& folder, const PackageResult& package, const Rewritten& rewritten,
               const std::string& sameAs = {}) {
    const Language language = options_.language;
    if (options_.json) {
      Entry({{"folder", folder},
             {"status", StatusName(package.status)},
             {"exit_status", package.status},
             {"why", package.why.empty() ? Json() : Json(package.why)},
             {"same_as", sameAs.empty() ? Json() : Json(sameAs)},
             {"run", package.json}});
      return;
    }
    // Statuses the switch does not list, kFailed among them, keep the error label with the
    // package's why text.
    Text label = Text::BatchError;
    std::string says = package.why;
    switch (package.status) {
      case kDone:
        label = Text::BatchDone;
        says = rewritten.said;
        break;
      case kNeedsALook:
        label = Text::BatchNeedsALook;
        says = rewritten.said + Say(language, Text::ReasonsJoint) + package.why;
        break;
      case kNothingDone:
        label = Text::BatchNothingToDo;
        break;
      case kInterrupted:
        label = Text::BatchInterrupted;
        break;
    }
    out_ << Say(language, label, {folder, says}) << '\n' << std::flush;
  }

  void Total(const Json& total, const std::vector<std::string>& lines) {
    if (options_.json) {
      // With no entries the array closes right after its "[", giving "[]".
      out_ << (entries_ > 0 ? "\n  ]" : "]") << ",\n  \"total\": " << IndentedJson(total, 2)
           << "\n}\n"
           << std::flush;
      return;
    }
    for (const std::string& line : lines) out_ << line << '\n';
    out_ << std::flush;
  }

 private:
  void Entry(const Json& entry) {
    // entries_ decides whether a comma goes before the next entry.
    out_ << (entries_++ > 0 ? ",\n    " : "\n    ") << IndentedJson(entry, 4) << std::flush;
  }

  const BatchOptions& options_;
  std::ostream& out_;
  size_t entries_ = 0;
};

bool Interrupted(const BatchOptions& options) {
  return options.interrupted != nullptr && options.interrupted->load();
}

}  // namespace

int RunBatch(const std::vector<std::string>& operands, const BatchOptions& options,
             const std::function<PackageResult(const std::string& operand)>& runPackage,
             std::ostream& out) {
  const Language language = options.language;
  const std::vector<size_t> first = FirstOfEachPackage(operands);
  int64_t packages = 0;
  // Each distinct folder counts once, however many operands name it.
  for (size_t i = 0; i < operands.size(); ++i) packages += first[i] == i ? 1 : 0;

  BatchWriter writer(options, out);
  int worst = kDone;
  std::map<int, int64_t> byStatus;
  int64_t rewritten = 0;
  bool interrupted = false;
  Json notRun = Json::array();
  for (size_t i = 0; i < operands.size(); ++i) {
    const std::string folder = Shown(operands[i]);
    if (first[i] != i) {
      // Already run (or being stopped): said once more, counted once.
      if (interrupted) continue;
      PackageResult same;
      same.status = kNothingDone;
      same.why = Say(language, Text::BatchSamePackage, {Shown(operands[first[i]])});
      writer.Package(folder, same, {}, Shown(operands[first[i]]));
      continue;
    }
    // Once interrupted, every remaining first operand is listed as not run without calling
    // runPackage.
    if (interrupted || Interrupted(options)) {
      interrupted = true;
      notRun.push_back(folder);
      continue;
    }
    const PackageResult package = runPackage(operands[i]);
    const Rewritten counted = RewrittenBy(package, options);
    writer.Package(folder, package, counted);
    // The interrupted package's line is already written, but it is left out of worst, byStatus and
    // rewritten and is listed as not run instead.
    if (package.status == kInterrupted) {
      interrupted = true;
      notRun.push_back(folder);
      continue;
    }
    worst = WorstStatus(worst, package.status);
    ++byStatus[package.status];
    rewritten += counted.references;
  }

  // Interruption outranks every package status for the batch's exit status.
  const int status = interrupted ? kInterrupted : worst;
  std::vector<std::string> lines;
  if (interrupted) {
    lines.push_back(Say(language, Text::BatchNotRun,
                        {Grouped(static_cast<int64_t>(notRun.size())), Grouped(packages)}));
  }
  const int64_t given = static_cast<int64_t>(operands.size());
  const size_t notRunCount = notRun.size();
  std::string folders =
      SayCounted(language, packages, Text::BatchOfFoldersOne, Text::BatchOfFoldersMore);
  // The number given is added only when some operands repeated a folder, e.g. 3 given for 2
  // packages.
  if (given > packages) folders += Say(language, Text::BatchGivenAs, {Grouped(given)});
  lines.push_back(Say(
      language, options.dryRun ? Text::BatchTotalDryRun : Text::BatchTotal,
      {Grouped(byStatus[kDone]), Grouped(byStatus[kNeedsALook]), Grouped(byStatus[kNothingDone]),
       Grouped(byStatus[kFailed]), folders, Grouped(rewritten)}));
  // repeated is given minus packages: the operands that named a folder already counted.
  writer.Total({{"packages", packages},
                {"done", byStatus[kDone]},
                {"needs_a_look", byStatus[kNeedsALook]},
                {"nothing_to_do", byStatus[kNothingDone]},
                {"error", byStatus[kFailed]},
                {"not_run", notRunCount},
                {"not_run_folders", std::move(notRun)},
                {"repeated", given - packages},
                {"rewritten", rewritten},
                {"interrupted", interrupted},
                {"exit_status", status}},
               lines);
  return status;
}

}  // namespace picrelink::cli
