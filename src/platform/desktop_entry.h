#pragma once

// Desktop Entry files (freedesktop.org Desktop Entry format, version 1.5) written by the launcher:
// menu and desktop shortcuts and the autostart entry. Exec lines are built from a program and
// its arguments, never from shell text: each argument is double-quoted with the double quote,
// backtick, dollar and backslash escaped, "%" doubled, and the whole value then escaped as a string
// value. Paths and arguments holding control characters or invalid UTF-8 are refused.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace halvolauncher::platform::desktop_entry {

// One argument in Exec quoting (before the string-value escape): "\"a b\"".
base::Result<std::string> quote_argument(std::string_view arg);

// The Exec value as it is written in the file: the program and each argument quoted, separated
// by spaces, string-value escaped.
base::Result<std::string> exec_value(const std::filesystem::path& program,
                                     std::span<const std::string> args);

struct Entry {
  std::string name;
  std::string comment;
  std::filesystem::path program;
  std::vector<std::string> args;
  std::string categories;  // "" = no Categories key
  bool autostart = false;  // adds X-GNOME-Autostart-enabled=true
};

// The whole file text of an Application entry.
base::Result<std::string> render(const Entry& entry);

// Renders and writes the entry atomically with `mode`; the folder must exist.
base::Status write(const std::filesystem::path& file, const Entry& entry, unsigned mode);

}  // namespace halvolauncher::platform::desktop_entry
