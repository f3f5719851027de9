// "/__devserver/...": the test controls. Never subject to faults or latency, never recorded.
//   GET    /__devserver/faults    the switches in force
//   POST   /__devserver/faults    {"latency_ms": N, "rules": [rule...]} adds rules (faults.h)
//   DELETE /__devserver/faults    clears every switch
//   GET    /__devserver/requests  the last requests received (method, target, headers, body)
//   DELETE /__devserver/requests  forgets them

#include "modules.h"

namespace devserver {

// Stores one request under the lock; the headers are gathered before it is taken, to keep the
// locked part short. A header name that repeats keeps its last value. Once there are more than 500
// entries the oldest are dropped.
void RequestLog::record(const Request& req) {
  json headers = json::object();
  for (const auto& [k, v] : req.headers) headers[k] = v;
  std::lock_guard lock(mutex_);
  // A body over 65536 bytes is replaced by its size, so one of 70000 bytes is kept as "<70000
  // bytes>".
  entries_.push_back(
      json{{"method", req.method},
           {"target", req.target},
           {"path", req.path},
           {"headers", headers},
           {"body", req.body.size() <= 65536 ? req.body
                                             : "<" + std::to_string(req.body.size()) + " bytes>"}});
  while (entries_.size() > 500) entries_.pop_front();
}

// Copies the entries, oldest first, under the lock, so the caller can use the result while new
// requests are being recorded.
json RequestLog::to_json() const {
  std::lock_guard lock(mutex_);
  json out = json::array();
  for (const auto& e : entries_) out.push_back(e);
  return out;
}

void RequestLog::clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

// The handlers keep references to the faults and the request log, so both must outlive the router.
void install_control(Context& ctx) {
  auto& faults = ctx.faults;
  auto& requests = ctx.requests;
  ctx.router.add("GET", "/__devserver/faults",
                 [&faults](Request&) { return json_response(200, faults.to_json()); });
  ctx.router.add("DELETE", "/__devserver/faults", [&faults](Request&) {
    faults.clear();
    return empty_response(204);
  });
  ctx.router.add("POST", "/__devserver/faults", [&faults](Request& req) {
    auto body = json_object_body(req);
    if (!body) return error_response(400, "expected a JSON object");
    // Rules gather here first and reach the faults only after every check has passed: with a bad
    // third rule, the first two are not added either.
    std::vector<FaultRule> rules;
    if (auto it = body->find("rules"); it != body->end()) {
      if (!it->is_array()) return error_response(400, "\"rules\" must be an array");
      for (const auto& v : *it) {
        std::string why;
        auto rule = FaultRule::from_json(v, &why);
        if (!rule) return error_response(400, why);
        rules.push_back(std::move(*rule));
      }
    }
    if (auto it = body->find("latency_ms"); it != body->end()) {
      // Negative, fractional and text values get 400. Without this member the latency stays as it
      // was.
      if (!it->is_number_unsigned()) return error_response(400, "\"latency_ms\" must be a count");
      faults.set_latency(it->get<int>());
    }
    for (auto& r : rules) faults.add(std::move(r));
    return json_response(200, faults.to_json());
  });
  ctx.router.add("GET", "/__devserver/requests",
                 [&requests](Request&) { return json_response(200, requests.to_json()); });
  ctx.router.add("DELETE", "/__devserver/requests", [&requests](Request&) {
    requests.clear();
    return empty_response(204);
  });
}

}  // namespace devserver
