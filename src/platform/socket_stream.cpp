/*
 * Wraps a socket descriptor with reads, whole writes and a poll over several streams. read_line
 * may receive more than one line, so the surplus stays in buffer_ and each read function serves
 * that before touching the socket. wait_readable looks at descriptors only and does not see those
 * bytes, so a caller has to drain them before it waits.
 */
#include "platform/socket_stream.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <utility>

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace halvolauncher::platform {

std::uint32_t current_uid() { return static_cast<std::uint32_t>(::getuid()); }

void ignore_sigpipe() {
  // The disposition is set a single time, so a SIGPIPE handler installed after the first call is
  // not overwritten by later ones.
  static std::once_flag once;
  std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

std::string errno_text(int err) {
  char buf[256];
  // GNU strerror_r returns the text, which may or may not be in buf.
  const char* text = ::strerror_r(err, buf, sizeof buf);
  return text ? std::string(text) : "error " + std::to_string(err);
}

void Stream::close() {
  fd_.reset();
  buffer_.clear();
}

void Stream::shutdown() {
  // The descriptor stays open, so its number cannot be reused while another thread is still
  // blocked on it.
  if (fd_.valid()) ::shutdown(fd_.get(), SHUT_RDWR);
}

namespace {

// One recv into `out` (appended). 0 = end of stream, -1 = error in `err`.
ssize_t receive_once(int fd, std::string& out, std::size_t cap, int& err) {
  // recv writes straight into the string's tail: with 10 bytes held, a cap of 4096 and 100
  // received, the size goes 10, 4106, 110. On an error it returns to 10, so earlier bytes survive.
  std::size_t old = out.size();
  out.resize(old + cap);
  ssize_t n;
  do {
    n = ::recv(fd, out.data() + old, cap, 0);
  } while (n < 0 && errno == EINTR);
  // Saved at once, before later calls can change errno.
  err = n < 0 ? errno : 0;
  out.resize(old + (n > 0 ? static_cast<std::size_t>(n) : 0));
  return n;
}

bool is_peer_gone(int err) { return err == ECONNRESET || err == EPIPE || err == ENOTCONN; }

}  // namespace

base::Result<std::string> Stream::read_some(std::size_t cap) {
  if (!fd_.valid()) return base::fail("socket closed");
  if (!buffer_.empty()) {
    std::string out = buffer_.substr(0, cap);
    buffer_.erase(0, out.size());
    return out;
  }
  std::string out;
  int err = 0;
  // The cap must be above 0, because an empty result is how callers recognise the end of the
  // stream.
  if (receive_once(fd_.get(), out, cap, err) < 0) {
    if (is_peer_gone(err)) return std::string();
    if (err == EAGAIN || err == EWOULDBLOCK) return base::fail("receive timed out");
    return base::fail("receive failed", errno_text(err));
  }
  return out;
}

Stream::Available Stream::read_available(std::size_t cap) {
  Available got;
  if (!fd_.valid()) {
    got.ended = true;
    return got;
  }
  if (!buffer_.empty()) {
    got.bytes = buffer_.substr(0, cap);
    buffer_.erase(0, got.bytes.size());
    // `ended` stays false here even if the peer has closed; a later call with an empty buffer
    // finds that out.
    return got;
  }
  got.bytes.resize(cap);
  ssize_t n;
  do {
    // MSG_DONTWAIT affects this call alone, so the other reads on the socket still block.
    n = ::recv(fd_.get(), got.bytes.data(), cap, MSG_DONTWAIT | MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  const int err = n < 0 ? errno : 0;
  got.bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  got.ended = n == 0 || (n < 0 && err != EAGAIN && err != EWOULDBLOCK);
  return got;
}

base::Result<Readable> wait_readable(int listener_handle, const std::vector<const Stream*>& streams,
                                     std::optional<std::chrono::milliseconds> timeout) {
  std::vector<pollfd> fds;
  fds.reserve(streams.size() + 1);
  fds.push_back({listener_handle, POLLIN, 0});
  // Stream i sits at index i + 1, after the listener. poll skips negative descriptors, so null
  // entries can keep their place.
  for (const Stream* s : streams) fds.push_back({s ? s->native_handle() : -1, POLLIN, 0});
  // A negative timeout becomes 0, since poll would take it as waiting for ever; very long ones are
  // capped to fit an int.
  const int wait_ms =
      timeout ? static_cast<int>(std::clamp<long long>(timeout->count(), 0, INT32_MAX)) : -1;
  Readable out;
  out.streams.assign(streams.size(), false);
  if (::poll(fds.data(), fds.size(), wait_ms) < 0) {
    if (errno == EINTR) return out;
    return base::fail("cannot wait for the sockets", errno_text(errno));
  }
  // Any event counts, not just POLLIN: a hang-up or error is also reported, and the next read then
  // tells the caller what happened.
  out.listener = fds[0].fd >= 0 && fds[0].revents != 0;
  for (std::size_t i = 0; i < streams.size(); ++i)
    out.streams[i] = fds[i + 1].fd >= 0 && fds[i + 1].revents != 0;
  return out;
}

base::Result<std::optional<std::string>> Stream::read_line(std::size_t cap) {
  if (!fd_.valid()) return base::fail("socket closed");
  for (;;) {
    auto nl = buffer_.find('\n');
    // The line feed is not counted: with a cap of 5, "hello" and its line feed pass (position 5),
    // while a six-byte line fails the size check below.
    if (nl != std::string::npos && nl <= cap) {
      std::string line = buffer_.substr(0, nl);
      buffer_.erase(0, nl + 1);
      return std::optional<std::string>(std::move(line));
    }
    if (buffer_.size() > cap)
      return base::fail("line longer than " + std::to_string(cap) + " bytes");
    int err = 0;
    ssize_t n = receive_once(fd_.get(), buffer_, 4096, err);
    if (n == 0 || (n < 0 && is_peer_gone(err))) {
      if (buffer_.empty()) return std::optional<std::string>();
      return base::fail("stream ended inside a line");
    }
    if (n < 0) {
      if (err == EAGAIN || err == EWOULDBLOCK) return base::fail("receive timed out");
      return base::fail("receive failed", errno_text(err));
    }
  }
}

base::Status Stream::write_all(std::string_view data) {
  if (!fd_.valid()) return base::fail("socket closed");
  while (!data.empty()) {
    ssize_t n = ::send(fd_.get(), data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return base::fail("send failed", errno_text(errno));
    }
    // send may accept only part of the data; the loop goes on with the rest.
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

base::Status Stream::set_receive_timeout(std::chrono::milliseconds timeout) {
  if (!fd_.valid()) return base::fail("socket closed");
  timeval tv{};
  // 1500 ms becomes 1 s and 500000 µs.
  tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
  if (::setsockopt(fd_.get(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0)
    return base::fail("cannot set the receive time-out", errno_text(errno));
  return {};
}

}  // namespace halvolauncher::platform
