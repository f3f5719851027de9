/*
 * Routing is a linear scan: patterns and request paths are cut into segments by the same splitter
 * and compared one by one. Registration order matters, because dispatch runs the first route whose
 * pattern and method both fit. A path that fits a pattern under another method is remembered
 * during the scan, which is how 405 is told from 404.
 */
#include "router.h"

namespace devserver {

// Empty segments are kept: "/a/" gives ["a", ""] and so differs from "/a", while "/" gives [""].
// The loop runs while start <= size so that a trailing slash still yields its last, empty segment.
std::vector<std::string> split_path(const std::string& path) {
  std::vector<std::string> out;
  size_t start = 0;
  if (!path.empty() && path[0] == '/') start = 1;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    out.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

void Router::add(std::string method, std::string pattern, Handler handler) {
  routes_.push_back(Route{std::move(method), split_path(pattern), std::move(handler)});
}

static bool match(const std::vector<std::string>& pattern, const std::vector<std::string>& path,
                  std::map<std::string, std::string>& params) {
  // A route tried earlier may have left captures behind before failing.
  params.clear();
  for (size_t i = 0; i < pattern.size(); ++i) {
    const auto& seg = pattern[i];
    bool is_param = seg.size() > 2 && seg.front() == '{' && seg.back() == '}';
    if (is_param && seg[seg.size() - 2] == '*') {
      if (i >= path.size()) return false;
      std::string rest;
      // Decoding comes after splitting, so an encoded slash inside a segment never acts as a
      // separator.
      for (size_t j = i; j < path.size(); ++j) rest += (j > i ? "/" : "") + percent_decode(path[j]);
      params[seg.substr(1, seg.size() - 3)] = rest;
      return true;
    }
    if (i >= path.size()) return false;
    if (is_param) {
      if (path[i].empty()) return false;
      params[seg.substr(1, seg.size() - 2)] = percent_decode(path[i]);
    } else if (seg != path[i]) {
      return false;
    }
  }
  return pattern.size() == path.size();
}

Response Router::dispatch(Request& req) const {
  auto path = split_path(req.path);
  bool path_known = false;
  std::map<std::string, std::string> params;
  for (const auto& route : routes_) {
    if (!match(route.segments, path, params)) continue;
    path_known = true;
    if (route.method != req.method) continue;
    req.params = std::move(params);
    return route.handler(req);
  }
  if (path_known) return error_response(405, "Método não permitido");
  return error_response(404, "Rota não encontrada");
}

}  // namespace devserver
