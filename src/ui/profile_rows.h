#pragma once

// The rows of the profile page's comment list and recent-games list. UI thread only.

#include <string>
#include <tuple>
#include <type_traits>

#include "ui/row_model.h"

namespace halvolauncher::ui {

struct ProfileCommentItem {
  std::string author_avatar_letter = "U";
  std::string author_display_name;  // the row shows author_username when empty
  std::string author_id;
  std::string author_username;
  std::string content;
  std::string created_label;  // "agora", "há N min", "há N h", "há N d" or dd/mm/yyyy
  std::string id;
  bool can_delete = false;
};

// `comment_id` repeats the id under a name a delegate can take as a property.
constexpr auto row_fields(std::type_identity<ProfileCommentItem>) {
  using C = ProfileCommentItem;
  return std::tuple{row_field("author_avatar_letter", &C::author_avatar_letter),
                    row_field("author_display_name", &C::author_display_name),
                    row_field("author_id", &C::author_id),
                    row_field("author_username", &C::author_username),
                    row_field("content", &C::content),
                    row_field("created_label", &C::created_label),
                    row_field("id", &C::id),
                    row_field("can_delete", &C::can_delete),
                    row_field("comment_id", &C::id)};
}

struct RecentGameItem {
  std::string game_id;
  std::string last_played;  // relative to the fill's "now"; empty when the time does not parse
  std::string playtime;
  std::string title;
};

constexpr auto row_fields(std::type_identity<RecentGameItem>) {
  using R = RecentGameItem;
  return std::tuple{row_field("game_id", &R::game_id), row_field("last_played", &R::last_played),
                    row_field("playtime", &R::playtime), row_field("title", &R::title)};
}

}  // namespace halvolauncher::ui
