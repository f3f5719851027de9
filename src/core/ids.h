#pragma once

// Strong identifiers: a game's id, a user's id and an account's id are all texts on the wire and
// in files, and mixing them up compiles silently as plain strings. Each is its own type here,
// built only explicitly from a string and read back with str(); records hold them like strings
// (a JSON string in both directions).

#include <compare>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "base/json.h"

namespace halvolauncher::core {

template <class Tag>
class Id {
 public:
  Id() = default;
  explicit Id(std::string value) : value_(std::move(value)) {}
  explicit Id(std::string_view value) : value_(value) {}
  explicit Id(const char* value) : value_(value) {}

  const std::string& str() const { return value_; }
  bool empty() const { return value_.empty(); }

  friend bool operator==(const Id&, const Id&) = default;
  friend auto operator<=>(const Id&, const Id&) = default;

 private:
  std::string value_;
};

struct GameIdTag {};
struct UserIdTag {};
struct AccountIdTag {};

// A catalog game's id ("halvo-quest").
using GameId = Id<GameIdTag>;
// A backend user's id (AuthUserInfo::id, the inviter of a game invitation).
using UserId = Id<UserIdTag>;
// A remembered account's id (SavedAccount::account_id, the vault's "session:<id>").
using AccountId = Id<AccountIdTag>;

}  // namespace halvolauncher::core

template <class Tag>
struct std::hash<halvolauncher::core::Id<Tag>> {
  std::size_t operator()(const halvolauncher::core::Id<Tag>& id) const noexcept {
    return std::hash<std::string>{}(id.str());
  }
};

namespace halvolauncher::base::json {

template <class Tag>
struct Codec<core::Id<Tag>> {
  static std::string expected() { return Codec<std::string>::expected(); }
  static bool read(Value& v, core::Id<Tag>& out, Context& ctx) {
    std::string text;
    if (!Codec<std::string>::read(v, text, ctx)) return false;
    out = core::Id<Tag>(std::move(text));
    return true;
  }
  static bool write(Writer& w, const core::Id<Tag>& id) { return w.string(id.str()); }
};

}  // namespace halvolauncher::base::json
