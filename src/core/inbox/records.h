#pragma once

// The inbox records of the backend: personal notifications (each with a read flag),
// platform announcements, the list page both lists come in and the mark-read answer. The presence
// messages "notification" and "announcement" carry the same two items.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/text.h"

namespace halvolauncher::base::json {
// An RFC 3339 date-time with a UTC offset ("Z" or numeric), held as the same instant in UTC;
// written back in UTC with "Z".
template <>
struct Codec<text::Timestamp> {
  static std::string expected() { return "an RFC 3339 date-time with offset"; }
  static bool read(Value& v, text::Timestamp& out, Context& ctx);
  static bool write(Writer& w, const text::Timestamp& t);
};
}  // namespace halvolauncher::base::json

namespace halvolauncher::core::inbox {

struct NotificationItem {
  std::string id;
  std::string kind;  // "friend_request", "purchase", "profile_comment", ...
  std::string title;
  std::string body;
  std::optional<std::string> actor_username;
  base::text::Timestamp created_at;
  bool read = false;

  bool operator==(const NotificationItem&) const = default;
  static constexpr auto json_record() {
    using S = NotificationItem;
    return base::json::record<S>(
        "NotificationItem", base::json::field("id", &S::id), base::json::field("kind", &S::kind),
        base::json::field("title", &S::title), base::json::field("body", &S::body).defaulted(),
        base::json::field("actor_username", &S::actor_username),
        base::json::field("created_at", &S::created_at),
        base::json::field("read", &S::read).defaulted());
  }
};

struct AnnouncementItem {
  std::string id;
  std::string title;
  std::string body;
  std::string level;  // "warning", "update", ...
  std::optional<std::string> game_id;
  base::text::Timestamp created_at;

  bool operator==(const AnnouncementItem&) const = default;
  static constexpr auto json_record() {
    using S = AnnouncementItem;
    return base::json::record<S>(
        "AnnouncementItem", base::json::field("id", &S::id), base::json::field("title", &S::title),
        base::json::field("body", &S::body).defaulted(),
        base::json::field("level", &S::level).defaulted(),
        base::json::field("game_id", &S::game_id), base::json::field("created_at", &S::created_at));
  }
};

template <class Item>
struct Page {
  std::vector<Item> items;
  std::int64_t unread = 0;  // as the server counts them; not checked against items

  bool operator==(const Page&) const = default;
  static constexpr auto json_record() {
    return base::json::record<Page>("Page", base::json::field("items", &Page::items),
                                    base::json::field("unread", &Page::unread));
  }
};

struct UnreadResponse {
  std::int64_t unread = 0;

  bool operator==(const UnreadResponse&) const = default;
  static constexpr auto json_record() {
    return base::json::record<UnreadResponse>("UnreadResponse",
                                              base::json::field("unread", &UnreadResponse::unread));
  }
};

}  // namespace halvolauncher::core::inbox
