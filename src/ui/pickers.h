#pragma once

// File and folder pickers on the UI thread that never block it: the dialog opens, the caller
// returns, and `done` runs once with the choice (nothing after a cancel). Built on Qt's file
// dialog, which uses the desktop's own dialog where the platform offers one.
// UI thread only.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QFileDialog;

namespace halvolauncher::ui::pickers {

struct Filter {
  std::string name;                     // "Imagens"
  std::vector<std::string> extensions;  // without the dot: "png", "jpg"
};

using Done = std::function<void(std::optional<std::filesystem::path>)>;

// One existing file.
void open_file(const std::string& title, const std::vector<Filter>& filters, Done done);
// One existing folder; the dialog starts in `start` when it is not empty.
void open_folder(const std::string& title, Done done, const std::filesystem::path& start = {});

// The picker on screen, or null (tests choose a file through it, or reject it).
QFileDialog* current_dialog();

}  // namespace halvolauncher::ui::pickers
