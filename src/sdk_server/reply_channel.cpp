#include "sdk_server/reply_channel.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "core/logging/logging.h"
#include "halvo_sdk/framing.h"

namespace halvolauncher::sdk_server {

namespace {
constexpr core::logging::Logger kLogger{"halvolauncher::sdk_server"};

std::size_t cost_of(const std::string& line) { return line.size() + kQueuedLineOverhead; }
}  // namespace

SharedLine serialize_line(const halvo_sdk::ServerMessage& message) {
  auto line = halvo_sdk::write_server_message(message);
  if (!line) {
    kLogger.warn("Dropped an SDK message that cannot be written",
                 {{"error", line.error().chain()}});
    return nullptr;
  }
  // The game would drop the connection at a longer line: the message is dropped instead.
  if (line->size() > halvo_sdk::kMaxLineBytes) {
    kLogger.warn("Dropped an SDK message longer than one line", {{"bytes", line->size()}});
    return nullptr;
  }
  return std::make_shared<const std::string>(std::move(*line));
}

namespace detail {

// The queue and its bound, shared by the senders and the receiver.
struct ChannelState {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<SharedLine> queue;
  std::size_t queued_bytes = 0;
  std::size_t limit = kMaxQueuedReplyBytes;
  std::size_t senders = 0;
  bool receiver_closed = false;
  bool overflowed = false;
  std::function<void()> on_overflow;
};
// Counts the live copies of one sender: the last one's drop wakes the receiver.
struct SenderToken {
  explicit SenderToken(std::shared_ptr<ChannelState> state);
  ~SenderToken();
  SenderToken(const SenderToken&) = delete;
  SenderToken& operator=(const SenderToken&) = delete;
  std::shared_ptr<ChannelState> state;
};

SenderToken::SenderToken(std::shared_ptr<ChannelState> s) : state(std::move(s)) {
  std::lock_guard lock(state->mutex);
  ++state->senders;
}

SenderToken::~SenderToken() {
  std::lock_guard lock(state->mutex);
  if (--state->senders == 0) state->ready.notify_all();
}

}  // namespace detail

bool ReplySender::send(const halvo_sdk::ServerMessage& message) const {
  if (!token_) return false;
  return send_line(serialize_line(message));
}

bool ReplySender::send_line(const SharedLine& line) const {
  if (!token_) return false;
  auto& state = *token_->state;
  std::deque<SharedLine> dropped;
  std::function<void()> on_overflow;
  {
    std::unique_lock lock(state.mutex);
    if (state.receiver_closed) return false;
    if (!line) return true;
    const std::size_t cost = cost_of(*line);
    if (state.queued_bytes == 0 || state.queued_bytes + cost <= state.limit) {
      const bool was_empty = state.queue.empty();
      state.queue.push_back(line);
      state.queued_bytes += cost;
      lock.unlock();
      // The receiver waits only on an empty queue.
      if (was_empty) state.ready.notify_one();
      return true;
    }
    state.receiver_closed = true;
    state.overflowed = true;
    state.queued_bytes = 0;
    dropped.swap(state.queue);
    on_overflow = std::exchange(state.on_overflow, nullptr);
    state.ready.notify_all();
  }
  // The queue is freed and the connection ended outside the lock.
  dropped.clear();
  if (on_overflow) on_overflow();
  return false;
}

bool ReplySender::same_channel(const ReplySender& other) const {
  return token_ && other.token_ && token_->state == other.token_->state;
}

std::size_t ReplySender::queued_bytes() const {
  if (!token_) return 0;
  std::lock_guard lock(token_->state->mutex);
  return token_->state->queued_bytes;
}

bool ReplySender::overflowed() const {
  if (!token_) return false;
  std::lock_guard lock(token_->state->mutex);
  return token_->state->overflowed;
}

ReplyReceiver::~ReplyReceiver() { close(); }

bool ReplyReceiver::receive_some(std::vector<SharedLine>& lines, std::size_t max_bytes) {
  lines.clear();
  if (!state_) return false;
  std::unique_lock lock(state_->mutex);
  const auto has_work = [&] {
    return !state_->queue.empty() || state_->senders == 0 || state_->receiver_closed;
  };
  // Pushes come in bursts: a writer that has just drained its queue looks again for a moment
  // before it sleeps, so a burst does not pay a wake-up per line on the sender's thread.
  for (int spin = 0; spin < 64 && !has_work(); ++spin) {
    lock.unlock();
    std::this_thread::yield();
    lock.lock();
  }
  state_->ready.wait(lock, has_work);
  if (state_->queue.empty() || state_->receiver_closed) return false;
  std::size_t taken = 0;
  while (!state_->queue.empty() &&
         (lines.empty() || taken + state_->queue.front()->size() <= max_bytes)) {
    taken += state_->queue.front()->size();
    state_->queued_bytes -= cost_of(*state_->queue.front());
    lines.push_back(std::move(state_->queue.front()));
    state_->queue.pop_front();
  }
  return true;
}

void ReplyReceiver::close() {
  if (!state_) return;
  std::deque<SharedLine> dropped;
  std::function<void()> on_overflow;
  {
    std::lock_guard lock(state_->mutex);
    state_->receiver_closed = true;
    state_->queued_bytes = 0;
    dropped.swap(state_->queue);
    on_overflow = std::exchange(state_->on_overflow, nullptr);
  }
}

ReplyChannel ReplyChannel::create(std::function<void()> on_overflow, std::size_t limit) {
  auto state = std::make_shared<detail::ChannelState>();
  state->limit = limit;
  state->on_overflow = std::move(on_overflow);
  return ReplyChannel{ReplySender(std::make_shared<detail::SenderToken>(state)),
                      ReplyReceiver(state)};
}

}  // namespace halvolauncher::sdk_server
