#pragma once

// The game's end of the overlay link, shared by the example games: the overlay's windows as
// pictures composed from the host's frames, the host's messages by type and window, and the
// connection to the endpoint that "open_overlay_ui" answered with.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "halvo_sdk/local_socket.h"
#include "halvo_sdk/overlay_link.h"
#include "halvo_sdk/overlay_messages.h"
#include "halvo_sdk/server_message.h"

namespace halvo_examples {

template <class... F>
struct Overload : F... {
  using F::operator()...;
};

// One line of the launcher's message, without its line feed ("?" when it cannot be written).
inline std::string describe(const halvo_sdk::ServerMessage& message) {
  auto line = halvo_sdk::write_server_message(message);
  if (!line) return "?";
  line->pop_back();  // the line feed
  return *line;
}

// A picture of one window: premultiplied B, G, R, A bytes, rows top to bottom.
struct Picture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
  const std::uint8_t* at(std::uint32_t x, std::uint32_t y) const {
    return pixels.data() + (std::size_t(y) * width + x) * 4;
  }
  bool contains(std::uint32_t x, std::uint32_t y) const { return x < width && y < height; }
};

// Copies a frame's rectangle into its window's picture; a frame of another buffer size starts
// the picture again (transparent). A rectangle outside the buffer changes nothing.
inline void compose(Picture& picture, const halvo_sdk::LinkFrame& frame) {
  const auto& h = frame.header;
  if (picture.width != h.width || picture.height != h.height) {
    picture.width = h.width;
    picture.height = h.height;
    picture.pixels.assign(std::size_t(h.width) * h.height * 4, 0);
  }
  if (h.x + std::uint64_t(h.rect_width) > h.width || h.y + std::uint64_t(h.rect_height) > h.height)
    return;
  for (std::uint32_t row = 0; row < h.rect_height; ++row)
    std::memcpy(picture.pixels.data() + (std::size_t(h.y + row) * h.width + h.x) * 4,
                frame.pixels.data() + std::size_t(row) * h.rect_width * 4,
                std::size_t(h.rect_width) * 4);
}

// The host message's type tag and the window it is about (none for "open_launcher").
inline std::pair<std::string, std::optional<std::uint32_t>> type_and_window(
    const halvo_sdk::HostMessage& m) {
  namespace ov = halvo_sdk::overlay;
  return std::visit(
      Overload{
          [](const ov::WindowOpened& v) {
            return std::pair{std::string("window_opened"), std::optional(v.window)};
          },
          [](const ov::WindowTitle& v) {
            return std::pair{std::string("window_title"), std::optional(v.window)};
          },
          [](const ov::WindowClosed& v) {
            return std::pair{std::string("window_closed"), std::optional(v.window)};
          },
          [](const ov::WindowMinimized& v) {
            return std::pair{std::string("window_minimized"), std::optional(v.window)};
          },
          [](const ov::WindowRaise& v) {
            return std::pair{std::string("window_raise"), std::optional(v.window)};
          },
          [](const ov::OpenLauncher&) {
            return std::pair{std::string("open_launcher"), std::optional<std::uint32_t>()};
          },
      },
      m);
}

// Writes one of the game's messages on the link; false when it cannot be encoded or written.
inline bool send_link_message(halvo_sdk::LocalStream& stream, const halvo_sdk::GameMessage& m) {
  auto bytes = halvo_sdk::encode_game_message(m);
  return bytes && stream.write_all(*bytes);
}

// Connects to the overlay host's endpoint. The host starts listening shortly after the launcher
// answered "open_overlay_ui": tried every 20 ms until `deadline` or until `cancel` is set. The
// error is the sentence to show: an endpoint that does not read, or a host that never listened.
struct LinkConnect {
  std::optional<halvo_sdk::LocalStream> stream;
  std::string error;
};
inline LinkConnect connect_overlay_link(const std::string& endpoint,
                                        std::chrono::steady_clock::time_point deadline,
                                        const std::atomic<bool>* cancel = nullptr) {
  LinkConnect out;
  auto path = halvo_sdk::endpoint_name(endpoint);
  if (!path) {
    out.error = path.error().chain();
    return out;
  }
  while (!out.stream && std::chrono::steady_clock::now() < deadline &&
         !(cancel != nullptr && cancel->load())) {
    if (auto s = halvo_sdk::LocalStream::connect(*path))
      out.stream.emplace(std::move(*s));
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!out.stream) out.error = "the overlay host never listened";
  return out;
}

}  // namespace halvo_examples
