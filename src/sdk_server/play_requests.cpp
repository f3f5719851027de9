// The requests about playing with others: the game's rich presence, the world it hosts, joining
// a friend and inviting one.

#include <optional>
#include <string>
#include <utility>

#include "base/text.h"
#include "sdk_server/requests.h"

namespace halvolauncher::sdk_server {

namespace {

namespace cm = halvo_sdk::client;
namespace sm = halvo_sdk::server;

// Publishes the game's rich presence on the blocking pool, once at a time: changes made while a
// publish runs are published by one more run after it, with the latest text.
void request_presence_sync(const SharedServer& server) {
  if (!server->state->begin_presence_sync()) return;
  auto run = [server] {
    do {
      server->context.host->sync_presence(server->context);
    } while (server->state->end_presence_sync());
  };
  core::runtime::Runtime* runtime = server->context.runtime;
  if (runtime != nullptr && !runtime->is_shut_down())
    runtime->spawn_blocking(std::move(run));
  else
    run();
}

}  // namespace

bool Dispatcher::operator()(const cm::SetRichPresence& m) const {
  std::optional<std::string> text;
  if (m.text) text = std::string(base::text::character_prefix(*m.text, kMaxRichPresenceCharacters));
  // The same text again changes nothing and publishes nothing.
  const bool changed = ctx.state->with([&](AppStateData& d) {
    if (!d.running_game || d.running_game->rich_presence == text) return false;
    d.running_game->rich_presence = text;
    return true;
  });
  if (changed) request_presence_sync(server);
  return true;
}

bool Dispatcher::operator()(const cm::Hosting& m) const {
  if (m.address.size() > kMaxHostingAddressBytes) return true;
  ctx.host->on_game_hosting(session.game_id, m.address);
  return true;
}

bool Dispatcher::operator()(const cm::JoinFriend& m) const {
  return run_job(m.request_id, "join\n" + m.user_id,
                 [host = ctx.host, game_id = core::GameId(session.game_id),
                  token = session.session_token, m](Give& give) {
                   base::Result<std::string> address = host->join_friend(m.user_id, game_id, token);
                   if (!address) return give(sm::Error{m.request_id, text_of(address.error())});
                   give(sm::JoinReady{m.request_id, *address});
                 });
}

bool Dispatcher::operator()(const cm::InviteFriend& m) const {
  return run_job(
      std::nullopt, "invite\n" + m.user_id,
      [client = session.backend, host = ctx.host, state = ctx.state, server_state = server->state,
       user_id = m.user_id, game_id = session.game_id, token = session.session_token](Give&) {
        invite_friend(*client, host->presence_for_session(token), user_id, game_id, token, state,
                      server_state.get());
      });
}

}  // namespace halvolauncher::sdk_server
