/*
 * Holds the plain value records of a profile answer and, beside each, the table that ties its JSON
 * keys to its members. FullProfileData is the root and owns the other records by value in its
 * vectors, so a copy of it shares nothing with the original. The json_record tables are constexpr
 * data for base::json. The bound_texts overloads in bounds.h later shorten the strings in place,
 * so a new text member needs a line in its table and another there.
 */
#pragma once

// A user's profile page as the backend returns it: the profile request and the profile update
// answer FullProfileData; posting a comment answers FullProfileComment. Read only; time stamps,
// statuses and identifiers are kept as sent.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"

namespace halvolauncher::core::community {

struct FullProfileFriend {
  std::string user_id;
  std::optional<std::int32_t> account_id;
  std::string username;
  std::string display_name;
  std::string avatar_url;
  std::string status;
  // Empty optional and empty string stay distinct states, and the defaulted comparison treats them
  // as unequal.
  std::optional<std::string> current_game_id;
  std::optional<std::string> rich_presence;

  bool operator==(const FullProfileFriend&) const = default;

  // Each entry pairs a key with a member pointer, so renaming a member leaves the JSON key alone,
  // while a member without an entry still compiles but is unknown to the table.
  static constexpr auto json_record() {
    using S = FullProfileFriend;
    namespace j = base::json;
    // Unlike the status of FullProfileData, the one here is not marked defaulted.
    return j::record<S>("FullProfileFriend", j::field("user_id", &S::user_id),
                        j::field("account_id", &S::account_id), j::field("username", &S::username),
                        j::field("display_name", &S::display_name),
                        j::field("avatar_url", &S::avatar_url), j::field("status", &S::status),
                        j::field("current_game_id", &S::current_game_id),
                        j::field("rich_presence", &S::rich_presence))
        .array_min(8);
  }
};

struct FullProfileComment {
  std::string id;
  std::string author_id;
  std::string author_username;
  std::string author_display_name;
  std::string author_avatar_url;
  std::string content;
  std::string created_at;  // RFC 3339, as sent
  // Starts as false, so a comment built in code offers no deletion until the flag is set.
  bool can_delete = false;

  bool operator==(const FullProfileComment&) const = default;

  static constexpr auto json_record() {
    using S = FullProfileComment;
    namespace j = base::json;
    return j::record<S>("FullProfileComment", j::field("id", &S::id),
                        j::field("author_id", &S::author_id),
                        j::field("author_username", &S::author_username),
                        j::field("author_display_name", &S::author_display_name),
                        j::field("author_avatar_url", &S::author_avatar_url),
                        j::field("content", &S::content), j::field("created_at", &S::created_at),
                        j::field("can_delete", &S::can_delete))
        .array_min(8);
  }
};

// Has no bound_texts overload of its own: the one for FullProfileData cuts its three strings in a
// loop.
struct RecentGame {
  std::string game_id;
  std::string title;
  // Whole seconds, so 5400 is an hour and a half; signed, so the type itself does not rule out a
  // negative value.
  std::int64_t playtime_seconds = 0;
  std::string last_played_at;  // RFC 3339, as sent

  bool operator==(const RecentGame&) const = default;

  static constexpr auto json_record() {
    using S = RecentGame;
    namespace j = base::json;
    return j::record<S>("RecentGame", j::field("game_id", &S::game_id),
                        j::field("title", &S::title),
                        j::field("playtime_seconds", &S::playtime_seconds),
                        j::field("last_played_at", &S::last_played_at))
        .array_min(4);
  }
};

struct FullProfileData {
  std::string id;
  std::optional<std::int32_t> account_id;
  std::string username;
  std::optional<std::string> email;
  std::optional<std::string> display_name;
  std::optional<std::string> avatar_url;
  std::optional<std::string> bio;
  std::optional<std::string> country;
  // Whole cents, so 1250 means 12.50; an empty optional is not the same as a balance of 0.
  std::optional<std::int32_t> wallet_balance_cents;
  std::string status;
  std::optional<std::string> current_game_id;
  std::optional<std::string> rich_presence;
  bool is_own_profile = false;
  // Can be 40 while the list is empty, so neither may be derived from the other.
  std::uint64_t friends_count = 0;  // independent of friends.size()
  // Holds its own copies: someone present here and in friends is two separate records, and a
  // change to one does not reach the other.
  std::vector<FullProfileFriend> mutual_friends;
  std::vector<FullProfileFriend> friends;
  std::vector<FullProfileComment> comments;
  std::vector<RecentGame> recent_games;
  std::int64_t total_playtime_seconds = 0;

  // Compares the vectors element by element in order, so the same friends in another order make
  // two profiles unequal.
  bool operator==(const FullProfileData&) const = default;

  static constexpr auto json_record() {
    using S = FullProfileData;
    namespace j = base::json;
    // The defaulted entries are the plain members other than id and username; the optional members
    // carry no such mark.
    return j::record<S>("FullProfileData", j::field("id", &S::id),
                        j::field("account_id", &S::account_id), j::field("username", &S::username),
                        j::field("email", &S::email), j::field("display_name", &S::display_name),
                        j::field("avatar_url", &S::avatar_url), j::field("bio", &S::bio),
                        j::field("country", &S::country),
                        j::field("wallet_balance_cents", &S::wallet_balance_cents),
                        j::field("status", &S::status).defaulted(),
                        j::field("current_game_id", &S::current_game_id),
                        j::field("rich_presence", &S::rich_presence),
                        j::field("is_own_profile", &S::is_own_profile).defaulted(),
                        j::field("friends_count", &S::friends_count).defaulted(),
                        j::field("mutual_friends", &S::mutual_friends).defaulted(),
                        j::field("friends", &S::friends).defaulted(),
                        j::field("comments", &S::comments).defaulted(),
                        j::field("recent_games", &S::recent_games).defaulted(),
                        j::field("total_playtime_seconds", &S::total_playtime_seconds).defaulted())
        .array_min(6);
  }
};

}  // namespace halvolauncher::core::community
