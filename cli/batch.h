#pragma once
// auto over several package folders. Each package's line (or JSON entry) is
// written and flushed as soon as that package ends, so that a report in a
// file shows what was done even if the program is stopped; the total comes
// last. Operands that name one real folder (given twice, or once through a
// link) are one package: the first of them is run, the others are said to
// be the same, and the totals count each package once. When interrupted
// (Ctrl-C), the package in progress ends whole or not at all (its run stops
// before anything is in place of its CSV), its line and the total so far are
// written, and the batch ends with kInterrupted.
#include <atomic>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "cli/report.h"
#include "relocation/language.h"
#include "relocation/run/adjustment_run.h"

namespace picrelink::cli {

// What running one package gave.
struct PackageResult {
  int status = 0;   // its exit status; kInterrupted when stopped before anything was written
  std::string why;  // one line for people: the error, why nothing was done or what needs a look
  std::optional<RunReport> report;  // when the run went as far as reading the CSV
  Json json;                        // the object auto --json prints for it; null after an error
};

struct BatchOptions {
  bool dryRun = false;
  bool json = false;
  Language language = Language::English;
  // Set when the batch is to stop; the package in progress sees it too.
  const std::atomic<bool>* interrupted = nullptr;
};

// Runs runPackage for each package of operands (the system's bytes, as
// main passes them) and reports on out; the batch's exit status: the worst
// of the packages' (WorstStatus), or kInterrupted.
int RunBatch(const std::vector<std::string>& operands, const BatchOptions& options,
             const std::function<PackageResult(const std::string& operand)>& runPackage,
             std::ostream& out);

}  // namespace picrelink::cli
