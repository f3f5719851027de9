#pragma once

// A game's end of an SDK connection for the SDK server's tests: raw lines out, parsed messages
// in, over the server's local socket.

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include <gtest/gtest.h>

#include "halvo_sdk/framing.h"
#include "halvo_sdk/handshake.h"
#include "halvo_sdk/local_socket.h"

namespace sdktest {

// The game and the launcher token the tests' games say hello with.
inline constexpr const char* kGame = "nebula-drift";
inline const std::string kToken(64, 'a');

// One game's end of a connection.
class GameLink {
 public:
  static std::optional<GameLink> open(const std::string& endpoint) {
    auto path = halvo_sdk::endpoint_name(endpoint);
    if (!path) return std::nullopt;
    auto stream = halvo_sdk::LocalStream::connect(*path);
    if (!stream) return std::nullopt;
    return GameLink(std::move(*stream));
  }
  GameLink(GameLink&& other) noexcept
      : stream_(std::make_unique<halvo_sdk::LocalStream>(std::move(*other.stream_))),
        reader_(make_reader()) {}

  bool send_line(const std::string& line) { return stream_->write_all(line + "\n"); }
  bool send_bytes(std::string_view bytes) { return stream_->write_all(bytes); }
  bool send(const halvo_sdk::ClientMessage& m) {
    auto line = halvo_sdk::write_client_message(m);
    return line && stream_->write_all(*line);
  }
  bool hello(std::string token = kToken, std::string game = kGame) {
    return send(halvo_sdk::make_hello(std::move(token), std::move(game)));
  }
  // The next message; none at the end of the stream or on a line that does not read.
  std::optional<halvo_sdk::ServerMessage> next() {
    std::string line;
    if (reader_.next(line) != halvo_sdk::LineStatus::line) return std::nullopt;
    auto m = halvo_sdk::read_server_message(line);
    if (!m) return std::nullopt;
    return *m;
  }
  template <class T>
  std::optional<T> next_as() {
    auto m = next();
    if (!m) return std::nullopt;
    if (auto* t = std::get_if<T>(&*m)) return *t;
    ADD_FAILURE() << "unexpected message: " << halvo_sdk::write_server_message(*m).value_or("?");
    return std::nullopt;
  }
  // True when the server closed the connection without writing anything more.
  bool closed() {
    std::string line;
    return reader_.next(line) == halvo_sdk::LineStatus::end;
  }
  // Reads whatever is left (the last line may be cut short); true when the stream then ends,
  // or is reset because the server closed it with our lines unread.
  bool ends() {
    std::string line;
    halvo_sdk::LineStatus status;
    while ((status = reader_.next(line)) == halvo_sdk::LineStatus::line) {
    }
    return status == halvo_sdk::LineStatus::end || status == halvo_sdk::LineStatus::read_error;
  }

 private:
  explicit GameLink(halvo_sdk::LocalStream stream)
      : stream_(std::make_unique<halvo_sdk::LocalStream>(std::move(stream))),
        reader_(make_reader()) {}
  halvo_sdk::LineReader make_reader() {
    return halvo_sdk::LineReader(
        [s = stream_.get()](std::span<char> b) { return s->read_some(b); });
  }
  std::unique_ptr<halvo_sdk::LocalStream> stream_;
  halvo_sdk::LineReader reader_;
};

}  // namespace sdktest
