// The inbox: the user's notifications and the platform's announcements.
//   GET    /api/notifications        bearer -> {items: [NotificationItem] newest first, unread}
//   POST   /api/notifications/read   -> {unread: 0}
//   DELETE /api/notifications        -> 204
//   GET    /api/announcements        -> {items: [AnnouncementItem] newest first, unread}
//   POST   /api/announcements/read   -> 204
// Announcements are seeded from announcements.json and notifications from notifications.json of
// the data folder when they exist (notifications oldest first, as they are stored).

#include <filesystem>

#include "modules.h"
#include "social_state.h"

namespace devserver {

// Loads both seed files under the state lock, then registers routes that work on the same
// social(state) lists. Seeds are appended in file order and the lists are read backwards, so the
// files must run oldest first. A missing file adds nothing. Every route goes through with_session,
// which holds state.mutex while the lambda runs, so reading, counting and marking cannot
// interleave with another request's changes under that lock.
void install_inbox(Context& ctx) {
  State& state = ctx.state;
  {
    std::lock_guard lock(state.mutex);
    auto file = state.data_dir / "announcements.json";
    if (std::filesystem::exists(file)) {
      for (auto& a : read_data_file<std::vector<StoredAnnouncement>>(file))
        social(state).announcements.push_back(std::move(a));
    }
    file = state.data_dir / "notifications.json";
    if (std::filesystem::exists(file)) {
      for (auto& n : read_data_file<std::vector<StoredNotification>>(file))
        social(state).notifications.push_back(std::move(n));
    }
  }

  ctx.router.add("GET", "/api/notifications", [&state](Request& req) {
    return with_session(state, req, [&](User& me) {
      json items = json::array();
      long long unread = 0;
      auto& list = social(state).notifications;
      // One list holds the notifications of all users, so each handler filters by user_id; unread
      // is counted in the same pass and matches the items sent.
      for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (it->user_id != me.id) continue;
        items.push_back(notification_json(*it));
        if (!it->read) ++unread;
      }
      return json_response(200, json{{"items", items}, {"unread", unread}});
    });
  });

  ctx.router.add("POST", "/api/notifications/read", [&state](Request& req) {
    return with_session(state, req, [&](User& me) {
      for (auto& n : social(state).notifications)
        if (n.user_id == me.id) n.read = true;
      return json_response(200, json{{"unread", 0}});
    });
  });

  ctx.router.add("DELETE", "/api/notifications", [&state](Request& req) {
    return with_session(state, req, [&](User& me) {
      // Erases read and unread entries alike, but only the caller's; other users' notifications
      // keep their order.
      std::erase_if(social(state).notifications,
                    [&](const StoredNotification& n) { return n.user_id == me.id; });
      return empty_response(204);
    });
  });

  ctx.router.add("GET", "/api/announcements", [&state](Request& req) {
    return with_session(state, req, [&](User& me) {
      auto& s = social(state);
      json items = json::array();
      for (auto it = s.announcements.rbegin(); it != s.announcements.rend(); ++it)
        items.push_back(announcement_json(*it));
      // Read state is a count per user, not a flag per announcement: with 5 stored and 3 seen,
      // unread is 2. A user without an entry gets 0 from operator[], so everything is unread. The
      // min keeps the unsigned subtraction below from wrapping.
      const std::size_t seen = std::min(s.announcements_seen[me.id], s.announcements.size());
      return json_response(200,
                           json{{"items", items},
                                {"unread", static_cast<long long>(s.announcements.size() - seen)}});
    });
  });

  ctx.router.add("POST", "/api/announcements/read", [&state](Request& req) {
    return with_session(state, req, [&](User& me) {
      auto& s = social(state);
      // Storing the current size marks all present announcements as read; this works only while
      // new ones are appended at the end.
      s.announcements_seen[me.id] = s.announcements.size();
      return empty_response(204);
    });
  });
}

}  // namespace devserver
