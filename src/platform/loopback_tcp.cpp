#include "platform/loopback_tcp.h"

#include <charconv>
#include <sstream>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <errno.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/whole_file.h"

namespace halvolauncher::platform::loopback_tcp {

std::string to_string(const Endpoint& e) {
  // Takes the bytes from the top down: 0x7F000001 gives 127, 0, 0 and 1.
  return std::to_string(e.address >> 24) + "." + std::to_string((e.address >> 16) & 0xff) + "." +
         std::to_string((e.address >> 8) & 0xff) + "." + std::to_string(e.address & 0xff) + ":" +
         std::to_string(e.port);
}

namespace {

Endpoint from_sockaddr(const sockaddr_in& a) {
  return {ntohl(a.sin_addr.s_addr), ntohs(a.sin_port)};
}

std::optional<std::uint32_t> parse_hex32(std::string_view s) {
  std::uint32_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 16);
  // The whole text must be digits: "7Fx", an empty string and a value over 32 bits are all
  // refused.
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

// "0100007F:B8C5" (tcp) or "0000000000000000FFFF00000100007F:B8C5" (tcp6): the address words
// are the raw network-order bytes printed as native 32-bit numbers.
std::optional<Endpoint> parse_proc_endpoint(std::string_view text, bool ipv6) {
  auto colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view addr = text.substr(0, colon);
  auto port = parse_hex32(text.substr(colon + 1));
  // Parsed as 32 bits, so the range is tested before the port is narrowed to 16.
  if (!port || *port > 0xffff) return std::nullopt;
  std::vector<std::uint32_t> words;
  if (addr.size() != (ipv6 ? 32u : 8u)) return std::nullopt;
  // Eight digits make one word: one word for IPv4, four for IPv6.
  for (std::size_t i = 0; i < addr.size(); i += 8) {
    auto w = parse_hex32(addr.substr(i, 8));
    if (!w) return std::nullopt;
    words.push_back(*w);
  }
  // On a little-endian machine the mapped prefix prints as FFFF0000, which ntohl turns into
  // 0xffff; other IPv6 addresses are refused.
  if (ipv6) {
    // IPv4-mapped: ::ffff:a.b.c.d
    if (words[0] != 0 || words[1] != 0 || ntohl(words[2]) != 0xffff) return std::nullopt;
  }
  // The address is the last word: 0100007F read on a little-endian machine becomes 0x7F000001,
  // 127.0.0.1. The port is printed in host order already, so B8C5 is simply 47301.
  return Endpoint{ntohl(words.back()), static_cast<std::uint16_t>(*port)};
}

// The kernel's socket tables: some 150 bytes a socket.
constexpr std::uint64_t kSocketTableMaxBytes = 32 << 20;

std::string read_all(const char* path) {
  // A failed read becomes an empty table, in which no row matches.
  return whole_file::read(path, kSocketTableMaxBytes, whole_file::Links::follow).value_or("");
}

}  // namespace

std::optional<std::uint32_t> find_socket_owner(std::string_view table, bool ipv6,
                                               const Endpoint& socket_local,
                                               const Endpoint& socket_remote) {
  std::istringstream in{std::string(table)};
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::istringstream row(line);
    // Both queue sizes share one token, as do the timer and its expiry, although the header names
    // them apart; that makes the uid the eighth token.
    std::string slot, local, remote, state, queues, timer, retransmits, uid;
    if (!(row >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid))
      continue;
    auto l = parse_proc_endpoint(local, ipv6);
    auto r = parse_proc_endpoint(remote, ipv6);
    if (!l || !r || *l != socket_local || *r != socket_remote) continue;
    std::uint32_t value = 0;
    auto [p, ec] = std::from_chars(uid.data(), uid.data() + uid.size(), value);
    if (ec != std::errc() || p != uid.data() + uid.size()) continue;
    return value;
  }
  return std::nullopt;
}

namespace {

// What the kernel's socket table says of one TCP socket: its owner, that it is closed (a
// time-wait entry has no owner), that it is not there, or no answer (sock_diag unavailable).
struct DiagAnswer {
  enum class Kind { owner, closed, absent, unavailable };
  // The default makes each `return {}` in diag_lookup() mean "no answer", which sends the caller
  // on to the tables.
  Kind kind = Kind::unavailable;
  std::uint32_t uid = 0;
};

DiagAnswer diag_lookup(const Endpoint& socket_local, const Endpoint& socket_remote) {
  UniqueFd fd(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
  if (!fd.valid()) return {};
  // Bounds the wait for a reply to one second; after that recv fails and the lookup counts as
  // unavailable.
  timeval tv{1, 0};
  ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } message{};
  message.header.nlmsg_len = sizeof message;
  message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  // Without a dump flag the request asks for the one socket named by its ends, so a single reply
  // is read below.
  message.header.nlmsg_flags = NLM_F_REQUEST;
  message.request.sdiag_family = AF_INET;
  message.request.sdiag_protocol = IPPROTO_TCP;
  message.request.idiag_states = ~0u;
  message.request.id.idiag_sport = htons(socket_local.port);
  message.request.id.idiag_dport = htons(socket_remote.port);
  message.request.id.idiag_src[0] = htonl(socket_local.address);
  message.request.id.idiag_dst[0] = htonl(socket_remote.address);
  // The socket's cookie is not known here; this value has the kernel match by the ends alone.
  message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (::sendto(fd.get(), &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel),
               sizeof kernel) != static_cast<ssize_t>(sizeof message))
    return {};
  alignas(nlmsghdr) char buffer[8192];
  ssize_t n;
  do {
    n = ::recv(fd.get(), buffer, sizeof buffer, 0);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return {};
  auto* reply = reinterpret_cast<nlmsghdr*>(buffer);
  // Makes sure the received bytes hold a whole message before its type and payload are read.
  if (!NLMSG_OK(reply, static_cast<unsigned>(n))) return {};
  if (reply->nlmsg_type == NLMSG_ERROR) {
    if (reply->nlmsg_len < NLMSG_LENGTH(sizeof(nlmsgerr))) return {};
    const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(reply));
    // ENOENT is a real answer, no such socket; other errors say nothing about it.
    if (error->error == -ENOENT) return {DiagAnswer::Kind::absent, 0};
    return {};
  }
  if (reply->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
      reply->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
    return {};
  const auto* found = static_cast<const inet_diag_msg*>(NLMSG_DATA(reply));
  // Must come before idiag_uid is used: a socket no longer held by a process has inode 0, and a
  // uid of 0 there would read as root.
  if (found->idiag_state == TCP_TIME_WAIT || found->idiag_inode == 0)
    return {DiagAnswer::Kind::closed, 0};
  return {DiagAnswer::Kind::owner, found->idiag_uid};
}

}  // namespace

base::Result<std::uint32_t> peer_owner_uid(const Connection& c) {
  const DiagAnswer answer = diag_lookup(c.peer, c.local);
  if (answer.kind == DiagAnswer::Kind::owner) return answer.uid;
  // Ends here instead of trying the tables, where a time-wait row shows uid 0 and would pass for a
  // socket of root.
  if (answer.kind == DiagAnswer::Kind::closed)
    return base::fail("the connection from " + to_string(c.peer) + " is closed already");
  // Reached for an absent socket as well as for no answer. The IPv6 table matters because a peer
  // may connect through an IPv6 socket to the mapped address ::ffff:127.0.0.1.
  if (auto uid = find_socket_owner(read_all("/proc/net/tcp"), false, c.peer, c.local)) return *uid;
  if (auto uid = find_socket_owner(read_all("/proc/net/tcp6"), true, c.peer, c.local)) return *uid;
  return base::fail("no owner found for the connection from " + to_string(c.peer));
}

base::Result<Listener> Listener::bind(std::uint16_t port, int backlog) {
  ignore_sigpipe();
  Listener l;
  l.shut_down_ = std::make_shared<std::atomic<bool>>(false);
  l.fd_.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!l.fd_.valid()) return base::fail("cannot create a socket", errno_text(errno));
  // Lets a restarted listener bind its port while old connections on it are still in time-wait.
  int one = 1;
  ::setsockopt(l.fd_.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  if (::bind(l.fd_.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    return base::fail(errno_text(errno));
  if (::listen(l.fd_.get(), backlog) != 0) return base::fail(errno_text(errno));
  socklen_t len = sizeof addr;
  // With port 0 the system picks the number during bind(), so the real one has to be read back.
  if (::getsockname(l.fd_.get(), reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    return base::fail(errno_text(errno));
  l.port_ = ntohs(addr.sin_port);
  return l;
}

void Listener::shutdown() {
  // Set before the wake-up, so that accept() can tell closing from a failure.
  if (shut_down_) shut_down_->store(true);
  if (fd_.valid()) ::shutdown(fd_.get(), SHUT_RDWR);
}

bool Listener::is_shut_down() const { return !shut_down_ || shut_down_->load(); }

base::Result<Connection> Listener::accept() {
  if (!fd_.valid() || is_shut_down()) return base::fail("listener closed");
  sockaddr_in peer{};
  socklen_t len = sizeof peer;
  UniqueFd fd;
  do {
    // accept4 overwrites the length, so it is set anew for each try.
    len = sizeof peer;
    fd.reset(::accept4(fd_.get(), reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC));
  } while (!fd.valid() && errno == EINTR && !is_shut_down());
  // Takes precedence over a client accepted at the same moment, which is dropped.
  if (is_shut_down()) return base::fail("listener closed");
  if (!fd.valid()) return base::fail("accept failed", errno_text(errno));
  Connection c{Stream(fd.release()), {}, from_sockaddr(peer)};
  sockaddr_in local{};
  len = sizeof local;
  // The peer address came with accept4; our own end is asked for here, since peer_owner_uid()
  // needs both to name the socket.
  if (::getsockname(c.stream.native_handle(), reinterpret_cast<sockaddr*>(&local), &len) != 0)
    return base::fail("getsockname failed", errno_text(errno));
  c.local = from_sockaddr(local);
  return c;
}

}  // namespace halvolauncher::platform::loopback_tcp
