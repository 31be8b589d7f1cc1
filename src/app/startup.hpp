#pragma once
// The program's start-up: assembles the application, builds its context on a thread of its own
// and runs the event loop on the main thread. Never returns.

namespace orlune {

// Ends the process: with the event loop's exit code once the main window has closed, or with
// status 101 and a message on standard error after any start-up failure.
[[noreturn]] void run_application();

}  // namespace orlune
