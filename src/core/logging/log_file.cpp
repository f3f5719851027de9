/*
 * Turns a time point into a UTC day and keeps one file open for it. Opening ahead and writing a
 * line both go through open_day_locked, which reopens only when the day number differs and needs
 * the sink's mutex held.
 */
#include "core/logging/log_file.h"

#include <fmt/format.h>

namespace halvolauncher::core::logging::log_file {

namespace {

long utc_day(std::chrono::system_clock::time_point when) {
  return std::chrono::floor<std::chrono::days>(when).time_since_epoch().count();
}

}  // namespace

std::string utc_date(std::chrono::system_clock::time_point when) {
  const std::chrono::year_month_day ymd{std::chrono::floor<std::chrono::days>(when)};
  return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(ymd.year()),
                     static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
}

DailyUtcFileSink::DailyUtcFileSink(std::filesystem::path dir, std::string prefix)
    : dir_(std::move(dir)), prefix_(std::move(prefix)) {}

std::filesystem::path DailyUtcFileSink::path_for(std::chrono::system_clock::time_point when) const {
  return dir_ / (prefix_ + "." + utc_date(when));
}

void DailyUtcFileSink::open_for(std::chrono::system_clock::time_point when) {
  std::lock_guard lock(mutex_);
  open_day_locked(utc_day(when), when);
}

void DailyUtcFileSink::open_day_locked(long day, std::chrono::system_clock::time_point when) {
  // Any different day switches, even backwards: a line stamped 23:59:59 arriving after one from
  // 00:00:01 reopens the earlier file.
  if (is_open_ && day == open_day_) return;
  file_.close();
  // Cleared before the open, which can throw, so the next line tries again.
  is_open_ = false;
  file_.open(path_for(when).string(), false);  // append; creates missing parent folders
  open_day_ = day;
  is_open_ = true;
}

// The base sink already holds mutex_ here; calling open_for would lock it twice.
void DailyUtcFileSink::sink_it_(const spdlog::details::log_msg& msg) {
  open_day_locked(utc_day(msg.time), msg.time);
  spdlog::memory_buf_t formatted;
  formatter_->format(msg, formatted);
  file_.write(formatted);
  file_.flush();
}

void DailyUtcFileSink::flush_() {
  if (is_open_) file_.flush();
}

}  // namespace halvolauncher::core::logging::log_file
