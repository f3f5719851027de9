/*
 * Converts overlay messages between their variants and JSON, with a further check of values for
 * those from the game. The two directions are not mirror images: the encoders return whole link
 * messages, while the readers take bare JSON text, such as LinkReader delivers in LinkJson.
 */
#include "halvo_sdk/overlay_messages.h"

#include <cmath>
#include <type_traits>

#include "halvo_sdk/overlay_link.h"

namespace halvo_sdk {

namespace {

using halvolauncher::base::Error;
using halvolauncher::base::Result;
namespace json = halvolauncher::base::json;

// The match is exact and case-sensitive: "Down" is not "down".
bool one_of(std::string_view v, std::initializer_list<std::string_view> allowed) {
  for (auto a : allowed)
    if (v == a) return true;
  return false;
}

// Empty when the message's values are acceptable, else what is wrong.
std::string_view value_fault(const GameMessage& message) {
  return std::visit(
      [](const auto& m) -> std::string_view {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, overlay::Hello>) {
          // NaN makes both range comparisons false, so without isfinite it would pass.
          if (!std::isfinite(m.scale) || m.scale < overlay::kMinScale ||
              m.scale > overlay::kMaxScale)
            return "hello scale out of range";
        } else if constexpr (std::is_same_v<M, overlay::Pointer>) {
          if (!one_of(m.kind, {"move", "down", "up", "wheel", "leave"}))
            return "unknown pointer kind";
          // An absent button is accepted with any kind; only a present one is checked.
          if (m.button && !one_of(*m.button, {"left", "right", "middle"}))
            return "unknown pointer button";
          if (!std::isfinite(m.x) || !std::isfinite(m.y) || !std::isfinite(m.delta_y))
            return "pointer position is not a number";
        } else if constexpr (std::is_same_v<M, overlay::Key>) {
          if (!one_of(m.kind, {"down", "up"})) return "unknown key kind";
        }
        // Reached by messages that passed their checks and by types without a branch, such as
        // Resize.
        return {};
      },
      message);
}

}  // namespace

Result<GameMessage> read_game_message(std::string_view text) {
  auto message = json::read<GameMessage>(text, json::ReadOptions::wire());
  if (!message) return std::unexpected(Error("unreadable overlay game message", message.error()));
  // Each fault is a non-empty literal, so an empty view can stand for no fault.
  if (auto fault = value_fault(*message); !fault.empty())
    return std::unexpected(Error(std::string(fault)));
  return message;
}

Result<HostMessage> read_host_message(std::string_view text) {
  // No value check follows, because value_fault covers game messages only.
  auto message = json::read<HostMessage>(text, json::ReadOptions::wire());
  if (!message) return std::unexpected(Error("unreadable overlay host message", message.error()));
  return message;
}

Result<std::string> encode_game_message(const GameMessage& message) {
  auto text = json::write_compact(message);
  if (!text) return std::unexpected(text.error());
  // encode_link_json adds the length and kind, and refuses text over the size cap.
  return encode_link_json(*text);
}

Result<std::string> encode_host_message(const HostMessage& message) {
  auto text = json::write_compact(message);
  if (!text) return std::unexpected(text.error());
  return encode_link_json(*text);
}

}  // namespace halvo_sdk
