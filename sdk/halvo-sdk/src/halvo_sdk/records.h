/*
 * Describes plain value structs that convert to and from JSON through a static json_record(),
 * which pairs each wire key with a pointer to the member holding its value. Because the keys are
 * string literals, renaming a C++ member leaves the wire format alone, while changing a literal
 * breaks a peer built with the old one. A new member needs its own json::field entry as well;
 * without one it takes part in equality but not in the JSON. SdkProfile nests SdkFriend and
 * SdkProfileComment, so those two must stay declared above it.
 */
#pragma once

// The records that travel inside the launcher's messages to a game. One definition serves both
// ends: the launcher fills and writes them, the SDK library reads them. Every field is written,
// in declared order; an optional field without value is written as null.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"

namespace halvo_sdk {

namespace json = halvolauncher::base::json;

// The signed-in player, sent once per connection in "welcome".
struct SdkUser {
  std::string id;
  std::string username;
  std::string display_name;

  // Defaulted, so it compares member by member in declaration order and picks up new members by
  // itself.
  bool operator==(const SdkUser&) const = default;
  // Static and constexpr: the description belongs to the type, so it can be obtained without an
  // instance.
  static constexpr auto json_record() {
    using S = SdkUser;
    return json::record<S>("SdkUser", json::field("id", &S::id),
                           json::field("username", &S::username),
                           json::field("display_name", &S::display_name));
  }
};

// A user related to the player, with that user's presence.
struct SdkFriend {
  std::string user_id;
  std::string username;
  std::string display_name;
  std::string status;
  // No value and an empty string are different states: the first is written as null, the second as
  // "", and operator== treats them as unequal.
  std::optional<std::string> game_id;
  std::optional<std::string> rich_presence;
  // Plain text, not an enum, so the compiler cannot catch a misspelt state; compare against the
  // exact spellings.
  std::string friendship;  // "accepted", "pending_incoming", "pending_outgoing"

  bool operator==(const SdkFriend&) const = default;
  static constexpr auto json_record() {
    using S = SdkFriend;
    return json::record<S>(
        "SdkFriend", json::field("user_id", &S::user_id), json::field("username", &S::username),
        json::field("display_name", &S::display_name), json::field("status", &S::status),
        json::field("game_id", &S::game_id), json::field("rich_presence", &S::rich_presence),
        json::field("friendship", &S::friendship));
  }
};

// One direct chat message between the player and another user.
struct SdkChatMessage {
  std::string id;
  std::string sender_id;
  std::string sender_display_name;
  std::string recipient_id;
  std::string content;
  // The initializer matters: without it, a default-initialized message would hold an indeterminate
  // bool, whereas the strings start empty by themselves.
  bool is_me = false;
  std::string created_at;

  bool operator==(const SdkChatMessage&) const = default;
  static constexpr auto json_record() {
    using S = SdkChatMessage;
    return json::record<S>(
        "SdkChatMessage", json::field("id", &S::id), json::field("sender_id", &S::sender_id),
        json::field("sender_display_name", &S::sender_display_name),
        json::field("recipient_id", &S::recipient_id), json::field("content", &S::content),
        json::field("is_me", &S::is_me), json::field("created_at", &S::created_at));
  }
};

// One comment on a user's profile.
struct SdkProfileComment {
  std::string id;
  std::string author_id;
  std::string author_username;
  std::string author_display_name;
  std::string content;
  std::string created_at;
  // Starts as false, so a comment built without setting it does not offer deletion.
  bool can_delete = false;

  bool operator==(const SdkProfileComment&) const = default;
  static constexpr auto json_record() {
    using S = SdkProfileComment;
    return json::record<S>(
        "SdkProfileComment", json::field("id", &S::id), json::field("author_id", &S::author_id),
        json::field("author_username", &S::author_username),
        json::field("author_display_name", &S::author_display_name),
        json::field("content", &S::content), json::field("created_at", &S::created_at),
        json::field("can_delete", &S::can_delete));
  }
};

// A user's profile page.
struct SdkProfile {
  std::string user_id;
  // Optional, so an account numbered 0 stays distinct from a profile that has no number, which is
  // written as null.
  std::optional<std::int32_t> account_id;
  std::string username;
  std::string display_name;
  std::string avatar_url;
  std::string bio;
  std::string country;
  std::string status;
  std::optional<std::string> current_game_id;
  std::optional<std::string> rich_presence;
  bool is_own_profile = false;
  // A separate number that nothing here ties to friends.size(). Code filling a profile sets both;
  // changing the list does not update the count.
  std::uint64_t friends_count = 0;
  // Holds full SdkFriend copies, so a user present in both this list and friends is stored and
  // written twice.
  std::vector<SdkFriend> mutual_friends;
  std::vector<SdkFriend> friends;
  std::vector<SdkProfileComment> comments;

  bool operator==(const SdkProfile&) const = default;
  static constexpr auto json_record() {
    using S = SdkProfile;
    // Each entry of the three lists is described by its own type's json_record(), so a key added
    // to SdkFriend also appears inside profiles.
    return json::record<S>(
        "SdkProfile", json::field("user_id", &S::user_id),
        json::field("account_id", &S::account_id), json::field("username", &S::username),
        json::field("display_name", &S::display_name), json::field("avatar_url", &S::avatar_url),
        json::field("bio", &S::bio), json::field("country", &S::country),
        json::field("status", &S::status), json::field("current_game_id", &S::current_game_id),
        json::field("rich_presence", &S::rich_presence),
        json::field("is_own_profile", &S::is_own_profile),
        json::field("friends_count", &S::friends_count),
        json::field("mutual_friends", &S::mutual_friends), json::field("friends", &S::friends),
        json::field("comments", &S::comments));
  }
};

// An achievement of the running game.
struct SdkAchievement {
  std::string api_name;
  std::string display_name;
  std::string description;
  std::string icon_url;

  bool operator==(const SdkAchievement&) const = default;
  static constexpr auto json_record() {
    using S = SdkAchievement;
    // The same description serves wherever an achievement is nested in a server message, so a key
    // changed here changes all of those messages.
    return json::record<S>("SdkAchievement", json::field("api_name", &S::api_name),
                           json::field("display_name", &S::display_name),
                           json::field("description", &S::description),
                           json::field("icon_url", &S::icon_url));
  }
};

}  // namespace halvo_sdk
