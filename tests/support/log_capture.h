#pragma once

// Runs the program's real log into a temporary logs folder while it lives, so a test can read
// back what was logged.

#include <chrono>
#include <string>

#include "core/logging/logging.h"
#include "support/temp_dir.h"

namespace halvotest {

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Everything logged so far (writes out the queue first; later events are not captured).
  std::string text();
  // How many lines hold the needle.
  int count(const std::string& needle);
  // Waits until `n` written lines hold the needle, capture going on meanwhile (text() and count()
  // end it, so a line logged after their first call is never seen); false after `timeout`.
  bool wait_for(const std::string& needle, int n = 1,
                std::chrono::milliseconds timeout = std::chrono::seconds(30));

 private:
  // The log files as written so far, one after the other.
  std::string written_text() const;

  TempDir dir_;
  ScopedEnv env_;
  halvolauncher::core::logging::Guard guard_;
  bool stopped_ = false;
  std::string text_;
};

}  // namespace halvotest
