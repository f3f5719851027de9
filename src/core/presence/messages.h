/*
 * Maps each presence message to a plain struct and, through one static json_record per struct, to
 * a tagged JSON object. Two variants gather the structs by direction, and the "type" tag tells
 * which alternative a frame holds. The namespaces outgoing and incoming keep apart two structs
 * both called P2pSignal, which share a tag but not their fields. Outgoing values become text in
 * write_client_message; received frames pass through read_notification, which cuts over-long texts
 * before the caller gets the value. A new message needs its struct, its record and a place in the
 * matching variant.
 */
#pragma once

// The two message sets of the presence WebSocket, one JSON object per text frame.
// WsClientMessage goes out (its last two variants are queue commands that never reach the
// wire); WsServerNotification comes in. Written compactly, "type" first, fields in declared
// order; read strictly (unknown keys skipped, repeats, missing fields and wrong types refused).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "base/json.h"
#include "core/inbox/records.h"

namespace halvolauncher::core::presence {

// Expands to a whole member function, so its uses take no semicolon. __VA_OPT__ adds the comma
// after NAME only when fields follow: Ping becomes record<Ping>("Ping").tag("ping"), with no stray
// comma. The record knows only the fields listed here, while the defaulted operator== compares
// every member; a new member therefore needs its own field entry too, or it takes part in
// comparisons without being read or written.
#define HALVO_PRESENCE_TAG(S, NAME, TAG, ...)                               \
  static constexpr auto json_record() {                                     \
    return base::json::record<S>(NAME __VA_OPT__(, ) __VA_ARGS__).tag(TAG); \
  }

namespace outgoing {

// First alternative of WsClientMessage, so a default-constructed message is a SetPresence with an
// empty status. The status is a free string here: normalize_status holds the table of accepted
// words, and this record checks nothing against it.
struct SetPresence {
  std::string status;
  std::optional<std::string> game_id;        // left out when none
  std::optional<std::int32_t> app_id;        // left out when none
  std::optional<std::string> rich_presence;  // left out when none
  bool operator==(const SetPresence&) const = default;
  // The order of this list is the order on the wire. With status "away" and app_id 480 alone, the
  // text is {"type":"set_presence","status":"away","app_id":480}; the two absent texts leave no
  // key behind.
  HALVO_PRESENCE_TAG(SetPresence, "SetPresence", "set_presence",
                     base::json::field("status", &SetPresence::status),
                     base::json::field("game_id", &SetPresence::game_id).omit_none(),
                     base::json::field("app_id", &SetPresence::app_id).omit_none(),
                     base::json::field("rich_presence", &SetPresence::rich_presence).omit_none())
};
// Addressed by username, unlike Typing and P2pSignal, which take a user id. Both are plain
// strings, so the compiler does not catch one passed for the other.
struct SendInvite {
  std::string target_username;
  std::string game_id;
  std::string game_name;
  std::string connect_string;
  bool operator==(const SendInvite&) const = default;
  HALVO_PRESENCE_TAG(SendInvite, "SendInvite", "send_invite",
                     base::json::field("target_username", &SendInvite::target_username),
                     base::json::field("game_id", &SendInvite::game_id),
                     base::json::field("game_name", &SendInvite::game_name),
                     base::json::field("connect_string", &SendInvite::connect_string))
};
struct Typing {
  std::string target_user_id;
  // The initializer serves values built in C++ only. The record does not mark the field
  // defaulted(), so read_client_message refuses a typing frame without "is_typing" instead of
  // taking it as false.
  bool is_typing = false;
  bool operator==(const Typing&) const = default;
  HALVO_PRESENCE_TAG(Typing, "Typing", "typing",
                     base::json::field("target_user_id", &Typing::target_user_id),
                     base::json::field("is_typing", &Typing::is_typing))
};
// A payload that is never assigned is JSON null, nlohmann's default value. The signal's content is
// opaque at this level: equality compares payloads as JSON values, so the key order of the source
// text does not matter.
struct P2pSignal {
  std::string target_user_id;
  std::string session_id;
  nlohmann::json payload;  // any value; object keys written in ascending byte order
  bool operator==(const P2pSignal&) const = default;
  HALVO_PRESENCE_TAG(P2pSignal, "P2pSignal", "p2p_signal",
                     base::json::field("target_user_id", &P2pSignal::target_user_id),
                     base::json::field("session_id", &P2pSignal::session_id),
                     base::json::field("payload", &P2pSignal::payload))
};
// With no members, two Pings are always equal, and the whole frame is {"type":"ping"}.
struct Ping {
  bool operator==(const Ping&) const = default;
  HALVO_PRESENCE_TAG(Ping, "Ping", "ping")
};
// Queue commands: end the connection and keep it down / let it come up again.
struct Disconnect {
  bool operator==(const Disconnect&) const = default;
  // Has a tag like the wire messages because it belongs to WsClientMessage, which
  // write_client_message takes as a whole. Nothing in this record stops it from being written;
  // keeping it off the wire is up to the code that takes messages from the queue.
  HALVO_PRESENCE_TAG(Disconnect, "Disconnect", "disconnect")
};
struct Reconnect {
  bool operator==(const Reconnect&) const = default;
  HALVO_PRESENCE_TAG(Reconnect, "Reconnect", "reconnect")
};

}  // namespace outgoing

using WsClientMessage =
    std::variant<outgoing::SetPresence, outgoing::SendInvite, outgoing::Typing, outgoing::P2pSignal,
                 outgoing::Ping, outgoing::Disconnect, outgoing::Reconnect>;

namespace incoming {

// First alternative of WsServerNotification, and so what a default-constructed notification holds.
// The time in sent_at stays the text the server sent; the record neither parses nor checks it.
struct GameInvite {
  std::string from_user_id;
  std::string from_username;
  std::string game_id;
  std::string game_name;
  std::string connect_string;
  std::string sent_at;
  bool operator==(const GameInvite&) const = default;
  HALVO_PRESENCE_TAG(GameInvite, "GameInvite", "game_invite",
                     base::json::field("from_user_id", &GameInvite::from_user_id),
                     base::json::field("from_username", &GameInvite::from_username),
                     base::json::field("game_id", &GameInvite::game_id),
                     base::json::field("game_name", &GameInvite::game_name),
                     base::json::field("connect_string", &GameInvite::connect_string),
                     base::json::field("sent_at", &GameInvite::sent_at))
};
struct PresenceUpdate {
  std::string user_id;
  std::string username;
  std::string status;
  // Neither optional of this struct has omit_none(), unlike those of SetPresence, so
  // write_notification does not drop their keys when they hold none.
  std::optional<std::string> current_game_id;
  std::optional<std::string> rich_presence;
  bool operator==(const PresenceUpdate&) const = default;
  HALVO_PRESENCE_TAG(PresenceUpdate, "PresenceUpdate", "presence_update",
                     base::json::field("user_id", &PresenceUpdate::user_id),
                     base::json::field("username", &PresenceUpdate::username),
                     base::json::field("status", &PresenceUpdate::status),
                     base::json::field("current_game_id", &PresenceUpdate::current_game_id),
                     base::json::field("rich_presence", &PresenceUpdate::rich_presence))
};
struct FriendRequestReceived {
  std::string friendship_id;
  std::string from_user_id;
  std::string from_username;
  std::string from_display_name;
  std::optional<std::int32_t> from_account_id;
  std::string from_avatar_url;
  std::string sent_at;
  bool operator==(const FriendRequestReceived&) const = default;
  HALVO_PRESENCE_TAG(FriendRequestReceived, "FriendRequestReceived", "friend_request_received",
                     base::json::field("friendship_id", &FriendRequestReceived::friendship_id),
                     base::json::field("from_user_id", &FriendRequestReceived::from_user_id),
                     base::json::field("from_username", &FriendRequestReceived::from_username),
                     base::json::field("from_display_name",
                                       &FriendRequestReceived::from_display_name),
                     base::json::field("from_account_id", &FriendRequestReceived::from_account_id),
                     base::json::field("from_avatar_url", &FriendRequestReceived::from_avatar_url),
                     base::json::field("sent_at", &FriendRequestReceived::sent_at))
};
// Same shape as FriendRequestReceived, with by_ keys in place of from_ and accepted_at in place of
// sent_at. A change to one record does not reach the other.
struct FriendRequestAccepted {
  std::string friendship_id;
  std::string by_user_id;
  std::string by_username;
  std::string by_display_name;
  std::optional<std::int32_t> by_account_id;
  std::string by_avatar_url;
  std::string accepted_at;
  bool operator==(const FriendRequestAccepted&) const = default;
  HALVO_PRESENCE_TAG(FriendRequestAccepted, "FriendRequestAccepted", "friend_request_accepted",
                     base::json::field("friendship_id", &FriendRequestAccepted::friendship_id),
                     base::json::field("by_user_id", &FriendRequestAccepted::by_user_id),
                     base::json::field("by_username", &FriendRequestAccepted::by_username),
                     base::json::field("by_display_name", &FriendRequestAccepted::by_display_name),
                     base::json::field("by_account_id", &FriendRequestAccepted::by_account_id),
                     base::json::field("by_avatar_url", &FriendRequestAccepted::by_avatar_url),
                     base::json::field("accepted_at", &FriendRequestAccepted::accepted_at))
};
// All eight fields are required strings: a missing key or a null refuses the whole frame, while an
// empty string is a value like another.
struct DirectMessage {
  std::string id;
  std::string sender_id;
  std::string sender_username;
  std::string sender_display_name;
  std::string sender_avatar_letter;
  std::string recipient_id;
  std::string content;
  std::string created_at;
  bool operator==(const DirectMessage&) const = default;
  HALVO_PRESENCE_TAG(DirectMessage, "DirectMessage", "direct_message",
                     base::json::field("id", &DirectMessage::id),
                     base::json::field("sender_id", &DirectMessage::sender_id),
                     base::json::field("sender_username", &DirectMessage::sender_username),
                     base::json::field("sender_display_name", &DirectMessage::sender_display_name),
                     base::json::field("sender_avatar_letter",
                                       &DirectMessage::sender_avatar_letter),
                     base::json::field("recipient_id", &DirectMessage::recipient_id),
                     base::json::field("content", &DirectMessage::content),
                     base::json::field("created_at", &DirectMessage::created_at))
};
// Carries the sender only, where outgoing Typing carries the target. A frame without "is_typing"
// is refused here as well, whatever the member's initializer says.
struct UserTyping {
  std::string sender_id;
  bool is_typing = false;
  bool operator==(const UserTyping&) const = default;
  HALVO_PRESENCE_TAG(UserTyping, "UserTyping", "user_typing",
                     base::json::field("sender_id", &UserTyping::sender_id),
                     base::json::field("is_typing", &UserTyping::is_typing))
};
struct P2pSignal {
  std::string from_user_id;
  std::string from_username;  // empty when the server leaves it out
  std::string session_id;
  nlohmann::json payload;  // the key must be present; null is a value
  bool operator==(const P2pSignal&) const = default;
  // Only from_username is defaulted():
  // {"type":"p2p_signal","from_user_id":"u1","session_id":"s1","payload":null} is read with an
  // empty name, but the same frame without "payload" is refused. A client's own signal frame fails
  // too, since it has "target_user_id" and no "from_user_id".
  HALVO_PRESENCE_TAG(P2pSignal, "P2pSignal", "p2p_signal",
                     base::json::field("from_user_id", &P2pSignal::from_user_id),
                     base::json::field("from_username", &P2pSignal::from_username).defaulted(),
                     base::json::field("session_id", &P2pSignal::session_id),
                     base::json::field("payload", &P2pSignal::payload))
};
// The inbox item sits one level down, as {"type":"notification","notification":{...}}, so its own
// keys cannot clash with the message's "type".
struct Notification {
  inbox::NotificationItem notification;
  bool operator==(const Notification&) const = default;
  HALVO_PRESENCE_TAG(Notification, "Notification", "notification",
                     base::json::field("notification", &Notification::notification))
};
// Nested under its own key for the same reason as Notification.
struct Announcement {
  inbox::AnnouncementItem announcement;
  bool operator==(const Announcement&) const = default;
  HALVO_PRESENCE_TAG(Announcement, "Announcement", "announcement",
                     base::json::field("announcement", &Announcement::announcement))
};
// An error of the platform; `session_id` is set when it answers a "p2p_signal" of that session
// (its target could not be reached), which makes it the session's, not a platform notice.
struct Error {
  std::string message;
  // Error{"m"} leaves this none and is written as {"type":"error","message":"m"}. Code that
  // handles errors must test it before use to tell a failed signal from a general error.
  std::optional<std::string> session_id = std::nullopt;
  bool operator==(const Error&) const = default;
  HALVO_PRESENCE_TAG(Error, "Error", "error", base::json::field("message", &Error::message),
                     base::json::field("session_id", &Error::session_id).omit_none())
};
// Extra keys in a pong frame are skipped like other unknown ones, so they do not make it fail.
struct Pong {
  bool operator==(const Pong&) const = default;
  HALVO_PRESENCE_TAG(Pong, "Pong", "pong")
};

}  // namespace incoming

#undef HALVO_PRESENCE_TAG

using WsServerNotification =
    std::variant<incoming::GameInvite, incoming::PresenceUpdate, incoming::FriendRequestReceived,
                 incoming::FriendRequestAccepted, incoming::DirectMessage, incoming::UserTyping,
                 incoming::P2pSignal, incoming::Notification, incoming::Announcement,
                 incoming::Error, incoming::Pong>;

// The frame text of an outgoing message. Fails only for text that is not valid UTF-8.
base::Result<std::string> write_client_message(const WsClientMessage& message);
// One text frame's whole text.
base::Result<WsServerNotification> read_notification(std::string_view frame);

// The server side's forms (used by the local backend and tests): the notification's compact
// text, and reading what a client sends.
base::Result<std::string> write_notification(const WsServerNotification& notification);
// Reads with the same wire options as read_notification but does not call bound_texts, so texts
// come back at the length the client sent.
base::Result<WsClientMessage> read_client_message(std::string_view frame);

}  // namespace halvolauncher::core::presence

// A std::variant has no name of its own to give the JSON layer, so it is supplied here. The
// specialization stands outside the presence namespace because it belongs to a template of
// base::json, and in this header so that every user of the variant sees it before first use. It is
// tied to the type, not the alias: another alias of the same variant would get this name too.
template <>
inline constexpr std::string_view
    halvolauncher::base::json::enum_name<halvolauncher::core::presence::WsClientMessage> =
        "WsClientMessage";
template <>
inline constexpr std::string_view
    halvolauncher::base::json::enum_name<halvolauncher::core::presence::WsServerNotification> =
        "WsServerNotification";
