#include "core/presence/messages.h"

namespace halvolauncher::core::presence {

base::Result<std::string> write_client_message(const WsClientMessage& message) {
  return base::json::write_compact(message);
}

base::Result<WsServerNotification> read_notification(std::string_view frame) {
  return base::json::read<WsServerNotification>(frame, base::json::ReadOptions::wire());
}

base::Result<std::string> write_notification(const WsServerNotification& notification) {
  return base::json::write_compact(notification);
}

base::Result<WsClientMessage> read_client_message(std::string_view frame) {
  return base::json::read<WsClientMessage>(frame, base::json::ReadOptions::wire());
}

}  // namespace halvolauncher::core::presence
