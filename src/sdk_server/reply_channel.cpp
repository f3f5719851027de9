#include "sdk_server/reply_channel.h"

namespace halvolauncher::sdk_server {

namespace detail {

SenderToken::SenderToken(std::shared_ptr<ChannelState> s) : state(std::move(s)) {
  std::lock_guard lock(state->mutex);
  ++state->senders;
}

SenderToken::~SenderToken() {
  std::lock_guard lock(state->mutex);
  if (--state->senders == 0) state->ready.notify_all();
}

}  // namespace detail

bool ReplySender::send(halvo_sdk::ServerMessage message) const {
  if (!token_) return false;
  auto& state = *token_->state;
  {
    std::lock_guard lock(state.mutex);
    if (state.receiver_closed) return false;
    state.queue.push_back(std::move(message));
  }
  state.ready.notify_one();
  return true;
}

bool ReplySender::same_channel(const ReplySender& other) const {
  return token_ && other.token_ && token_->state == other.token_->state;
}

ReplyReceiver::~ReplyReceiver() { close(); }

std::optional<halvo_sdk::ServerMessage> ReplyReceiver::receive() {
  if (!state_) return std::nullopt;
  std::unique_lock lock(state_->mutex);
  state_->ready.wait(lock, [&] {
    return !state_->queue.empty() || state_->senders == 0 || state_->receiver_closed;
  });
  if (state_->queue.empty() || state_->receiver_closed) return std::nullopt;
  auto message = std::move(state_->queue.front());
  state_->queue.pop_front();
  return message;
}

void ReplyReceiver::close() {
  if (!state_) return;
  std::lock_guard lock(state_->mutex);
  state_->receiver_closed = true;
  state_->queue.clear();
}

ReplyChannel ReplyChannel::create() {
  auto state = std::make_shared<detail::ChannelState>();
  return ReplyChannel{ReplySender(std::make_shared<detail::SenderToken>(state)),
                      ReplyReceiver(state)};
}

}  // namespace halvolauncher::sdk_server
