/*
 * Connects to the launcher over a Unix stream socket and moves bytes with blocking calls.
 * endpoint_name yields the path, and connect returns a LocalStream only after the peer check has
 * passed. Impl holds the Asio objects, which keeps Asio out of the header.
 */
#include "halvo_sdk/local_socket.h"

#include <sys/socket.h>
#include <unistd.h>

#include "core/asio.h"
#include "platform/local_socket.h"

namespace halvo_sdk {

namespace asio = halvolauncher::core::asio;
using halvolauncher::base::fail;
using local = asio::local::stream_protocol;

Result<std::filesystem::path> endpoint_name(std::string_view endpoint) {
  if (endpoint.empty()) return fail("Endereço do launcher vazio");
  // "/tmp/x.sock" and "a/b" are taken as they stand; a plain "x" goes through endpoint_path.
  if (endpoint.find('/') != std::string_view::npos) return std::filesystem::path(endpoint);
  // The launcher binds its names through the same folder rules, so both ends meet.
  auto path = halvolauncher::platform::local_socket::endpoint_path(endpoint);
  if (!path) return fail("Endereço do launcher inválido", path.error().message());
  return *path;
}

struct LocalStream::Impl {
  // Must stay before socket, which is constructed from it and has to be destroyed first.
  asio::io_context io;
  local::socket socket{io};
};

LocalStream::LocalStream(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted here because unique_ptr needs the complete Impl to destroy it. A moved-from stream has
// a null impl_, so it may only be assigned to or destroyed.
LocalStream::LocalStream(LocalStream&&) noexcept = default;
LocalStream& LocalStream::operator=(LocalStream&&) noexcept = default;
LocalStream::~LocalStream() = default;

Result<LocalStream> LocalStream::connect(const std::filesystem::path& path) {
  auto impl = std::make_unique<Impl>();
  boost::system::error_code ec;
  impl->socket.connect(local::endpoint(path.string()), ec);
  if (ec) return fail("Não foi possível conectar ao launcher", ec.message());
  // Only a server of our own user gets the token.
  ucred peer{};
  socklen_t size = sizeof(peer);
  if (::getsockopt(impl->socket.native_handle(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
      peer.uid != ::getuid())
    return fail("Não foi possível conectar ao launcher", "the socket belongs to another user");
  return LocalStream(std::move(impl));
}

std::optional<std::size_t> LocalStream::read_some(std::span<char> buffer) {
  for (;;) {
    boost::system::error_code ec;
    std::size_t n = impl_->socket.read_some(asio::buffer(buffer.data(), buffer.size()), ec);
    if (ec == asio::error::interrupted) continue;
    // Asio reports the end of the stream as an error, while callers expect a count of 0.
    if (ec == asio::error::eof) return 0;
    if (ec) return std::nullopt;
    return n;
  }
}

// Takes no lock, so callers must keep two writes from overlapping or their pieces could mix.
bool LocalStream::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    boost::system::error_code ec;
    std::size_t n = impl_->socket.write_some(asio::buffer(bytes.data(), bytes.size()), ec);
    if (ec == asio::error::interrupted) continue;
    if (ec) return false;
    // A write may be partial: if 4 of 10 bytes went out, the next pass sends the other 6.
    bytes.remove_prefix(n);
  }
  return true;
}

void LocalStream::shutdown() {
  boost::system::error_code ec;
  impl_->socket.shutdown(local::socket::shutdown_both, ec);
}

}  // namespace halvo_sdk
