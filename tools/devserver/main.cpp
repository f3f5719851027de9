// devserver: the local backend for tests and the demo run.
//   devserver --data DIR [--port N] [--tls-cert FILE --tls-key FILE]
//             [--latency-ms N] [--fault RULE_JSON]... [--content-base URL]
//             [--ice-server ICE_SERVER_JSON]... [--store-games N] [--parent PID]
//   devserver --hash-password        reads a password line on stdin, prints its stored form
// Prints "listening on <base URL>" once it accepts connections; serves until SIGTERM.
// --content-base points presigned object URLs at a static file server that serves the release
// folder (URL/<object path>?exp=&sig=) instead of the server's own /store/.
// --store-games replaces the data folder's catalog with N generated games whose pictures the
// server generates at start (generated_store.h).

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "credentials.h"
#include "generated_store.h"
#include "modules.h"
#include "server.h"

using namespace devserver;

namespace {

int usage(const std::string& why) {
  std::cerr << "devserver: " << why << "\n"
            << "usage: devserver --data DIR [--port N] [--tls-cert FILE --tls-key FILE]"
               " [--latency-ms N] [--fault RULE_JSON]... [--content-base URL]"
               " [--ice-server ICE_SERVER_JSON]... [--store-games N] [--parent PID]\n"
            << "       devserver --hash-password < password\n";
  return 2;
}

bool parse_count(const std::string& text, long max, long& out) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  out = std::stol(text);
  return out <= max;
}

// "http(s)://host[:port][/prefix]": a host, no query, fragment or spaces.
bool is_base_url(const std::string& url) {
  auto scheme = url.find("://");
  if (scheme == std::string::npos ||
      (url.substr(0, scheme) != "http" && url.substr(0, scheme) != "https"))
    return false;
  std::size_t host = scheme + 3;
  return host < url.size() && url[host] != '/' && url.find_first_of("?# ") == std::string::npos;
}

// {"urls": ["stun:host:port" | "turn:host:port", ...], "username"?: text, "credential"?: text}
bool is_ice_server(const json& v) {
  if (!v.is_object() || !v.contains("urls") || !v["urls"].is_array() || v["urls"].empty())
    return false;
  for (const auto& url : v["urls"]) {
    if (!url.is_string()) return false;
    const std::string text = url.get<std::string>();
    if (!text.starts_with("stun:") && !text.starts_with("turn:")) return false;
  }
  for (const char* key : {"username", "credential"})
    if (v.contains(key) && !v[key].is_string()) return false;
  return true;
}

// Ends this server when the process `pid` ends, however it ends: a test that dies without its
// destructors would otherwise leave the server running, holding the test's output open.
bool exit_with(long pid) {
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
  if (fd < 0) return false;
  std::thread([fd] {
    pollfd p{fd, POLLIN, 0};
    while (::poll(&p, 1, -1) < 0) {
    }
    ::kill(::getpid(), SIGTERM);
  }).detach();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  ServerOptions options;
  std::optional<std::filesystem::path> data;
  std::string content_base;
  json ice_servers = json::array();
  std::optional<long> store_games;
  std::optional<long> parent;
  Faults faults;
  RequestLog requests;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string(argv[++i]);
    };
    if (arg == "--hash-password") {
      std::string password;
      std::getline(std::cin, password);
      std::cout << hash_password(password) << std::endl;
      return 0;
    }
    auto v = value();
    if (!v) return usage("missing value after " + arg);
    long n = 0;
    if (arg == "--data")
      data = *v;
    else if (arg == "--port") {
      if (!parse_count(*v, 65535, n)) return usage("bad port: " + *v);
      options.port = static_cast<std::uint16_t>(n);
    } else if (arg == "--tls-cert")
      options.tls_cert = *v;
    else if (arg == "--tls-key")
      options.tls_key = *v;
    else if (arg == "--latency-ms") {
      if (!parse_count(*v, 600000, n)) return usage("bad latency: " + *v);
      faults.set_latency(static_cast<int>(n));
    } else if (arg == "--fault") {
      std::string why;
      auto rule = FaultRule::from_json(json::parse(*v, nullptr, false), &why);
      if (!rule) return usage("bad fault rule: " + why);
      faults.add(std::move(*rule));
    } else if (arg == "--content-base") {
      content_base = *v;
      while (content_base.ends_with('/')) content_base.pop_back();
      if (!is_base_url(content_base)) return usage("bad content base: " + *v);
    } else if (arg == "--ice-server") {
      auto server = json::parse(*v, nullptr, false);
      if (!is_ice_server(server)) return usage("bad ICE server: " + *v);
      ice_servers.push_back(std::move(server));
    } else if (arg == "--store-games") {
      if (!parse_count(*v, 100000, n)) return usage("bad store game count: " + *v);
      store_games = n;
    } else if (arg == "--parent") {
      if (!parse_count(*v, 4194304, n) || n < 1) return usage("bad parent: " + *v);
      parent = n;
    } else {
      return usage("unknown option " + arg);
    }
  }
  if (!data) return usage("--data is required");
  if (parent && !exit_with(*parent)) {
    std::cerr << "devserver: parent " << *parent << " is gone" << std::endl;
    return 1;
  }

  try {
    State state;
    Router router;
    Context ctx{router, state, faults, requests};
    Server server(options, [&](Request& req) -> Outcome {
      if (req.path.rfind("/__devserver/", 0) == 0) return {router.dispatch(req), {}};
      requests.record(req);
      auto match = faults.take(req.method, req.path);
      std::optional<Response> res;
      if (match.rule) res = canned_response(*match.rule);
      if (!res) res = router.dispatch(req);
      if (match.rule) apply_body_faults(*match.rule, *res);
      return {std::move(*res), match.wire};
    });
    std::string base = server.listen();
    state.load(*data, base);
    state.content_base = content_base;
    state.ice_servers = ice_servers;
    if (store_games) {
      state.store_games = generated_store_games(base, *store_games);
      unsigned seed = 1;
      for (const auto& [kind, size] : generated_picture_sizes())
        state.generated_pictures[kind] = generated_png(size.width, size.height, seed++);
    }
    install_modules(ctx);
    server.run_until_signal([&] { std::cout << "listening on " << base << std::endl; });
  } catch (const std::exception& e) {
    std::cerr << "devserver: " << e.what() << std::endl;
    return 1;
  }
  return 0;
}
