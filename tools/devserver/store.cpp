// The store catalog of the data folder (store/catalog.json), served without authorisation.
//   GET /api/store/catalog   -> [StoreGame...]

#include "modules.h"

namespace devserver {

void install_store(Context& ctx) {
  State& state = ctx.state;
  ctx.router.add("GET", "/api/store/catalog", [&state](Request&) {
    std::lock_guard lock(state.mutex);
    return json_response(200, state.store_games);
  });
}

}  // namespace devserver
