#pragma once

// The JSON messages of the overlay link (kind 1 of overlay_link.h): what the game sends to the
// overlay UI host and what the host sends back beside its frames. Same record rules as the SDK
// lines: "type" first when written, anywhere when read, unknown keys skipped, every field
// required. Positions and sizes of "pointer" are the window's physical pixels; the sizes of
// "resize" and "window_opened" are logical pixels.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/error.h"
#include "base/json.h"

namespace halvo_sdk {

namespace overlay {

namespace json = halvolauncher::base::json;

#define HALVO_OVERLAY_TAG(S, NAME, TAG, ...)                          \
  static constexpr auto json_record() {                               \
    return json::record<S>(NAME __VA_OPT__(, ) __VA_ARGS__).tag(TAG); \
  }

// ---- game to host ----
inline constexpr double kMinScale = 0.5;
inline constexpr double kMaxScale = 4.0;

struct Hello {
  std::string token;
  double scale = 1.0;
  bool operator==(const Hello&) const = default;
  HALVO_OVERLAY_TAG(Hello, "Hello", "hello", json::field("token", &Hello::token),
                    json::field("scale", &Hello::scale))
};
struct Pointer {
  std::uint32_t window = 0;
  std::string kind;  // "move", "down", "up", "wheel", "leave"
  double x = 0;
  double y = 0;
  std::optional<std::string> button;  // "left", "right", "middle"
  double delta_y = 0;
  bool operator==(const Pointer&) const = default;
  HALVO_OVERLAY_TAG(Pointer, "Pointer", "pointer", json::field("window", &Pointer::window),
                    json::field("kind", &Pointer::kind), json::field("x", &Pointer::x),
                    json::field("y", &Pointer::y), json::field("button", &Pointer::button),
                    json::field("delta_y", &Pointer::delta_y))
};
inline constexpr int kShiftModifier = 1;
inline constexpr int kControlModifier = 2;
inline constexpr int kAltModifier = 4;
struct Key {
  std::uint32_t window = 0;
  std::string kind;      // "down", "up"
  std::int32_t key = 0;  // the Qt key code
  std::string text;
  std::int32_t modifiers = 0;
  bool operator==(const Key&) const = default;
  HALVO_OVERLAY_TAG(Key, "Key", "key", json::field("window", &Key::window),
                    json::field("kind", &Key::kind), json::field("key", &Key::key),
                    json::field("text", &Key::text), json::field("modifiers", &Key::modifiers))
};
struct Resize {
  std::uint32_t window = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const Resize&) const = default;
  HALVO_OVERLAY_TAG(Resize, "Resize", "resize", json::field("window", &Resize::window),
                    json::field("width", &Resize::width), json::field("height", &Resize::height))
};
struct CloseWindow {
  std::uint32_t window = 0;
  bool operator==(const CloseWindow&) const = default;
  HALVO_OVERLAY_TAG(CloseWindow, "CloseWindow", "close_window",
                    json::field("window", &CloseWindow::window))
};

// ---- host to game ----
struct WindowOpened {
  std::uint32_t window = 0;
  std::string title;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t min_width = 0;
  std::uint32_t min_height = 0;
  std::uint32_t drag_height = 0;
  std::uint32_t drag_right_inset = 0;
  bool operator==(const WindowOpened&) const = default;
  HALVO_OVERLAY_TAG(WindowOpened, "WindowOpened", "window_opened",
                    json::field("window", &WindowOpened::window),
                    json::field("title", &WindowOpened::title),
                    json::field("width", &WindowOpened::width),
                    json::field("height", &WindowOpened::height),
                    json::field("min_width", &WindowOpened::min_width),
                    json::field("min_height", &WindowOpened::min_height),
                    json::field("drag_height", &WindowOpened::drag_height),
                    json::field("drag_right_inset", &WindowOpened::drag_right_inset))
};
struct WindowTitle {
  std::uint32_t window = 0;
  std::string title;
  bool operator==(const WindowTitle&) const = default;
  HALVO_OVERLAY_TAG(WindowTitle, "WindowTitle", "window_title",
                    json::field("window", &WindowTitle::window),
                    json::field("title", &WindowTitle::title))
};
struct WindowClosed {
  std::uint32_t window = 0;
  bool operator==(const WindowClosed&) const = default;
  HALVO_OVERLAY_TAG(WindowClosed, "WindowClosed", "window_closed",
                    json::field("window", &WindowClosed::window))
};
struct WindowMinimized {
  std::uint32_t window = 0;
  bool operator==(const WindowMinimized&) const = default;
  HALVO_OVERLAY_TAG(WindowMinimized, "WindowMinimized", "window_minimized",
                    json::field("window", &WindowMinimized::window))
};
struct WindowRaise {
  std::uint32_t window = 0;
  bool operator==(const WindowRaise&) const = default;
  HALVO_OVERLAY_TAG(WindowRaise, "WindowRaise", "window_raise",
                    json::field("window", &WindowRaise::window))
};
struct OpenLauncher {
  bool operator==(const OpenLauncher&) const = default;
  HALVO_OVERLAY_TAG(OpenLauncher, "OpenLauncher", "open_launcher")
};

#undef HALVO_OVERLAY_TAG

}  // namespace overlay

using GameMessage = std::variant<overlay::Hello, overlay::Pointer, overlay::Key, overlay::Resize,
                                 overlay::CloseWindow>;
using HostMessage =
    std::variant<overlay::WindowOpened, overlay::WindowTitle, overlay::WindowClosed,
                 overlay::WindowMinimized, overlay::WindowRaise, overlay::OpenLauncher>;

// A game message's JSON text: the record, then its values checked (a pointer's or key's kind,
// the button, the hello's scale from 0.5 to 4).
halvolauncher::base::Result<GameMessage> read_game_message(std::string_view text);
halvolauncher::base::Result<HostMessage> read_host_message(std::string_view text);

// The whole link message (length, kind 1, JSON) of either.
halvolauncher::base::Result<std::string> encode_game_message(const GameMessage& message);
halvolauncher::base::Result<std::string> encode_host_message(const HostMessage& message);

}  // namespace halvo_sdk

template <>
inline constexpr std::string_view halvolauncher::base::json::enum_name<halvo_sdk::GameMessage> =
    "GameMessage";
template <>
inline constexpr std::string_view halvolauncher::base::json::enum_name<halvo_sdk::HostMessage> =
    "HostMessage";
