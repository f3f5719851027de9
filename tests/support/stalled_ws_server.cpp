/*
 * Runs a blocking accept loop on its own thread, which finishes each WebSocket handshake and
 * stores the stream without reading from it. The test's thread later picks a stream by index and
 * reads it there. The mutex guards the list of streams, not the reads.
 */
#include "support/stalled_ws_server.h"

#include <atomic>
#include <mutex>
#include <thread>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

namespace halvotest {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = boost::asio::ip::tcp;

struct StalledWsServer::Impl {
  boost::asio::io_context io;
  // Port 0 lets the system pick a free one; the constructor reads it back.
  tcp::acceptor acceptor{io, tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0)};
  unsigned short port = 0;
  std::atomic<bool> stopping{false};
  std::mutex mutex;
  // Declared after `io`, so the streams are destroyed before the context they use.
  std::vector<std::unique_ptr<websocket::stream<tcp::socket>>> connections;
  std::thread thread;
};

StalledWsServer::StalledWsServer() : impl_(std::make_unique<Impl>()) {
  auto& s = *impl_;
  // Set on the listening socket before any accept, because accepted sockets inherit the size from
  // it.
  s.acceptor.set_option(boost::asio::socket_base::receive_buffer_size(4096));
  s.port = s.acceptor.local_endpoint().port();
  s.thread = std::thread([&s] {
    for (;;) {
      tcp::socket socket(s.io);
      beast::error_code ec;
      s.acceptor.accept(socket, ec);
      if (ec || s.stopping) return;
      auto ws = std::make_unique<websocket::stream<tcp::socket>>(std::move(socket));
      ws->accept(ec);
      if (ec) continue;
      std::lock_guard lock(s.mutex);
      s.connections.push_back(std::move(ws));
    }
  });
}

StalledWsServer::~StalledWsServer() {
  auto& s = *impl_;
  // Set before the connection below, whose only purpose is to wake the blocked accept: the loop
  // then sees the flag and returns, and the join can finish.
  s.stopping = true;
  tcp::socket wake(s.io);
  beast::error_code ec;
  wake.connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), s.port), ec);
  s.thread.join();
}

std::string StalledWsServer::api_url() const {
  return "http://127.0.0.1:" + std::to_string(impl_->port);
}

std::size_t StalledWsServer::connections() {
  std::lock_guard lock(impl_->mutex);
  return impl_->connections.size();
}

// Blocks until a frame is accepted or the connection ends; the accepted frame is the last in the
// result. An index not yet connected throws std::out_of_range, so wait for connections() first.
StalledWsServer::Frames StalledWsServer::read_until(
    std::size_t index, const std::function<bool(const nlohmann::json&)>& until) {
  websocket::stream<tcp::socket>* ws = nullptr;
  {
    std::lock_guard lock(impl_->mutex);
    // The pointer stays valid after unlocking: streams live on the heap and are never removed,
    // even when the list grows.
    ws = impl_->connections.at(index).get();
  }
  Frames out;
  beast::flat_buffer buffer;
  for (;;) {
    beast::error_code ec;
    ws->read(buffer, ec);
    if (ec) {
      out.error = ec.message();
      return out;
    }
    out.frames.push_back(nlohmann::json::parse(beast::buffers_to_string(buffer.data())));
    // A read appends to the buffer, so without this the second frame would be parsed together with
    // the first.
    buffer.consume(buffer.size());
    if (until(out.frames.back())) return out;
  }
}

}  // namespace halvotest
