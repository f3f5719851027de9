#include "support/log_capture.h"

#include <filesystem>
#include <sstream>

namespace halvotest {

namespace logging = halvolauncher::core::logging;

LogCapture::LogCapture()
    : env_("HALVOLAUNCHER_LOGS_DIR", dir_.path().c_str()), guard_(logging::init()) {}

LogCapture::~LogCapture() { logging::shutdown(); }

std::string LogCapture::text() {
  if (!stopped_) {
    logging::shutdown();
    stopped_ = true;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
      text_ += read_file(entry.path());
  }
  return text_;
}

int LogCapture::count(const std::string& needle) {
  std::istringstream lines(text());
  int n = 0;
  for (std::string line; std::getline(lines, line);) n += line.find(needle) != std::string::npos;
  return n;
}

}  // namespace halvotest
