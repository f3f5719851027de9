#pragma once

// The test side of the window driver that tests/support/window_driver loads into the real launcher
// binary: the environment that loads it, and its requests (see the plugin for the operations).
// An item is named by its object name or by a path "outer/inner" (the inner one inside the outer).
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace halvotest {

class WindowDriver {
 public:
  // The driver answers through files in `dir` (created if missing).
  explicit WindowDriver(std::filesystem::path dir);

  // The environment entries that make the launcher load the driver.
  std::vector<std::string> env() const;

  // Whether a shown item of that name exists; nullopt when the driver did not answer.
  std::optional<bool> visible(const std::string& item);
  // Waits until the item is shown (or hidden), asking again until `limit`.
  bool wait_shown(const std::string& item,
                  std::chrono::milliseconds limit = std::chrono::seconds(30));
  bool wait_hidden(const std::string& item,
                   std::chrono::milliseconds limit = std::chrono::seconds(30));
  // A left click at the item's centre; false when it is not shown or the driver did not answer.
  bool click(const std::string& item);
  // The same with the right button (a context menu).
  bool right_click(const std::string& item);
  // Scrolls the views holding the item until it is in view (a click then reaches it).
  bool scroll_to(const std::string& item);
  // Clicks the item, selects all and types the text.
  bool type(const std::string& item, const std::string& text);
  // The item's text; nullopt when it is not shown.
  std::optional<std::string> text(const std::string& item);
  // Saves the shown window of that title, as the launcher's scene graph draws it, as a PNG file.
  bool grab(const std::string& title, const std::filesystem::path& png);
  // The titles of the shown windows.
  std::vector<std::string> windows();
  // The addresses the launcher asked the desktop to open (the driver takes them: no browser
  // starts), oldest first.
  std::vector<std::string> opened_urls();
  // The active window's title and the named items from the keyboard's item up, for messages.
  std::string focus();

  const std::string& last_error() const { return error_; }

 private:
  struct Reply {
    bool ok = false;
    std::string value;
    bool flag = false;
  };
  std::optional<Reply> call(const std::string& op, const std::string& item,
                            const std::string& text = {});
  // The reply's value of an operation without an item, split into its non-empty lines.
  std::vector<std::string> lines(const std::string& op);

  std::filesystem::path dir_;
  int next_ = 1;
  std::string error_;
};

}  // namespace halvotest
