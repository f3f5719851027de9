#pragma once

// The overlay host's link to the game once its hello is accepted: "overlay-link" reads the
// game's messages and hands each to the UI thread; the frame pump ("overlay-pump") writes the
// host's messages and the windows' frames.

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "halvo_sdk/overlay_link.h"
#include "halvo_sdk/overlay_messages.h"
#include "overlay_host/actions.h"
#include "overlay_host/frames.h"
#include "platform/socket_stream.h"

namespace halvolauncher::overlay_host {

// Reads the link's messages from the stream, at most one chunk per read.
halvo_sdk::LinkReader link_reader(const std::shared_ptr<platform::Stream>& stream);

class GameLink {
 public:
  explicit GameLink(std::shared_ptr<platform::Stream> stream) : stream_(std::move(stream)) {}
  GameLink(const GameLink&) = delete;
  GameLink& operator=(const GameLink&) = delete;

  // Starts the frame pump; `on_broken` runs on the pump thread after its first failed write.
  void start_pump(std::function<void()> on_broken);
  // Starts "overlay-link". Both callbacks run on the UI thread: `on_message` for each of the
  // game's messages, `on_end` once at the link's end (0 when the game closed it, 1 with the log
  // text of a bad message, after which the stream is shut down).
  void start_reader(std::function<void(halvo_sdk::GameMessage)> on_message,
                    std::function<void(int, const std::string&)> on_end);
  // Ends the link: shuts the stream down, joins the reader and writes what the pump holds.
  void stop();

  // Queues one message for the game (a message that cannot be encoded is logged and dropped).
  void tell_game(const halvo_sdk::HostMessage& message);
  void send_frame(WindowId id, Pixels picture, Rect changed);

 private:
  std::shared_ptr<platform::Stream> stream_;
  std::unique_ptr<FramePump> pump_;
  std::thread reader_;
};

}  // namespace halvolauncher::overlay_host
