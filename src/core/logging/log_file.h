#pragma once

// The log's file output: an spdlog sink that writes each line into the file of the UTC day of
// the line's own timestamp, "<dir>/<prefix>.YYYY-MM-DD", switching files when the day changes.
// Files are opened for appending and never deleted. Lines are flushed to the OS as written, so
// a crash loses nothing already handed to the sink.
// Thread-safe (spdlog's sink mutex); in the program only the log writer thread calls it.

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>

#include <spdlog/details/file_helper.h>
#include <spdlog/sinks/base_sink.h>

namespace halvolauncher::core::logging::log_file {

// "YYYY-MM-DD" of the UTC day of the time point.
std::string utc_date(std::chrono::system_clock::time_point when);

class DailyUtcFileSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  DailyUtcFileSink(std::filesystem::path dir, std::string prefix);

  // Opens the file for the given moment now; throws spdlog::spdlog_ex when it cannot.
  void open_for(std::chrono::system_clock::time_point when);
  std::filesystem::path path_for(std::chrono::system_clock::time_point when) const;

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override;
  void flush_() override;

 private:
  void open_day_locked(long day, std::chrono::system_clock::time_point when);

  std::filesystem::path dir_;
  std::string prefix_;
  spdlog::details::file_helper file_;
  long open_day_ = 0;
  bool is_open_ = false;
};

}  // namespace halvolauncher::core::logging::log_file
