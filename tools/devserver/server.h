#pragma once

// The HTTP/1.1 transport (plain or TLS) on a loopback address: reads requests, hands each to
// the application function and writes its answer, applying the wire faults it returns.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "faults.h"
#include "http_types.h"

namespace devserver {

struct ServerOptions {
  std::string host = "127.0.0.1";
  std::uint16_t port = 0;                         // 0 = a free port
  std::optional<std::filesystem::path> tls_cert;  // PEM chain; with tls_key: HTTPS
  std::optional<std::filesystem::path> tls_key;
  int threads = 4;
};

struct Outcome {
  Response response;
  WireFault wire;
};

// Called on the server's threads, concurrently.
using App = std::function<Outcome(Request&)>;

class Server {
 public:
  explicit Server(ServerOptions options, App app);
  ~Server();

  // Binds and listens; returns the base URL ("http://127.0.0.1:PORT"). Throws on failure.
  std::string listen();
  // Serves until SIGTERM or SIGINT arrives; `ready` runs once the signals are caught.
  void run_until_signal(const std::function<void()>& ready);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace devserver
