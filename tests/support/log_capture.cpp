#include "support/log_capture.h"

#include <filesystem>
#include <sstream>
#include <thread>

namespace halvotest {

namespace logging = halvolauncher::core::logging;

LogCapture::LogCapture()
    : env_("HALVOLAUNCHER_LOGS_DIR", dir_.path().c_str()), guard_(logging::init()) {}

LogCapture::~LogCapture() { logging::shutdown(); }

std::string LogCapture::text() {
  if (!stopped_) {
    logging::shutdown();
    stopped_ = true;
    text_ = written_text();
  }
  return text_;
}

namespace {

int lines_holding(const std::string& text, const std::string& needle) {
  std::istringstream lines(text);
  int n = 0;
  for (std::string line; std::getline(lines, line);) n += line.find(needle) != std::string::npos;
  return n;
}

}  // namespace

std::string LogCapture::written_text() const {
  std::string all;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
    all += read_file(entry.path());
  return all;
}

int LogCapture::count(const std::string& needle) { return lines_holding(text(), needle); }

bool LogCapture::wait_for(const std::string& needle, int n, std::chrono::milliseconds timeout) {
  if (stopped_) return lines_holding(text_, needle) >= n;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    logging::flush();
    std::string written = written_text();
    // Only whole lines: the writer may be in the middle of one.
    written.resize(written.rfind('\n') == std::string::npos ? 0 : written.rfind('\n') + 1);
    if (lines_holding(written, needle) >= n) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace halvotest
