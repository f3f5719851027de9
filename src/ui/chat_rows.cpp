#include "ui/chat_rows.h"

#include <chrono>
#include <cstdint>
#include <cstdio>

#include "base/text.h"

namespace halvolauncher::ui {
namespace {

std::string hh_mm(std::int64_t unix_seconds) {
  auto civil = base::text::local_civil_from_unix(unix_seconds);
  if (!civil) return {};
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d:%02d", civil->hour, civil->minute);
  return buf;
}

}  // namespace

std::string message_time(std::string_view created_at) {
  auto t = base::text::parse_rfc3339(created_at);
  if (!t) return {};
  return hh_mm(t->unix_seconds);
}

std::string local_time_now() {
  return hh_mm(std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count());
}

std::string pushed_message_time(std::string_view created_at) {
  auto t = message_time(created_at);
  return t.empty() ? local_time_now() : t;
}

std::vector<ChatMessageItem> history_rows(
    const std::vector<core::social::chat::ChatMessageDto>& dtos) {
  std::vector<ChatMessageItem> rows;
  rows.reserve(dtos.size());
  // The messages as the history's reader cut them.
  for (const auto& m : dtos)
    rows.push_back({m.content, m.id, m.sender_id, m.sender_avatar_letter, m.sender_display_name,
                    message_time(m.created_at), m.is_me});
  return rows;
}

}  // namespace halvolauncher::ui
