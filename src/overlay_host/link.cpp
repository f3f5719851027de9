/*
 * Runs the two directions of the game link on two threads over one shared stream. The reader
 * thread parses each incoming message and posts it to the UI thread until the link ends or a
 * message is at fault; either way it posts the end callback once and returns. Outgoing messages
 * are encoded on the caller's thread and queued on the pump, so start_pump has to come before the
 * first send.
 */
#include "overlay_host/link.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <variant>

#include "core/logging/logging.h"
#include "overlay_host/overlay_host.h"
#include "platform/thread_name.h"
#include "ui/post.h"

namespace halvolauncher::overlay_host {

namespace {

constexpr core::logging::Logger kLogger{kLogTarget};
constexpr std::size_t kReadChunk = 64 * 1024;

}  // namespace

halvo_sdk::LinkReader link_reader(const std::shared_ptr<platform::Stream>& stream) {
  return halvo_sdk::LinkReader([stream](std::span<char> buffer) -> std::optional<std::size_t> {
    // The smaller size wins, so the bytes fit the caller's buffer: a 100 KiB buffer asks for 64
    // KiB, a 10-byte one for 10 bytes.
    auto bytes = stream->read_some(std::min(buffer.size(), kReadChunk));
    if (!bytes) return std::nullopt;
    std::copy(bytes->begin(), bytes->end(), buffer.begin());
    return bytes->size();
  });
}

void GameLink::start_pump(std::function<void()> on_broken) {
  pump_ = std::make_unique<FramePump>(
      [stream = stream_](std::string_view bytes) { return bool(stream->write_all(bytes)); },
      std::move(on_broken));
}

void GameLink::start_reader(std::function<void(halvo_sdk::GameMessage)> on_message,
                            std::function<void(int, const std::string&)> on_end) {
  // The thread captures this copy and not the GameLink, so the stream lives for as long as the
  // reader uses it.
  auto stream = stream_;
  reader_ = std::thread([on_message = std::move(on_message), on_end = std::move(on_end), stream] {
    platform::set_current_thread_name("overlay-link");
    auto reader = link_reader(stream);
    while (true) {
      auto message = read_message(reader);
      std::optional<std::string> fault;
      std::optional<halvo_sdk::GameMessage> parsed;
      if (!message) {
        fault = message.error().chain();
      } else if (!*message) {
        ui::post([on_end] { on_end(0, std::string(kLinkClosedLog)); });
        return;
      } else if (const auto* json = std::get_if<halvo_sdk::LinkJson>(&**message)) {
        auto m = halvo_sdk::read_game_message(json->text);
        if (m)
          parsed = std::move(*m);
        else
          fault = m.error().chain();
      } else {
        // The link's other kind of message carries a frame, and frames travel only from the host
        // to the game.
        fault = "a frame from the game";
      }
      if (fault) {
        stream->shutdown();
        ui::post([on_end, text = std::string(kLinkErrorLog) + *fault] { on_end(1, text); });
        return;
      }
      // `parsed` holds a message here: each path that leaves it empty has returned or set a fault.
      ui::post([on_message, m = std::move(*parsed)]() mutable { on_message(std::move(m)); });
    }
  });
}

void GameLink::stop() {
  // The shutdown comes first because it ends a read still waiting for the game; without it the
  // join could wait for the game's next message.
  stream_->shutdown();
  if (reader_.joinable()) reader_.join();
  if (pump_) pump_->stop();
}

void GameLink::tell_game(const halvo_sdk::HostMessage& message) {
  auto bytes = halvo_sdk::encode_host_message(message);
  if (!bytes) {
    kLogger.warn("Cannot write an overlay message", {{"error", bytes.error().chain()}});
    return;
  }
  pump_->send(std::move(*bytes));
}

void GameLink::send_frame(WindowId id, Pixels picture, Rect changed) {
  pump_->send_frame(id, std::move(picture), changed);
}

}  // namespace halvolauncher::overlay_host
