/*
 * Turns a ServerMessage into one compact JSON line ending in a line feed, and parses such a line
 * back.
 */
#include "halvo_sdk/server_message.h"

namespace halvo_sdk {

Result<std::string> write_server_message(const ServerMessage& message) {
  auto text = json::write_compact(message);
  if (!text) return text;
  text->push_back('\n');
  return text;
}

Result<ServerMessage> read_server_message(std::string_view line) {
  return json::read<ServerMessage>(line, json::ReadOptions::wire());
}

}  // namespace halvo_sdk
