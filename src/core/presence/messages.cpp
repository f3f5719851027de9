#include "core/presence/messages.h"

namespace halvolauncher::core::presence {

Result<std::string> write_client_message(const WsClientMessage& message) {
  return json::write_compact(message);
}

Result<WsServerNotification> read_notification(std::string_view frame) {
  return json::read<WsServerNotification>(frame, json::ReadOptions::wire());
}

Result<std::string> write_notification(const WsServerNotification& notification) {
  return json::write_compact(notification);
}

Result<WsClientMessage> read_client_message(std::string_view frame) {
  return json::read<WsClientMessage>(frame, json::ReadOptions::wire());
}

}  // namespace halvolauncher::core::presence
