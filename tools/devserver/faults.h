#pragma once

// Switches that make the server misbehave on purpose, for tests: set from the command line
// ("--latency-ms", "--fault <rule JSON>") or at run time through "/__devserver/faults".
//
// A rule, as JSON (every key optional except "path"):
//   "path"        exact request path, or a prefix when it ends with "*"
//   "method"      only this method
//   "times"       apply to this many requests, then drop the rule (absent = always)
//   "status"      answer with this status without running the handler
//   "body"        answer with this body (status 200 unless "status" is given) without the handler
//   "body_hex"    the same with any bytes, as hex digit pairs
//   "content_type" of such an answer (default application/json)
//   "html"        replace the body, whatever the status, with an HTML error page
//   "trailing"    append this text after the body (Content-Length counts it)
//   "latency_ms"  wait this long before answering
//   "stall_after" send the headers and this many body bytes, then wait "stall_ms"
//                 (absent or 0 = until the client gives up) before sending the rest
//   "close_after" send the headers and this many body bytes, then close the connection
//   "drop"        close the connection without answering
//   "reset"       the same with a TCP reset (the handler has run: its work is done, its answer
//                 lost)
//   "gateway_status" run the handler, then answer this status with an empty body instead of its
//                 answer (a proxy in front that fails after the backend did the work)
//   "hold"        keep the answer until the switches are cleared (DELETE "/__devserver/faults"),
//                 at most ten minutes: a test decides when a call in flight ends

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "http_types.h"

namespace devserver {

struct FaultRule {
  std::string path;
  std::string method;
  int times = -1;  // -1 = always
  std::optional<int> status;
  std::optional<std::string> body;
  std::string content_type = "application/json";
  bool html = false;
  std::string trailing;
  int latency_ms = 0;
  std::optional<std::size_t> stall_after;
  int stall_ms = 0;
  std::optional<std::size_t> close_after;
  bool drop = false;
  bool reset = false;
  std::optional<int> gateway_status;
  bool hold = false;

  // Reads a rule; nullopt with a reason in *error when it is not one.
  static std::optional<FaultRule> from_json(const json& value, std::string* error);
  json to_json() const;
  bool matches(const std::string& method, const std::string& path) const;
};

// The transport's part of a matched rule.
struct WireFault {
  int latency_ms = 0;
  std::optional<std::size_t> stall_after;
  int stall_ms = 0;
  std::optional<std::size_t> close_after;
  bool drop = false;
  bool reset = false;
  // Set once the held answer may go; none: not held.
  std::shared_ptr<const std::atomic<bool>> released;
};

class Faults {
 public:
  void set_latency(int ms);
  void add(FaultRule rule);
  void clear();
  json to_json() const;

  // Takes the first rule matching the request (counting down "times"): the wire part, and when
  // the rule answers by itself the answer to send instead of running the handler.
  struct Match {
    std::optional<FaultRule> rule;
    WireFault wire;
  };
  Match take(const std::string& method, const std::string& path);

 private:
  mutable std::mutex mutex_;
  int latency_ms_ = 0;
  std::vector<FaultRule> rules_;
  // What the answers held now wait for; clear() sets it and starts a new one.
  std::shared_ptr<std::atomic<bool>> released_ = std::make_shared<std::atomic<bool>>(false);
};

// What a matched rule does to the answer: a canned answer in place of the handler's
// (nullopt = run the handler), and the changes applied to whichever answer is sent.
std::optional<Response> canned_response(const FaultRule& rule);
void apply_body_faults(const FaultRule& rule, Response& res);

}  // namespace devserver
