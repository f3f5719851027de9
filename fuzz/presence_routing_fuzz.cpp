// The presence socket's frames through the launcher's notification handler, as the socket task
// hands them over (no UI event loop runs, so what the routing posts is dropped). The first byte
// chooses whether the friend list has loaded; then frames, each a two-byte length and its text.
// A frame that reads back writes back the same; the handler keeps the friend filter: only a
// friend's invitation with a valid address passes it (and none fills the pending slot here: an
// invitation's notice fills it as it shows), and a presence update of someone who is neither a
// friend nor the user changes no entry.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/presence_fanout.h"
#include "context/app_state.h"
#include "context/handler_context.h"
#include "core/config/file.h"
#include "core/presence/messages.h"
#include "fuzz_input.h"
#include "handlers/friends/presence_routing.h"
#include "handlers/friends/state.h"

namespace hl = halvolauncher;
namespace core = halvolauncher::core;
namespace incoming = core::presence::incoming;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// The address rule, written out on its own.
bool valid_address(std::string_view a) {
  if (a.empty() || a.size() > 255 || a[0] == '-') return false;
  for (char c : a)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
          std::string_view("-._:[]").find(c) != std::string_view::npos))
      return false;
  return true;
}

core::social::friends::FriendEntry entry(const char* id, const char* name, const char* friendship) {
  core::social::friends::FriendEntry e;
  e.user_id = id;
  e.username = name;
  e.display_name = name;
  e.status = "online";
  e.friendship_id = std::string("fr-") + id;
  e.friendship_status = friendship;
  return e;
}

struct World {
  World() {
    auto config = core::config::default_config();
    core::auth::AuthUserInfo me;
    me.id = "me";
    me.username = "alice";
    config.auth_user = me;
    config.auth_token = "token";
    ctx.app_state = hl::make_app_state(config, {}, core::GameId());
  }
  hl::HandlerContext ctx;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  halvo_fuzz::Input in(data, size);
  const bool loaded = in.byte() & 1;
  World world;
  auto& friends = *world.ctx.areas->social->friends.get();
  if (loaded)
    friends.replace_snapshot({entry("bruno-id", "bruno", "accepted"),
                              entry("carla-id", "carla", "accepted"),
                              entry("pedro-id", "pedro", "pending")});
  const auto handler = hl::main::make_presence_handler(world.ctx, {});

  while (!in.rest().empty()) {
    const std::size_t length = in.u16();
    const std::string_view rest = in.rest_text();
    const std::string frame(rest.substr(0, length));
    for (std::size_t i = 0; i < frame.size(); ++i) (void)in.byte();

    auto n = core::presence::read_notification(frame);
    if (!n) continue;
    if (auto text = core::presence::write_notification(*n)) {
      auto again = core::presence::read_notification(*text);
      check(again.has_value() && *again == *n);
    }

    const auto ignored = hl::handlers::friends::filter_notification(*n, "me", friends);
    const auto slot_before = world.ctx.areas->social->pending_invite->get();
    const auto snapshot_before = friends.snapshot();
    handler(*n);

    if (const auto* invite = std::get_if<incoming::GameInvite>(&*n)) {
      const bool accepted =
          friends.is_friend(invite->from_user_id) && valid_address(invite->connect_string);
      check(accepted == !ignored.has_value());
      check(world.ctx.areas->social->pending_invite->get() == slot_before);
    }
    if (const auto* update = std::get_if<incoming::PresenceUpdate>(&*n)) {
      const bool stranger = update->user_id != "me" && !friends.is_friend(update->user_id);
      check(stranger == ignored.has_value());
      if (stranger) check(friends.snapshot() == snapshot_before);
    }
    if (!loaded) check(!friends.snapshot_loaded());
  }
  return 0;
}
