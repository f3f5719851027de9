#pragma once

// The inbox records of the backend: personal notifications (each with a read flag),
// platform announcements, the list page both lists come in, the mark-read answer and the error
// body. The presence messages "notification" and "announcement" carry the same two items.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/text.h"

namespace halvolauncher::core::json {
// An RFC 3339 date-time with a UTC offset ("Z" or numeric), held as the same instant in UTC;
// written back in UTC with "Z".
template <>
struct Codec<text::Timestamp> {
  static std::string expected() { return "an RFC 3339 date-time with offset"; }
  static bool read(Value& v, text::Timestamp& out, Context& ctx);
  static bool write(Writer& w, const text::Timestamp& t);
};
}  // namespace halvolauncher::core::json

namespace halvolauncher::core::inbox {

struct NotificationItem {
  std::string id;
  std::string kind;  // "friend_request", "purchase", "profile_comment", ...
  std::string title;
  std::string body;
  std::optional<std::string> actor_username;
  text::Timestamp created_at;
  bool read = false;

  bool operator==(const NotificationItem&) const = default;
  static constexpr auto json_record() {
    using S = NotificationItem;
    return json::record<S>(
        "NotificationItem", json::field("id", &S::id), json::field("kind", &S::kind),
        json::field("title", &S::title), json::field("body", &S::body).defaulted(),
        json::field("actor_username", &S::actor_username),
        json::field("created_at", &S::created_at), json::field("read", &S::read).defaulted());
  }
};

struct AnnouncementItem {
  std::string id;
  std::string title;
  std::string body;
  std::string level;  // "warning", "update", ...
  std::optional<std::string> game_id;
  text::Timestamp created_at;

  bool operator==(const AnnouncementItem&) const = default;
  static constexpr auto json_record() {
    using S = AnnouncementItem;
    return json::record<S>(
        "AnnouncementItem", json::field("id", &S::id), json::field("title", &S::title),
        json::field("body", &S::body).defaulted(), json::field("level", &S::level).defaulted(),
        json::field("game_id", &S::game_id), json::field("created_at", &S::created_at));
  }
};

template <class Item>
struct Page {
  std::vector<Item> items;
  std::int64_t unread = 0;  // as the server counts them; not checked against items

  bool operator==(const Page&) const = default;
  static constexpr auto json_record() {
    return json::record<Page>("Page", json::field("items", &Page::items),
                              json::field("unread", &Page::unread));
  }
};

struct UnreadResponse {
  std::int64_t unread = 0;

  bool operator==(const UnreadResponse&) const = default;
  static constexpr auto json_record() {
    return json::record<UnreadResponse>("UnreadResponse",
                                        json::field("unread", &UnreadResponse::unread));
  }
};

struct ApiError {
  std::optional<std::string> error;

  static constexpr auto json_record() {
    return json::record<ApiError>("ApiError", json::field("error", &ApiError::error));
  }
};

}  // namespace halvolauncher::core::inbox
