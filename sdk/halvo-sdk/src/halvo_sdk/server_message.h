/*
 * Declares one struct per kind of message and gathers them in the ServerMessage variant, the
 * single type that the write and read functions accept and return. Each struct gets its JSON
 * description from a macro, which adds a tag naming the message kind to the listed fields. Replies
 * echo a request_id so that a game can match them to its calls; pushes have none and are told
 * apart by tag alone. To add a message, define its struct with an unused tag before the #undef,
 * then list it in the variant.
 */
#pragma once

// What the launcher sends to a game: the answer to the hello, replies carrying the request's
// `request_id`, and pushes. Same line form and reading rules as ClientMessage; every field is
// written, an optional one without value as null.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "halvo_sdk/records.h"

namespace halvo_sdk {

using halvolauncher::base::Result;

namespace server {

// Generates json_record() for struct S from its name, its tag and any number of fields. __VA_OPT__
// emits the comma only when fields follow, so Pong expands to
// json::record<Pong>("Pong").tag("pong") with no stray comma. Tags must be unique among the
// variant's alternatives, since the tag is what names the kind of message.
#define HALVO_SDK_SERVER_TAG(S, NAME, TAG, ...)                       \
  static constexpr auto json_record() {                               \
    return json::record<S>(NAME __VA_OPT__(, ) __VA_ARGS__).tag(TAG); \
  }

// The first alternative of ServerMessage, and therefore what a default-constructed message holds:
// protocol 0 and a user with empty strings. Moving another struct to the front of the variant
// would change that default.
struct Welcome {
  std::uint32_t protocol = 0;
  SdkUser user;
  bool operator==(const Welcome&) const = default;
  HALVO_SDK_SERVER_TAG(Welcome, "Welcome", "welcome", json::field("protocol", &Welcome::protocol),
                       json::field("user", &Welcome::user))
};
// Like Welcome it has no request_id, as it answers the hello rather than a numbered request.
struct Rejected {
  std::string reason;
  bool operator==(const Rejected&) const = default;
  HALVO_SDK_SERVER_TAG(Rejected, "Rejected", "rejected", json::field("reason", &Rejected::reason))
};
struct Friends {
  // Unsigned 64-bit. A JSON reader that keeps numbers as doubles is exact only up to 2^53, so
  // 9007199254740993 would come back as 9007199254740992 there.
  std::uint64_t request_id = 0;
  std::vector<SdkFriend> friends;
  bool operator==(const Friends&) const = default;
  HALVO_SDK_SERVER_TAG(Friends, "Friends", "friends",
                       json::field("request_id", &Friends::request_id),
                       json::field("friends", &Friends::friends))
};
// Wraps the record under the key "profile" instead of merging its keys, so the profile's own
// user_id sits one level below request_id.
struct Profile {
  std::uint64_t request_id = 0;
  SdkProfile profile;
  bool operator==(const Profile&) const = default;
  HALVO_SDK_SERVER_TAG(Profile, "Profile", "profile",
                       json::field("request_id", &Profile::request_id),
                       json::field("profile", &Profile::profile))
};
// Returns the complete comment, including its id and can_delete, so the game can show it without
// fetching the profile again.
struct CommentAdded {
  std::uint64_t request_id = 0;
  SdkProfileComment comment;
  bool operator==(const CommentAdded&) const = default;
  HALVO_SDK_SERVER_TAG(CommentAdded, "CommentAdded", "comment_added",
                       json::field("request_id", &CommentAdded::request_id),
                       json::field("comment", &CommentAdded::comment))
};
struct ChatHistory {
  std::uint64_t request_id = 0;
  // Kept beside the messages, so a reply with an empty list still names the user it concerns.
  std::string user_id;
  std::vector<SdkChatMessage> messages;
  bool operator==(const ChatHistory&) const = default;
  HALVO_SDK_SERVER_TAG(ChatHistory, "ChatHistory", "chat_history",
                       json::field("request_id", &ChatHistory::request_id),
                       json::field("user_id", &ChatHistory::user_id),
                       json::field("messages", &ChatHistory::messages))
};
// Has the same payload as ChatReceived. The request_id and the tag mark it as the reply to a send
// rather than a pushed message.
struct ChatSent {
  std::uint64_t request_id = 0;
  SdkChatMessage message;
  bool operator==(const ChatSent&) const = default;
  HALVO_SDK_SERVER_TAG(ChatSent, "ChatSent", "chat_sent",
                       json::field("request_id", &ChatSent::request_id),
                       json::field("message", &ChatSent::message))
};
struct Error {
  // Optional rather than 0, because 0 is an ordinary value for the id. Error{std::nullopt, "x"} is
  // written with a null request_id, which a reader must check before looking up a waiting call.
  std::optional<std::uint64_t> request_id;  // none: the failure belongs to no request
  std::string message;
  bool operator==(const Error&) const = default;
  HALVO_SDK_SERVER_TAG(Error, "Error", "error", json::field("request_id", &Error::request_id),
                       json::field("message", &Error::message))
};
// Carries only the changing part of an SdkFriend. The names and the friendship state are absent,
// so a receiver finds the entry by user_id and updates its presence. A null game_id means there is
// no game now, not that the old value stands.
struct FriendPresence {
  std::string user_id;
  std::string status;
  std::optional<std::string> game_id;
  std::optional<std::string> rich_presence;
  bool operator==(const FriendPresence&) const = default;
  HALVO_SDK_SERVER_TAG(FriendPresence, "FriendPresence", "friend_presence",
                       json::field("user_id", &FriendPresence::user_id),
                       json::field("status", &FriendPresence::status),
                       json::field("game_id", &FriendPresence::game_id),
                       json::field("rich_presence", &FriendPresence::rich_presence))
};
struct ChatReceived {
  SdkChatMessage message;
  bool operator==(const ChatReceived&) const = default;
  HALVO_SDK_SERVER_TAG(ChatReceived, "ChatReceived", "chat_received",
                       json::field("message", &ChatReceived::message))
};
// Reports both edges: is_typing is true when typing starts and false when it ends.
struct Typing {
  std::string user_id;
  bool is_typing = false;
  bool operator==(const Typing&) const = default;
  HALVO_SDK_SERVER_TAG(Typing, "Typing", "typing", json::field("user_id", &Typing::user_id),
                       json::field("is_typing", &Typing::is_typing))
};
struct GameInvite {
  // A username, unlike the user_id that FriendPresence and Typing carry, so the two cannot be
  // compared with each other.
  std::string from_username;
  std::string game_id;
  std::string game_name;
  std::string connect_string;
  bool operator==(const GameInvite&) const = default;
  HALVO_SDK_SERVER_TAG(GameInvite, "GameInvite", "game_invite",
                       json::field("from_username", &GameInvite::from_username),
                       json::field("game_id", &GameInvite::game_id),
                       json::field("game_name", &GameInvite::game_name),
                       json::field("connect_string", &GameInvite::connect_string))
};
// Has no members, so any two values compare equal and the tag is the whole message. It brings no
// list; the current friends come in a Friends reply.
struct FriendsChanged {
  bool operator==(const FriendsChanged&) const = default;
  HALVO_SDK_SERVER_TAG(FriendsChanged, "FriendsChanged", "friends_changed")
};
struct JoinReady {
  std::uint64_t request_id = 0;
  std::string address;
  bool operator==(const JoinReady&) const = default;
  HALVO_SDK_SERVER_TAG(JoinReady, "JoinReady", "join_ready",
                       json::field("request_id", &JoinReady::request_id),
                       json::field("address", &JoinReady::address))
};
struct OverlayUi {
  std::uint64_t request_id = 0;
  std::string endpoint;
  std::string token;
  bool operator==(const OverlayUi&) const = default;
  HALVO_SDK_SERVER_TAG(OverlayUi, "OverlayUi", "overlay_ui",
                       json::field("request_id", &OverlayUi::request_id),
                       json::field("endpoint", &OverlayUi::endpoint),
                       json::field("token", &OverlayUi::token))
};
struct Stats {
  std::uint64_t request_id = 0;
  // A std::map holds one value per name and iterates in key order, so insertion order is lost.
  // Values are doubles: whole numbers are exact only up to 2^53.
  std::map<std::string, double> stats;
  // Plain strings here, whereas StatsStored carries full SdkAchievement records.
  std::vector<std::string> achievements;
  bool operator==(const Stats&) const = default;
  HALVO_SDK_SERVER_TAG(Stats, "Stats", "stats", json::field("request_id", &Stats::request_id),
                       json::field("stats", &Stats::stats),
                       json::field("achievements", &Stats::achievements))
};
struct StatsStored {
  std::uint64_t request_id = 0;
  std::vector<SdkAchievement> unlocked;
  bool operator==(const StatsStored&) const = default;
  HALVO_SDK_SERVER_TAG(StatsStored, "StatsStored", "stats_stored",
                       json::field("request_id", &StatsStored::request_id),
                       json::field("unlocked", &StatsStored::unlocked))
};
// Holds one record and no request_id, so it cannot be tied to a particular store request the way
// StatsStored can.
struct AchievementUnlocked {
  SdkAchievement achievement;
  bool operator==(const AchievementUnlocked&) const = default;
  HALVO_SDK_SERVER_TAG(AchievementUnlocked, "AchievementUnlocked", "achievement_unlocked",
                       json::field("achievement", &AchievementUnlocked::achievement))
};
// Carries no request_id, so several outstanding pings cannot be told apart by their answers.
struct Pong {
  bool operator==(const Pong&) const = default;
  HALVO_SDK_SERVER_TAG(Pong, "Pong", "pong")
};

#undef HALVO_SDK_SERVER_TAG

}  // namespace server

using ServerMessage =
    std::variant<server::Welcome, server::Rejected, server::Friends, server::Profile,
                 server::CommentAdded, server::ChatHistory, server::ChatSent, server::Error,
                 server::FriendPresence, server::ChatReceived, server::Typing, server::GameInvite,
                 server::FriendsChanged, server::JoinReady, server::OverlayUi, server::Stats,
                 server::StatsStored, server::AchievementUnlocked, server::Pong>;

// The bytes of one line: the compact object and one line feed. Fails only for text that is not
// valid UTF-8.
Result<std::string> write_server_message(const ServerMessage& message);

// One line's text, already trimmed.
Result<ServerMessage> read_server_message(std::string_view line);

}  // namespace halvo_sdk

// Gives the variant its name from outside, since an alias of std::variant cannot have a
// json_record() member. The specialization must be visible before any use of enum_name for
// ServerMessage, and inline lets several source files include it.
template <>
inline constexpr std::string_view halvolauncher::base::json::enum_name<halvo_sdk::ServerMessage> =
    "ServerMessage";
