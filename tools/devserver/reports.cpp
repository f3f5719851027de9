// Reports to moderation.
//   POST /api/reports   bearer {target_type, target_id, reason} -> 201 {id}; 400 for a body
//                       without the three texts; 401 without a session
// Reports are kept in memory; tests read what arrived from the request log.

#include "modules.h"

namespace devserver {

void install_reports(Context& ctx) {
  State& state = ctx.state;
  ctx.router.add("POST", "/api/reports", [&state](Request& req) {
    return with_session(state, req, [&](User& me) {
      auto body = json_object_body(req);
      std::optional<std::string> type, target, reason;
      if (body) {
        type = string_member(*body, "target_type");
        target = string_member(*body, "target_id");
        reason = string_member(*body, "reason");
      }
      if (!type || !target || !reason || type->empty() || target->empty())
        return error_response(400, "Denúncia inválida");
      const std::string id = "report-" + std::to_string(state.reports.size() + 1);
      state.reports.push_back(json{{"id", id},
                                   {"reporter_id", me.id},
                                   {"target_type", *type},
                                   {"target_id", *target},
                                   {"reason", *reason}});
      return json_response(201, json{{"id", id}});
    });
  });
}

}  // namespace devserver
