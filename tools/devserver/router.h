#pragma once

// One routing table for every area. A pattern is a path whose segments are literals, "{name}"
// (one segment, percent-decoded into Request::params) or a final "{name*}" (the rest of the path).

#include <functional>
#include <string>
#include <vector>

#include "http_types.h"

namespace devserver {

using Handler = std::function<Response(Request&)>;

class Router {
 public:
  void add(std::string method, std::string pattern, Handler handler);
  // Runs the matching handler: 404 when no pattern matches the path, 405 when only the method
  // differs. Handlers are called concurrently from the server's threads.
  Response dispatch(Request& req) const;

 private:
  struct Route {
    std::string method;
    std::vector<std::string> segments;
    Handler handler;
  };
  std::vector<Route> routes_;
};

std::vector<std::string> split_path(const std::string& path);

}  // namespace devserver
