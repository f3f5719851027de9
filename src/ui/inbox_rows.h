#pragma once

// The rows of the main window's two inbox panels: notifications and platform notices. UI thread
// only.

#include <string>
#include <tuple>
#include <type_traits>

#include "ui/row_model.h"

namespace halvolauncher::ui {

struct NotificationEntry {
  std::string actor;  // the actor's user name; empty when none
  std::string body;
  std::string id;
  std::string kind;
  std::string time;  // relative to the panel's refresh ("agora", "há 5 min", ...)
  std::string title;
  bool unread = false;
  bool operator==(const NotificationEntry&) const = default;
};

constexpr auto row_fields(std::type_identity<NotificationEntry>) {
  using N = NotificationEntry;
  return std::tuple{row_field("actor", &N::actor),  row_field("body", &N::body),
                    row_field("id", &N::id),        row_field("kind", &N::kind),
                    row_field("time", &N::time),    row_field("title", &N::title),
                    row_field("unread", &N::unread)};
}

struct PlatformNoticeEntry {
  std::string body;
  std::string game_id;  // empty when the notice names no game
  std::string id;
  std::string level;
  std::string time;  // relative to the panel's refresh
  std::string title;
  bool unread = false;
  bool operator==(const PlatformNoticeEntry&) const = default;
};

constexpr auto row_fields(std::type_identity<PlatformNoticeEntry>) {
  using P = PlatformNoticeEntry;
  return std::tuple{row_field("body", &P::body),    row_field("game_id", &P::game_id),
                    row_field("id", &P::id),        row_field("level", &P::level),
                    row_field("time", &P::time),    row_field("title", &P::title),
                    row_field("unread", &P::unread)};
}

}  // namespace halvolauncher::ui
