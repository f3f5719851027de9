#include "core/presence/messages.h"

#include "core/presence/bounds.h"

namespace halvolauncher::core::presence {

base::Result<std::string> write_client_message(const WsClientMessage& message) {
  return base::json::write_compact(message);
}

base::Result<WsServerNotification> read_notification(std::string_view frame) {
  auto n = base::json::read<WsServerNotification>(frame, base::json::ReadOptions::wire());
  // The texts are cut to their records' bounds (core/presence/bounds.h) as they are read: every
  // subscriber of the channel gets them.
  if (n) bound_texts(*n);
  return n;
}

base::Result<std::string> write_notification(const WsServerNotification& notification) {
  return base::json::write_compact(notification);
}

base::Result<WsClientMessage> read_client_message(std::string_view frame) {
  return base::json::read<WsClientMessage>(frame, base::json::ReadOptions::wire());
}

}  // namespace halvolauncher::core::presence
