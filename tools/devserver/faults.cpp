/*
 * Parses fault rules from JSON, keeps them in a list and works out how a matching request is
 * disturbed. Faults::take() returns a copy of the first matching rule plus its wire part; from
 * such a rule canned_response() decides whether it answers by itself, and apply_body_faults()
 * alters the answer. The rules, the global latency and the release flag share one mutex.
 */
#include "faults.h"

#include <string_view>

namespace devserver {

std::string_view reason_phrase(int status);  // server.cpp

// Unknown keys are errors, so a misspelt switch is reported and not ignored.
std::optional<FaultRule> FaultRule::from_json(const json& v, std::string* error) {
  auto fail = [&](const char* why) -> std::optional<FaultRule> {
    if (error) *error = why;
    return std::nullopt;
  };
  if (!v.is_object()) return fail("a fault rule is a JSON object");
  FaultRule r;
  auto path = string_member(v, "path");
  if (!path || path->empty()) return fail("a fault rule needs a \"path\" text");
  r.path = *path;
  for (const auto& [key, value] : v.items()) {
    // Each branch tests the JSON type before get(), and "(assignment, true)" lets an assignment
    // end a condition. "times": 0 fails its >= 1 test, so -1 comes only from leaving the key out.
    // "body" and "body_hex" fill the same field, so the one visited last wins.
    bool ok = true;
    if (key == "path")
      continue;
    else if (key == "method")
      ok = value.is_string() && (r.method = value.get<std::string>(), true);
    else if (key == "times")
      ok = value.is_number_integer() && (r.times = value.get<int>()) >= 1;
    else if (key == "status")
      ok = value.is_number_integer() &&
           (r.status = value.get<int>(), *r.status >= 100 && *r.status <= 999);
    else if (key == "body")
      ok = value.is_string() && (r.body = value.get<std::string>(), true);
    else if (key == "body_hex")
      ok = value.is_string() && (r.body = hex_decode(value.get<std::string>()));
    else if (key == "content_type")
      ok = value.is_string() && (r.content_type = value.get<std::string>(), true);
    else if (key == "html")
      ok = value.is_boolean() && (r.html = value.get<bool>(), true);
    else if (key == "trailing")
      ok = value.is_string() && (r.trailing = value.get<std::string>(), true);
    else if (key == "latency_ms")
      ok = value.is_number_unsigned() && (r.latency_ms = value.get<int>(), true);
    else if (key == "stall_after")
      ok = value.is_number_unsigned() && (r.stall_after = value.get<std::size_t>(), true);
    else if (key == "stall_ms")
      ok = value.is_number_unsigned() && (r.stall_ms = value.get<int>(), true);
    else if (key == "close_after")
      ok = value.is_number_unsigned() && (r.close_after = value.get<std::size_t>(), true);
    else if (key == "drop")
      ok = value.is_boolean() && (r.drop = value.get<bool>(), true);
    else if (key == "reset")
      ok = value.is_boolean() && (r.reset = value.get<bool>(), true);
    else if (key == "gateway_status")
      ok = value.is_number_integer() && (r.gateway_status = value.get<int>(),
                                         *r.gateway_status >= 100 && *r.gateway_status <= 999);
    else if (key == "hold")
      ok = value.is_boolean() && (r.hold = value.get<bool>(), true);
    else
      return fail("unknown key in a fault rule");
    if (!ok) return fail("a fault rule key has a wrong value");
  }
  return r;
}

// Switches that are off are left out. A body shows only as its size under "body_bytes", a key
// from_json() does not accept, and "times" is the number of uses left.
json FaultRule::to_json() const {
  json v{{"path", path}};
  if (!method.empty()) v["method"] = method;
  if (times >= 0) v["times"] = times;
  if (status) v["status"] = *status;
  if (body) v["body_bytes"] = body->size();
  if (html) v["html"] = true;
  if (!trailing.empty()) v["trailing"] = trailing;
  if (latency_ms) v["latency_ms"] = latency_ms;
  if (stall_after) v["stall_after"] = *stall_after, v["stall_ms"] = stall_ms;
  if (close_after) v["close_after"] = *close_after;
  if (drop) v["drop"] = true;
  if (reset) v["reset"] = true;
  if (gateway_status) v["gateway_status"] = *gateway_status;
  if (hold) v["hold"] = true;
  return v;
}

bool FaultRule::matches(const std::string& m, const std::string& p) const {
  if (!method.empty() && method != m) return false;
  if (!path.empty() && path.back() == '*') return p.rfind(path.substr(0, path.size() - 1), 0) == 0;
  return p == path;
}

void Faults::set_latency(int ms) {
  std::lock_guard lock(mutex_);
  latency_ms_ = ms;
}

void Faults::add(FaultRule rule) {
  std::lock_guard lock(mutex_);
  rules_.push_back(std::move(rule));
}

void Faults::clear() {
  std::lock_guard lock(mutex_);
  rules_.clear();
  latency_ms_ = 0;
  // Answers already held point to the old flag, so it must be set before it is replaced. The new
  // flag makes later holds wait for the next clear().
  released_->store(true);
  released_ = std::make_shared<std::atomic<bool>>(false);
}

json Faults::to_json() const {
  std::lock_guard lock(mutex_);
  json rules = json::array();
  for (const auto& r : rules_) rules.push_back(r.to_json());
  return json{{"latency_ms", latency_ms_}, {"rules", rules}};
}

Faults::Match Faults::take(const std::string& method, const std::string& path) {
  std::lock_guard lock(mutex_);
  Match m;
  // The global latency applies even when no rule matches. A rule adds to it: 100 and 50 give 150.
  m.wire.latency_ms = latency_ms_;
  for (auto it = rules_.begin(); it != rules_.end(); ++it) {
    if (!it->matches(method, path)) continue;
    m.rule = *it;
    // With times = 2 the first match leaves 1 and the second erases the rule. Erasing invalidates
    // the iterator, so the lines below read the copy in m.rule and the loop ends.
    if (it->times > 0 && --it->times == 0) rules_.erase(it);
    m.wire.latency_ms += m.rule->latency_ms;
    m.wire.stall_after = m.rule->stall_after;
    m.wire.stall_ms = m.rule->stall_ms;
    m.wire.close_after = m.rule->close_after;
    m.wire.drop = m.rule->drop;
    m.wire.reset = m.rule->reset;
    if (m.rule->hold) m.wire.released = released_;
    break;
  }
  return m;
}

std::optional<Response> canned_response(const FaultRule& rule) {
  if (!rule.status && !rule.body) return std::nullopt;
  Response res;
  // A body without a status goes out as 200; a status without a body keeps the body and content
  // type of a fresh Response.
  res.status = rule.status.value_or(200);
  if (rule.body) {
    res.body = *rule.body;
    res.content_type = rule.content_type;
  }
  return res;
}

// The order matters: the gateway status comes first so that the HTML page shows it, and the
// trailing text comes last so that it survives both replacements. With 502 and html set, the title
// starts with "502".
void apply_body_faults(const FaultRule& rule, Response& res) {
  if (rule.gateway_status) {
    res.status = *rule.gateway_status;
    res.body.clear();
  }
  if (rule.html) {
    std::string title = std::to_string(res.status) + " " + std::string(reason_phrase(res.status));
    res.content_type = "text/html; charset=utf-8";
    res.body = "<!DOCTYPE html>\n<html><head><title>" + title + "</title></head><body><h1>" +
               title + "</h1><p>nginx</p></body></html>\n";
  }
  res.body += rule.trailing;
}

}  // namespace devserver
