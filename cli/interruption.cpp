#include "cli/interruption.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <signal.h>
#endif

namespace picrelink::cli {
namespace {

// Set from a signal handler (or the console's handler thread): only a
// lock-free atomic may be.
std::atomic<bool> gInterrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

#ifdef _WIN32

BOOL WINAPI OnConsoleEvent(DWORD event) {
  // The second: the system's own handling, which ends the program.
  if (gInterrupted.exchange(true)) return FALSE;
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
  // Closing the console, logging off or shutting down ends the program as
  // soon as this returns: it waits here while the program stops its run and
  // writes its report, and the program's end ends the wait (or the system
  // does, after its own few seconds).
  Sleep(INFINITE);
  return TRUE;
}

#else

void OnSignal(int) {
  gInterrupted.store(true);
  // The next one ends the program, as if it were never caught.
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
}

void Catch(int number) {
  struct sigaction action {};
  if (sigaction(number, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) return;
  action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // Calls that a signal interrupts go on: the file calls are no place to
  // stop; the flag is looked at between them.
  action.sa_flags = SA_RESTART;
  sigaction(number, &action, nullptr);
}

#endif

}  // namespace

const std::atomic<bool>& CatchInterruptions() {
#ifdef _WIN32
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
#else
  Catch(SIGINT);
  Catch(SIGTERM);
#endif
  return gInterrupted;
}

}  // namespace picrelink::cli
