/*
 * Turns game messages into JSON lines and back, and defines the one message comparison that is not
 * defaulted.
 */
#include "halvo_sdk/client_message.h"

#include <bit>

namespace halvo_sdk {

bool client::StoreStats::operator==(const StoreStats& other) const {
  // The sizes must match before the loop, which stops on b alone and steps a without its own end
  // check.
  if (request_id != other.request_id || achievements != other.achievements ||
      stats.size() != other.stats.size())
    return false;
  auto a = stats.begin();
  for (auto b = other.stats.begin(); b != other.stats.end(); ++a, ++b) {
    // Bitwise, 0.0 and -0.0 differ, although == calls them equal.
    if (a->first != b->first ||
        std::bit_cast<std::uint64_t>(a->second) != std::bit_cast<std::uint64_t>(b->second))
      return false;
  }
  return true;
}

Result<std::string> write_client_message(const ClientMessage& message) {
  auto text = json::write_compact(message);
  if (!text) return text;
  text->push_back('\n');
  return text;
}

Result<ClientMessage> read_client_message(std::string_view line) {
  return json::read<ClientMessage>(line, json::ReadOptions::wire());
}

}  // namespace halvo_sdk
