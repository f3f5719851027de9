/*
 * Builds the two floods as data: a frame, how often to send it, the paths one refresh asks for and
 * a check that a refresh is running. A caller first puts the store on the services, then hands
 * that same store to the flood builder, so the purchase check watches the object that the services
 * use.
 */
#include "support/refresh_floods.h"

#include "handlers/friends/state.h"

namespace halvotest {

namespace hl = halvolauncher;
using nlohmann::json;

std::shared_ptr<hl::handlers::store::StoreWork> put_launcher_store(
    const hl::HandlerContext& ctx, const std::shared_ptr<hl::Services>& services) {
  auto store = std::make_shared<hl::handlers::store::StoreWork>(ctx, services);
  // The services and the caller share one object; a second one would leave the purchase check
  // watching a store that no handler drives.
  services->store = store;
  return store;
}

std::vector<RefreshFlood> refresh_floods(
    const hl::HandlerContext& ctx, const std::shared_ptr<hl::handlers::store::StoreWork>& store) {
  // The purchase check holds the store by shared pointer and so keeps it alive, while the friends
  // check holds only the address of `ctx` and looks up its services at each call.
  return {
      {"purchase notifications",
       json{{"type", "notification"},
            {"notification",
             {{"id", "n-flood"},
              {"kind", "purchase"},
              {"title", "Compra aprovada"},
              {"body", "Stonewake"},
              {"actor_username", nullptr},
              {"created_at", "2026-01-01T10:00:00Z"},
              {"read", false}}}},
       5000,
       {"/api/users/me", "/api/store/catalog"},
       [store] { return store->refreshing(); }},
      {"friend_request_received",
       json{{"type", "friend_request_received"},
            {"friendship_id", "f-flood"},
            {"from_user_id", "0d0d0d0d-0000-4000-8000-000000000000"},
            {"from_username", "spam"},
            {"from_display_name", "Spam"},
            {"from_account_id", 99999},
            {"from_avatar_url", ""},
            {"sent_at", "2026-01-01T10:00:00Z"}},
       20000,
       {"/api/friends", "/api/friends/blocked", "/api/chat/unread"},
       [ctx = &ctx] { return ctx->areas->social->friends->refresh_flight.running(); }},
  };
}

}  // namespace halvotest
