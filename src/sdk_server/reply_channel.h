#pragma once

// The reply channel of one game connection: an unbounded first-in-first-out queue of
// ServerMessage values with many senders and one receiver (the connection's writer thread).
//
// Senders are cheap copies; sending never blocks. The receiver ends when every sender is gone
// and the queue is drained, or when it is closed; after that every send fails, which is how a
// push notices that the writer has stopped. Thread-safe.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "halvo_sdk/server_message.h"

namespace halvolauncher::sdk_server {

namespace detail {
struct ChannelState {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<halvo_sdk::ServerMessage> queue;
  std::size_t senders = 0;
  bool receiver_closed = false;
};
// Counts the live copies of one sender: the last one's drop wakes the receiver.
struct SenderToken {
  explicit SenderToken(std::shared_ptr<ChannelState> state);
  ~SenderToken();
  SenderToken(const SenderToken&) = delete;
  SenderToken& operator=(const SenderToken&) = delete;
  std::shared_ptr<ChannelState> state;
};
}  // namespace detail

class ReplySender {
 public:
  ReplySender() = default;
  // Queues a copy; false when the receiver has closed (the writer stopped) or no channel exists.
  bool send(halvo_sdk::ServerMessage message) const;
  // The same channel, as in the list of live connections.
  bool same_channel(const ReplySender& other) const;
  explicit operator bool() const { return token_ != nullptr; }

 private:
  friend struct ReplyChannel;
  explicit ReplySender(std::shared_ptr<detail::SenderToken> token) : token_(std::move(token)) {}
  std::shared_ptr<detail::SenderToken> token_;
};

class ReplyReceiver {
 public:
  ReplyReceiver() = default;
  ReplyReceiver(ReplyReceiver&&) noexcept = default;
  ReplyReceiver& operator=(ReplyReceiver&&) noexcept = default;
  ~ReplyReceiver();
  // Waits for the next message; none once every sender is gone and the queue is empty.
  std::optional<halvo_sdk::ServerMessage> receive();
  // Refuses every later send and drops what is queued.
  void close();

 private:
  friend struct ReplyChannel;
  explicit ReplyReceiver(std::shared_ptr<detail::ChannelState> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::ChannelState> state_;
};

struct ReplyChannel {
  ReplySender sender;
  ReplyReceiver receiver;
  static ReplyChannel create();
};

}  // namespace halvolauncher::sdk_server
