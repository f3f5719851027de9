#pragma once

// The program's entry function: logging, the process mode, and in launcher mode the runtime,
// the configuration, the windows, the shared state, the start-up tasks, the tray icon, the
// handler modules and the service threads; then the UI event loop until an explicit quit, and
// the orderly shut-down (runtime stopped within 2 s, log flushed last).

#include <chrono>
#include <span>
#include <string>

namespace halvolauncher::main {

inline constexpr std::chrono::milliseconds kRuntimeShutdownLimit{2000};

// Returns the process exit status. Main thread only.
int run(int argc, char** argv);

// Any argument "--minimized" or "--silent".
bool started_hidden(std::span<const std::string> args);

}  // namespace halvolauncher::main
