#pragma once

// Last words on fatal signals (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL).
//
// The handler runs in signal context, so it only does async-signal-safe work: it appends one
// line to today's (UTC) log file and to standard error with plain write(2) calls, followed by
// "Backtrace:" and the stack's frames one a line (backtrace_symbols_fd), then restores
// the default action and raises the signal again, so the process still dies of it (core dump,
// exit status). Everything variable except the timestamp and the thread id is rendered in
// advance, at install() time.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace halvolauncher::platform::crash_signals {

// Renders the rest of the line for one signal (its name, e.g. "SIGSEGV", is the argument):
// the handler writes "<YYYY-MM-DDTHH:MM:SS.ffffffZ> <level_text> <thread id> " and then this.
using RenderBody = std::function<std::string(std::string_view signal_name)>;

// Installs (or re-installs) the handlers. Lines go to <log_dir>/<file_prefix>.<YYYY-MM-DD>.
// Call from one thread at a time; not while a fatal signal is being handled.
void install(const std::filesystem::path& log_dir, std::string_view file_prefix,
             std::string_view level_text, const RenderBody& render_body);

// Restores the default action of the fatal signals.
void uninstall();

// Records that the fatal error has already been reported (for example by the terminate hook
// before it aborts): the handlers then write nothing. Async-signal-safe.
void mark_reported();

// The calling thread's stack, one frame a line in the handler's form (not for signal context).
std::string backtrace_text();

}  // namespace halvolauncher::platform::crash_signals
