// The strict record reader on outside text: the generic document (whole and prefix readings)
// and the records of the configuration file, a game manifest, the presence messages and the SDK
// messages. Whatever reads must write again and read back to the same record.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/json.h"
#include "core/config/file.h"
#include "core/content/records.h"
#include "core/presence/messages.h"
#include "halvo_sdk/client_message.h"
#include "halvo_sdk/server_message.h"

namespace {

namespace json = halvolauncher::base::json;
namespace config = halvolauncher::core::config;
namespace content = halvolauncher::core::content;
namespace presence = halvolauncher::core::presence;

void check(bool ok) {
  if (!ok) std::abort();
}

// A record that reads is written and read back unchanged.
template <class T, class Read, class Write>
void round_trip(std::string_view text, Read read, Write write) {
  auto first = read(text);
  if (!first) return;
  auto written = write(*first);
  check(written.has_value());
  auto again = read(*written);
  check(again.has_value());
  check(*again == *first);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);

  // The value a prefix reading ends at reads alone to the same document.
  if (auto prefix = json::parse_prefix(text)) {
    check(prefix->consumed <= text.size());
    auto alone = json::parse(text.substr(0, prefix->consumed));
    check(alone.has_value());
    check(*alone == prefix->value);
  }
  if (auto whole = json::parse(text, json::ReadOptions::wire())) {
    auto prefix = json::parse_prefix(text, json::ReadOptions::wire());
    check(prefix.has_value());
    check(prefix->value == *whole);
  }

  round_trip<config::LauncherConfig>(
      text, [](std::string_view t) { return json::read<config::LauncherConfig>(t); },
      [](const config::LauncherConfig& c) { return json::write_pretty(c); });
  (void)config::read_config(text);
  round_trip<content::GameManifest>(
      text, [](std::string_view t) { return content::read_manifest(t); },
      [](const content::GameManifest& m) { return json::write_compact(m); });
  round_trip<presence::WsServerNotification>(
      text, [](std::string_view t) { return presence::read_notification(t); },
      [](const presence::WsServerNotification& n) { return presence::write_notification(n); });
  round_trip<presence::WsClientMessage>(
      text, [](std::string_view t) { return presence::read_client_message(t); },
      [](const presence::WsClientMessage& m) { return presence::write_client_message(m); });
  // SDK lines are written with their line feed and read trimmed.
  round_trip<halvo_sdk::ClientMessage>(
      text, [](std::string_view t) { return halvo_sdk::read_client_message(t); },
      [](const halvo_sdk::ClientMessage& m) {
        auto line = halvo_sdk::write_client_message(m);
        if (line && !line->empty() && line->back() == '\n') line->pop_back();
        return line;
      });
  round_trip<halvo_sdk::ServerMessage>(
      text, [](std::string_view t) { return halvo_sdk::read_server_message(t); },
      [](const halvo_sdk::ServerMessage& m) {
        auto line = halvo_sdk::write_server_message(m);
        if (line && !line->empty() && line->back() == '\n') line->pop_back();
        return line;
      });
  return 0;
}
