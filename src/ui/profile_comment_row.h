#pragma once

// The row of the overlay profile window's comment list. UI thread only.

#include <string>
#include <tuple>
#include <type_traits>

#include "ui/row_model.h"

namespace halvolauncher::ui {

struct ProfileCommentRow {
  std::string author_avatar_letter;
  std::string author_display_name;  // the row shows author_username when empty
  std::string author_id;
  std::string author_username;
  std::string content;
  std::string created_at;  // the comment's age as text ("agora", "há N min", ...)
  std::string id;
  bool can_delete = false;
};

// `comment_id` repeats the id under a name a delegate can take as a property.
constexpr auto row_fields(std::type_identity<ProfileCommentRow>) {
  using C = ProfileCommentRow;
  return std::tuple{row_field("author_avatar_letter", &C::author_avatar_letter),
                    row_field("author_display_name", &C::author_display_name),
                    row_field("author_id", &C::author_id),
                    row_field("author_username", &C::author_username),
                    row_field("content", &C::content),
                    row_field("created_at", &C::created_at),
                    row_field("id", &C::id),
                    row_field("can_delete", &C::can_delete),
                    row_field("comment_id", &C::id)};
}

}  // namespace halvolauncher::ui
