#pragma once

// The reply channel of one game connection: a first-in-first-out queue of written lines (one
// JSON line per ServerMessage) with many senders and one receiver (the connection's writer
// thread).
//
// Senders are cheap copies; sending never blocks. The bytes a channel holds are bounded: a send
// that would take the queue past its bound closes the channel instead, drops what is queued and
// runs the channel's overflow action (which ends the connection), so a game that never reads
// its replies costs at most the bound. A message is always taken when the queue is empty, so
// one large reply to a game that reads still goes through.
//
// The receiver ends when every sender is gone and the queue is drained, or when it is closed;
// after that every send fails, which is how a push notices that the writer has stopped.
// Thread-safe.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "halvo_sdk/server_message.h"

namespace halvolauncher::sdk_server {

// The default bound of the bytes queued on one connection.
inline constexpr std::size_t kMaxQueuedReplyBytes = 4 * 1024 * 1024;
// What one queued line costs beyond its bytes (queue slot, shared text, allocator headers):
// counted so that a flood of tiny replies is bounded by the memory it really takes.
inline constexpr std::size_t kQueuedLineOverhead = 96;

using SharedLine = std::shared_ptr<const std::string>;

// One message as the line that the writer writes; none when it cannot be written or is longer
// than a game reads (halvo_sdk::kMaxLineBytes), logged.
SharedLine serialize_line(const halvo_sdk::ServerMessage& message);

namespace detail {
// The queue and its bound, shared by the senders and the receiver.
struct ChannelState;
// Counts the live copies of one sender: the last one's drop wakes the receiver.
struct SenderToken;
}  // namespace detail

class ReplySender {
 public:
  ReplySender() = default;
  // Queues the message's line; false when the receiver has closed (the writer stopped, or the
  // bound was passed) or no channel exists. A message that cannot be written is dropped (true).
  bool send(const halvo_sdk::ServerMessage& message) const;
  // Queues a line already written (a push shares one line among all connections).
  bool send_line(const SharedLine& line) const;
  // The same channel, as in the list of live connections.
  bool same_channel(const ReplySender& other) const;
  // The bytes queued now, each line with its overhead.
  std::size_t queued_bytes() const;
  // True once a send passed the bound and closed the channel.
  bool overflowed() const;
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
  // Waits for lines, then takes the queued lines in order, as many as fit in `max_bytes` (one at
  // least); false once every sender is gone and the queue is empty, or once the channel is
  // closed.
  bool receive_some(std::vector<SharedLine>& lines, std::size_t max_bytes);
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
  // `on_overflow` runs once, on the sending thread and outside the channel's lock, when a send
  // passes `limit`.
  static ReplyChannel create(std::function<void()> on_overflow = {},
                             std::size_t limit = kMaxQueuedReplyBytes);
};

}  // namespace halvolauncher::sdk_server
