#pragma once

// Quitting the Qt event loop on SIGTERM and SIGINT, so scripts and tests can stop the launcher
// and still get an orderly shut-down (log flushed, exit status 0).
//
// The signal handler only writes one byte to a socket pair; a QSocketNotifier on the other end
// calls QCoreApplication::quit() on the UI thread. A signal that arrives between the two steps
// waits in the socket pair and quits the loop as soon as it runs.

#include <chrono>
#include <functional>

namespace halvolauncher::platform::qt {

// Called early in main: from now on SIGTERM and SIGINT only record a quit request. Returns
// false when that cannot be set up (the signals then keep their default action).
bool catch_termination_signals();

// Called next, on the UI thread once the application object exists: a recorded or later request
// quits the event loop, after `on_signal` (if any) was told the signal number on the UI thread.
void quit_on_termination_signals(std::function<void(int signal)> on_signal = {});

// Before the application object exists: waits up to `timeout` for a recorded request, leaving
// it recorded for quit_on_termination_signals. False when none came (or none can be caught).
bool wait_for_termination_request(std::chrono::milliseconds timeout);

}  // namespace halvolauncher::platform::qt
