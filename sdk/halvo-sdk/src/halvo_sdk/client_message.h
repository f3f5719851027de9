/*
 * Defines the messages a game can send: each is a plain struct that pairs its fields with a
 * compile-time JSON record, and ClientMessage joins them in one variant. The record's tag is the
 * text written as "type", and it tells the variants apart when a line is read. The write and read
 * functions work on the variant alone, so a new message needs a struct, a tag of its own and an
 * entry in ClientMessage.
 */
#pragma once

// What a game sends to the launcher: one compact JSON object per line, "type" first, then the
// variant's fields in declared order. Reading takes keys in any order, skips unknown keys and
// refuses repeats, missing fields and values of another type.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/error.h"
#include "base/json.h"

namespace halvo_sdk {

namespace json = halvolauncher::base::json;
using halvolauncher::base::Result;

namespace client {

// Gives a struct its static json_record(): S is the struct, NAME its record name, TAG its "type"
// text, and the rest are its field descriptors. __VA_OPT__ drops the comma when there are no
// fields, so Ping gets json::record<Ping>("Ping").tag("ping"). The macro is undefined after the
// last struct, which keeps it out of files that include this header.
#define HALVO_SDK_TAG(S, NAME, TAG, ...)                              \
  static constexpr auto json_record() {                               \
    return json::record<S>(NAME __VA_OPT__(, ) __VA_ARGS__).tag(TAG); \
  }

// make_hello fills this by position. The three strings share one type, so reordering the members
// would still compile there and put values in the wrong fields.
struct Hello {
  // Must equal kProtocolVersion, which is 1; hello_refusal turns away the default 0.
  std::uint32_t protocol = 0;
  // An empty token is never admitted: hello_refusal refuses when the running game has none, and
  // otherwise the lengths differ.
  std::string token;
  // Must match the running game's id exactly; a mismatch gets the same refusal text as a wrong
  // token.
  std::string game_id;
  std::string sdk_version;
  bool operator==(const Hello&) const = default;
  HALVO_SDK_TAG(Hello, "Hello", "hello", json::field("protocol", &Hello::protocol),
                json::field("token", &Hello::token), json::field("game_id", &Hello::game_id),
                json::field("sdk_version", &Hello::sdk_version))
};
// With request_id 7 the line is {"type":"get_friends","request_id":7}.
struct GetFriends {
  std::uint64_t request_id = 0;
  bool operator==(const GetFriends&) const = default;
  HALVO_SDK_TAG(GetFriends, "GetFriends", "get_friends",
                json::field("request_id", &GetFriends::request_id))
};
struct GetProfile {
  std::uint64_t request_id = 0;
  std::string target;
  bool operator==(const GetProfile&) const = default;
  HALVO_SDK_TAG(GetProfile, "GetProfile", "get_profile",
                json::field("request_id", &GetProfile::request_id),
                json::field("target", &GetProfile::target))
};
struct AddProfileComment {
  std::uint64_t request_id = 0;
  std::string target;
  std::string content;
  bool operator==(const AddProfileComment&) const = default;
  HALVO_SDK_TAG(AddProfileComment, "AddProfileComment", "add_profile_comment",
                json::field("request_id", &AddProfileComment::request_id),
                json::field("target", &AddProfileComment::target),
                json::field("content", &AddProfileComment::content))
};
// Unlike GetProfile this has no request_id, so it holds nothing that an answer could be matched
// by.
struct ShowProfile {
  std::string target;
  bool operator==(const ShowProfile&) const = default;
  HALVO_SDK_TAG(ShowProfile, "ShowProfile", "show_profile",
                json::field("target", &ShowProfile::target))
};
struct GetChatHistory {
  std::uint64_t request_id = 0;
  std::string user_id;
  bool operator==(const GetChatHistory&) const = default;
  HALVO_SDK_TAG(GetChatHistory, "GetChatHistory", "get_chat_history",
                json::field("request_id", &GetChatHistory::request_id),
                json::field("user_id", &GetChatHistory::user_id))
};
struct SendChat {
  std::uint64_t request_id = 0;
  std::string user_id;
  std::string content;
  bool operator==(const SendChat&) const = default;
  HALVO_SDK_TAG(SendChat, "SendChat", "send_chat", json::field("request_id", &SendChat::request_id),
                json::field("user_id", &SendChat::user_id),
                json::field("content", &SendChat::content))
};
// Carries the state itself, not a toggle, so sending the same message twice says the same thing.
struct SetTyping {
  std::string user_id;
  bool is_typing = false;
  bool operator==(const SetTyping&) const = default;
  HALVO_SDK_TAG(SetTyping, "SetTyping", "set_typing", json::field("user_id", &SetTyping::user_id),
                json::field("is_typing", &SetTyping::is_typing))
};
struct SetRichPresence {
  // No text and an empty text are different values: the first is written as null, the second as
  // "".
  std::optional<std::string> text;  // always written, null for none
  bool operator==(const SetRichPresence&) const = default;
  HALVO_SDK_TAG(SetRichPresence, "SetRichPresence", "set_rich_presence",
                json::field("text", &SetRichPresence::text))
};
struct Hosting {
  std::string address;
  bool operator==(const Hosting&) const = default;
  HALVO_SDK_TAG(Hosting, "Hosting", "hosting", json::field("address", &Hosting::address))
};
struct OverlayState {
  bool open = false;
  bool operator==(const OverlayState&) const = default;
  HALVO_SDK_TAG(OverlayState, "OverlayState", "overlay_state",
                json::field("open", &OverlayState::open))
};
struct OpenOverlayUi {
  std::uint64_t request_id = 0;
  bool operator==(const OpenOverlayUi&) const = default;
  HALVO_SDK_TAG(OpenOverlayUi, "OpenOverlayUi", "open_overlay_ui",
                json::field("request_id", &OpenOverlayUi::request_id))
};
// Without fields the whole line is {"type":"show_launcher"}, and the defaulted comparison makes
// any two equal.
struct ShowLauncher {
  bool operator==(const ShowLauncher&) const = default;
  HALVO_SDK_TAG(ShowLauncher, "ShowLauncher", "show_launcher")
};
struct JoinFriend {
  std::uint64_t request_id = 0;
  std::string user_id;
  bool operator==(const JoinFriend&) const = default;
  HALVO_SDK_TAG(JoinFriend, "JoinFriend", "join_friend",
                json::field("request_id", &JoinFriend::request_id),
                json::field("user_id", &JoinFriend::user_id))
};
struct InviteFriend {
  std::string user_id;
  bool operator==(const InviteFriend&) const = default;
  HALVO_SDK_TAG(InviteFriend, "InviteFriend", "invite_friend",
                json::field("user_id", &InviteFriend::user_id))
};
struct RequestStats {
  std::uint64_t request_id = 0;
  bool operator==(const RequestStats&) const = default;
  HALVO_SDK_TAG(RequestStats, "RequestStats", "request_stats",
                json::field("request_id", &RequestStats::request_id))
};
// A member added here must also be added to operator== in client_message.cpp, which is written by
// hand and does not pick it up as the defaulted ones do.
struct StoreStats {
  std::uint64_t request_id = 0;
  // Order and repeats count in comparisons: "a", "b" is not equal to "b", "a".
  std::vector<std::string> achievements;
  std::map<std::string, double> stats;  // ordered: keys written in ascending byte order
  // Compares stats bit for bit so that NaN values compare equal to themselves.
  bool operator==(const StoreStats&) const;
  HALVO_SDK_TAG(StoreStats, "StoreStats", "store_stats",
                json::field("request_id", &StoreStats::request_id),
                json::field("achievements", &StoreStats::achievements),
                json::field("stats", &StoreStats::stats))
};
struct Ping {
  bool operator==(const Ping&) const = default;
  HALVO_SDK_TAG(Ping, "Ping", "ping")
};

#undef HALVO_SDK_TAG

}  // namespace client

using ClientMessage =
    std::variant<client::Hello, client::GetFriends, client::GetProfile, client::AddProfileComment,
                 client::ShowProfile, client::GetChatHistory, client::SendChat, client::SetTyping,
                 client::SetRichPresence, client::Hosting, client::OverlayState,
                 client::OpenOverlayUi, client::ShowLauncher, client::JoinFriend,
                 client::InviteFriend, client::RequestStats, client::StoreStats, client::Ping>;

// The bytes of one line: the compact object and one line feed. Fails only for text that is not
// valid UTF-8 (nothing is written then).
Result<std::string> write_client_message(const ClientMessage& message);

// One line's text, already trimmed. The description of a failure is for tests only: neither end
// shows or sends it.
Result<ClientMessage> read_client_message(std::string_view line);

}  // namespace halvo_sdk

// A specialisation cannot be declared inside the unrelated namespace halvo_sdk, so it stands at
// global scope. It must follow the alias it names and be seen before any use of enum_name for
// ClientMessage.
template <>
inline constexpr std::string_view halvolauncher::base::json::enum_name<halvo_sdk::ClientMessage> =
    "ClientMessage";
