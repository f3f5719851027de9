#pragma once

// The transport's side of one connection, from its first line on: the line reader, the hello
// with its token checks and the Welcome, the reply channel with its writer thread, and the loop
// that reads each request line and hands it to the dispatcher. The accept loop (transport.cpp)
// waits for the first lines and calls these.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "halvo_sdk/framing.h"
#include "platform/local_socket.h"
#include "sdk_server/dispatcher.h"
#include "sdk_server/sdk_server.h"

namespace halvolauncher::sdk_server {

// The connection's reader: `prefix` (bytes read while the connection waited for its hello)
// first, then the stream.
halvo_sdk::LineReader line_reader(const std::shared_ptr<platform::Stream>& stream,
                                  std::string prefix = {});

// The hello, its checks and the Welcome; the session when the game was welcomed.
std::optional<SdkSession> handshake(const SharedServer& server, platform::Stream& stream,
                                    halvo_sdk::LineReader& reader, std::int64_t pid);

// A welcomed connection to its end: the reply channel and its writer, then the request loop.
void serve_session(const SharedServer& server, const std::shared_ptr<platform::Stream>& stream,
                   halvo_sdk::LineReader& reader, SdkSession session);

// Starts a thread; false (logged by the caller) when the system refuses one.
template <class F>
bool start_thread(F&& body) {
  try {
    std::thread(std::forward<F>(body)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace halvolauncher::sdk_server
