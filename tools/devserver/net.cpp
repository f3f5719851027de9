// The "net" area: GET /api/net/ice-servers, the STUN/TURN servers that peer-to-peer sessions
// use, as given on the command line (--ice-server).

#include "modules.h"

namespace devserver {

void install_net(Context& ctx) {
  ctx.router.add("GET", "/api/net/ice-servers", [&state = ctx.state](Request& req) {
    return with_session(state, req, [&](User&) { return json_response(200, state.ice_servers); });
  });
}

}  // namespace devserver
