#pragma once

// A WebSocket server on loopback that accepts every connection and then reads nothing until it
// is asked to: a client's writes stall once the socket buffers are full. Its receive buffers are
// small so that happens early. For the tests and benchmarks of a client's send queue.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace halvotest {

class StalledWsServer {
 public:
  StalledWsServer();
  ~StalledWsServer();
  StalledWsServer(const StalledWsServer&) = delete;
  StalledWsServer& operator=(const StalledWsServer&) = delete;

  // "http://127.0.0.1:<port>", the backend base URL that leads a client to it.
  std::string api_url() const;
  // The WebSocket connections accepted so far.
  std::size_t connections();

  struct Frames {
    std::vector<nlohmann::json> frames;
    std::optional<std::string> error;  // why the connection ended before `until` accepted one
  };
  // Starts reading connection `index`: its frames up to the first that `until` accepts.
  Frames read_until(std::size_t index, const std::function<bool(const nlohmann::json&)>& until);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace halvotest
