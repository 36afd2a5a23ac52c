#pragma once
// Ctrl-C for picrelink-cli: the first SIGINT or SIGTERM (on Windows Ctrl+C,
// Ctrl+Break, or the console being closed) sets a flag that the commands
// watch, so that a run stops before anything is in place of its CSV and a
// batch reports what it did; the second one ends the program at once, as
// without this (the CSV is still whole: a run replaces it in one step).
// The flag is the program's one piece of global state, and lives here.
#include <atomic>

namespace picrelink::cli {

// Catches the interruptions from now on (a SIGINT that the program was
// started with ignored, as a shell starts background jobs, stays ignored);
// the flag they set.
const std::atomic<bool>& CatchInterruptions();

}  // namespace picrelink::cli
