#include "platform/ice.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <glib.h>
#include <netinet/in.h>
#include <netinet/udp.h>
#include <nice/agent.h>
#include <sys/socket.h>
#include <unistd.h>

#include "base/tsan.h"
#include "platform/thread_name.h"

namespace halvolauncher::platform::ice {

namespace {

// How many times a STUN request goes out before it counts as lost (RFC 5389's Rc).
constexpr guint kStunTries = 7;

base::Error os_error(std::string what) {
  return base::Error(std::move(what), std::string(std::strerror(errno)));
}

// ---------------------------------------------------------------------------------------------
// The "p2p" thread.

struct Loop {
  GMainContext* context = g_main_context_new();
  std::thread::id thread_id;
  std::mutex mutex;
  std::deque<std::function<void()>> queue;
  bool drain_scheduled = false;
  // The start-up hand-shake lives here, not on the starting caller's stack: the caller may
  // return as soon as `up` is set, while the thread is still inside notify_one().
  std::mutex started;
  std::condition_variable ready;
  bool up = false;
};

// Set by the first use of the "p2p" thread.
std::atomic<bool> loop_started{false};

// Where libnice's log lines go; set once, before any agent, without starting the thread.
struct LogSink {
  std::mutex mutex;
  std::function<void(bool, std::string_view, std::string_view)> fn;
};
LogSink& log_sink() {
  static auto* sink = new LogSink;  // never torn down, as the thread that reads it
  return *sink;
}

Loop& loop() {
  // Process-wide and never torn down: agents of sessions that end late may still use it.
  static Loop* state = [] {
    auto* l = new Loop;
    loop_started = true;
    std::thread([l] {
      set_current_thread_name("p2p");
      g_main_context_push_thread_default(l->context);
      {
        std::lock_guard inner(l->started);
        l->thread_id = std::this_thread::get_id();
        l->up = true;
        l->ready.notify_one();
      }
      GMainLoop* main_loop = g_main_loop_new(l->context, FALSE);
      g_main_loop_run(main_loop);
    }).detach();
    std::unique_lock lock(l->started);
    l->ready.wait(lock, [l] { return l->up; });
    return l;
  }();
  return *state;
}

gboolean drain(gpointer) {
  auto& l = loop();
  std::deque<std::function<void()>> work;
  {
    std::lock_guard lock(l.mutex);
    work.swap(l.queue);
    l.drain_scheduled = false;
  }
  for (auto& fn : work) fn();
  return G_SOURCE_REMOVE;
}

struct TimerData {
  std::function<void()> fn;
};

// A timer's closure is made on the arming thread and handed to the "p2p" thread under the main
// context's lock, which ThreadSanitizer does not see: post_after releases at its data, and both
// the run and the free acquire there.
gboolean run_timer(gpointer data) {
  base::tsan::acquire(data);
  static_cast<TimerData*>(data)->fn();
  return G_SOURCE_REMOVE;
}

void free_timer(gpointer data) {
  base::tsan::acquire(data);
  delete static_cast<TimerData*>(data);
}

void on_glib_log(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
  auto& sink = log_sink();
  const bool is_error = (level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING));
  std::lock_guard lock(sink.mutex);
  if (sink.fn) sink.fn(is_error, domain ? domain : "", message ? message : "");
}

// ---------------------------------------------------------------------------------------------
// Addresses.

struct SockAddr {
  sockaddr_storage storage{};
  socklen_t length = 0;
};

std::optional<SockAddr> parse_address(std::string_view address) {
  const auto colon = address.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string host(address.substr(0, colon));
  const std::string_view port_text = address.substr(colon + 1);
  unsigned port = 0;
  const auto [end, ec] =
      std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
  if (ec != std::errc() || end != port_text.data() + port_text.size() || port == 0 || port > 65535)
    return std::nullopt;
  SockAddr out;
  if (host == "localhost") host = "127.0.0.1";
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    auto* a = reinterpret_cast<sockaddr_in6*>(&out.storage);
    a->sin6_family = AF_INET6;
    a->sin6_port = htons(static_cast<std::uint16_t>(port));
    if (inet_pton(AF_INET6, host.substr(1, host.size() - 2).c_str(), &a->sin6_addr) != 1)
      return std::nullopt;
    out.length = sizeof(sockaddr_in6);
    return out;
  }
  auto* a = reinterpret_cast<sockaddr_in*>(&out.storage);
  a->sin_family = AF_INET;
  a->sin_port = htons(static_cast<std::uint16_t>(port));
  if (inet_pton(AF_INET, host.c_str(), &a->sin_addr) != 1) return std::nullopt;
  out.length = sizeof(sockaddr_in);
  return out;
}

std::string format_address(const sockaddr_storage& storage) {
  char text[INET6_ADDRSTRLEN] = {};
  if (storage.ss_family == AF_INET6) {
    const auto* a = reinterpret_cast<const sockaddr_in6*>(&storage);
    inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof(text));
    return "[" + std::string(text) + "]:" + std::to_string(ntohs(a->sin6_port));
  }
  const auto* a = reinterpret_cast<const sockaddr_in*>(&storage);
  inet_ntop(AF_INET, &a->sin_addr, text, sizeof(text));
  return std::string(text) + ":" + std::to_string(ntohs(a->sin_port));
}

// ---------------------------------------------------------------------------------------------
// UDP sockets.

// Sends datagrams together, in order, with one sendmmsg: each run of datagrams of one size (the
// last of a run may be shorter) is one message that the stack cuts into those datagrams again
// (UDP segmentation), every other datagram a message of its own. The receiver gets the same
// datagrams as from one send each. A message the kernel or the interface refuses to segment goes
// out again one datagram at a time, and later runs are no longer segmented. Used by one thread
// at a time.
class BatchSender {
 public:
  static constexpr std::size_t kMaxDatagrams = 64;
  static constexpr std::size_t kMaxRunBytes = 60'000;  // below UDP's 65,507 with the headers

  // How many of `datagrams` (at most kMaxDatagrams) went out to `to` (nullptr: the connected
  // address). A full socket buffer drops the rest, as a single send would.
  std::size_t send(int fd, const sockaddr* to, socklen_t to_length,
                   std::span<const std::span<const std::uint8_t>> datagrams) {
    datagrams = datagrams.first(std::min(datagrams.size(), kMaxDatagrams));
    std::size_t runs = 0;
    for (std::size_t i = 0; i < datagrams.size(); ++runs) {
      const std::size_t size = datagrams[i].size();
      std::size_t end = i + 1;
      if (segment_ && size > 0) {
        std::size_t bytes = size;
        while (end < datagrams.size() && datagrams[end].size() <= size &&
               datagrams[end].size() > 0 && bytes + datagrams[end].size() <= kMaxRunBytes) {
          bytes += datagrams[end].size();
          // A shorter datagram ends its run.
          if (datagrams[end++].size() < size) break;
        }
      }
      for (std::size_t k = i; k < end; ++k)
        iov_[k] = {const_cast<std::uint8_t*>(datagrams[k].data()), datagrams[k].size()};
      auto& header = messages_[runs].msg_hdr;
      header = {};
      header.msg_name = const_cast<sockaddr*>(to);
      header.msg_namelen = to != nullptr ? to_length : 0;
      header.msg_iov = &iov_[i];
      header.msg_iovlen = end - i;
      if (end - i > 1) {
        header.msg_control = controls_[runs].bytes;
        header.msg_controllen = sizeof(controls_[runs].bytes);
        cmsghdr* c = CMSG_FIRSTHDR(&header);
        c->cmsg_level = SOL_UDP;
        c->cmsg_type = UDP_SEGMENT;
        c->cmsg_len = CMSG_LEN(sizeof(std::uint16_t));
        const auto segment = static_cast<std::uint16_t>(size);
        std::memcpy(CMSG_DATA(c), &segment, sizeof(segment));
      }
      first_[runs] = i;
      i = end;
    }
    std::size_t sent = 0;
    for (std::size_t m = 0; m < runs;) {
      const int n = ::sendmmsg(fd, &messages_[m], static_cast<unsigned>(runs - m), MSG_DONTWAIT);
      if (n > 0) {
        for (int k = 0; k < n; ++k) sent += messages_[m + k].msg_hdr.msg_iovlen;
        m += static_cast<std::size_t>(n);
        continue;
      }
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS) break;
      const auto& header = messages_[m].msg_hdr;
      if (header.msg_iovlen > 1) {
        // Segmentation refused: this run one datagram at a time, and no more runs.
        segment_ = false;
        for (std::size_t k = 0; k < header.msg_iovlen; ++k) {
          const auto& d = datagrams[first_[m] + k];
          if (::sendto(fd, d.data(), d.size(), MSG_DONTWAIT, to, to != nullptr ? to_length : 0) ==
              static_cast<ssize_t>(d.size()))
            ++sent;
        }
      }
      ++m;  // a datagram the socket refused (a refused earlier send reported, say) is dropped
    }
    return sent;
  }

 private:
  bool segment_ = true;
  std::array<iovec, kMaxDatagrams> iov_{};
  std::array<mmsghdr, kMaxDatagrams> messages_{};
  std::array<std::size_t, kMaxDatagrams> first_{};  // each message's first datagram
  union Control {
    char bytes[CMSG_SPACE(sizeof(std::uint16_t))];
    cmsghdr align;
  };
  std::array<Control, kMaxDatagrams> controls_{};
};

// Each socket has a reader thread of its own that blocks in recvmmsg, so that a relayed
// datagram costs no turn of the "p2p" thread's main loop.
class LoopbackSocket final : public UdpSocket {
 public:
  LoopbackSocket(int fd, OnDatagram on_datagram, OnBatchEnd on_batch_end)
      : fd_(fd), on_datagram_(std::move(on_datagram)), on_batch_end_(std::move(on_batch_end)) {
    reader_ = std::thread([this] {
      set_current_thread_name("p2p-udp");
      read_all();
    });
  }
  ~LoopbackSocket() override {
    // shutdown wakes the reader blocked in recvmmsg, which then sees the flag.
    stopping_.store(true, std::memory_order_release);
    ::shutdown(fd_, SHUT_RDWR);
    reader_.join();
    ::close(fd_);
  }

  std::uint16_t local_port() const override {
    sockaddr_storage s{};
    socklen_t len = sizeof(s);
    if (getsockname(fd_, reinterpret_cast<sockaddr*>(&s), &len) != 0) return 0;
    if (s.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&s)->sin6_port);
    return ntohs(reinterpret_cast<sockaddr_in*>(&s)->sin_port);
  }

  bool send_to(std::span<const std::uint8_t> datagram, const std::string& to) override {
    if (to.empty())
      return ::send(fd_, datagram.data(), datagram.size(), MSG_DONTWAIT) ==
             static_cast<ssize_t>(datagram.size());
    // A socket answers one source again and again: its parsed address is kept.
    std::lock_guard lock(send_mutex_);
    if (to != last_to_text_) {
      auto address = parse_address(to);
      if (!address) return false;
      last_to_ = *address;
      last_to_text_ = to;
    }
    return ::sendto(fd_, datagram.data(), datagram.size(), MSG_DONTWAIT,
                    reinterpret_cast<const sockaddr*>(&last_to_.storage),
                    last_to_.length) == static_cast<ssize_t>(datagram.size());
  }

  std::size_t send_all(std::span<const std::span<const std::uint8_t>> datagrams,
                       const std::string& to) override {
    std::lock_guard lock(send_mutex_);
    if (!to.empty() && to != last_to_text_) {
      auto address = parse_address(to);
      if (!address) return 0;
      last_to_ = *address;
      last_to_text_ = to;
    }
    std::size_t sent = 0;
    while (sent < datagrams.size()) {
      const auto part =
          datagrams.subspan(sent, std::min(datagrams.size() - sent, BatchSender::kMaxDatagrams));
      const std::size_t n =
          sender_.send(fd_, to.empty() ? nullptr : reinterpret_cast<sockaddr*>(&last_to_.storage),
                       last_to_.length, part);
      sent += n;
      if (n < part.size()) break;
    }
    return sent;
  }

 private:
  // Blocks for the first datagram, then takes what else is queued in the same call.
  void read_all() {
    constexpr unsigned kBatch = 8;
    constexpr std::size_t kMaxDatagram = 65536;
    // Left uninitialised, so that only the pages datagrams reach are ever committed.
    const std::unique_ptr<std::uint8_t[]> buffers(new std::uint8_t[kBatch * kMaxDatagram]);
    std::array<iovec, kBatch> iov{};
    std::array<sockaddr_storage, kBatch> from{};
    std::array<mmsghdr, kBatch> messages{};
    sockaddr_storage last_from{};
    socklen_t last_from_len = 0;
    std::string last_from_text;
    while (!stopping_.load(std::memory_order_acquire)) {
      for (unsigned i = 0; i < kBatch; ++i) {
        iov[i] = {buffers.get() + i * kMaxDatagram, kMaxDatagram};
        messages[i].msg_hdr = {};
        messages[i].msg_hdr.msg_name = &from[i];
        messages[i].msg_hdr.msg_namelen = sizeof(sockaddr_storage);
        messages[i].msg_hdr.msg_iov = &iov[i];
        messages[i].msg_hdr.msg_iovlen = 1;
      }
      const int n = ::recvmmsg(fd_, messages.data(), kBatch, MSG_WAITFORONE, nullptr);
      if (n < 0) {
        // A refused earlier send (ICMP) is reported here once; keep reading.
        if (errno == ECONNREFUSED || errno == EINTR) continue;
        return;
      }
      if (stopping_.load(std::memory_order_acquire)) return;
      for (int i = 0; i < n; ++i) {
        const socklen_t len = messages[i].msg_hdr.msg_namelen;
        if (len != last_from_len || std::memcmp(&from[i], &last_from, len) != 0) {
          last_from = from[i];
          last_from_len = len;
          last_from_text = format_address(from[i]);
        }
        on_datagram_(std::span(buffers.get() + i * kMaxDatagram, messages[i].msg_len),
                     last_from_text);
      }
      if (on_batch_end_) on_batch_end_();
    }
  }

  int fd_;
  OnDatagram on_datagram_;
  OnBatchEnd on_batch_end_;
  std::atomic<bool> stopping_{false};
  std::thread reader_;
  std::mutex send_mutex_;  // guards the kept address and the sender
  SockAddr last_to_;
  std::string last_to_text_;
  BatchSender sender_;
};

base::Result<std::unique_ptr<UdpSocket>> open_socket(int family, const SockAddr* peer,
                                                     UdpSocket::OnDatagram on_datagram,
                                                     UdpSocket::OnBatchEnd on_batch_end) {
  const int fd = ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::unexpected(os_error("cannot open a UDP socket"));
  SockAddr local;
  if (family == AF_INET6) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&local.storage);
    a->sin6_family = AF_INET6;
    a->sin6_addr = in6addr_loopback;
    local.length = sizeof(sockaddr_in6);
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&local.storage);
    a->sin_family = AF_INET;
    a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    local.length = sizeof(sockaddr_in);
  }
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&local.storage), local.length) != 0) {
    auto error = os_error("cannot bind a UDP socket on loopback");
    ::close(fd);
    return std::unexpected(error);
  }
  if (peer != nullptr &&
      ::connect(fd, reinterpret_cast<const sockaddr*>(&peer->storage), peer->length) != 0) {
    auto error = os_error("cannot connect a UDP socket");
    ::close(fd);
    return std::unexpected(error);
  }
  try {
    return std::make_unique<LoopbackSocket>(fd, std::move(on_datagram), std::move(on_batch_end));
  } catch (const std::system_error& e) {
    ::close(fd);
    return std::unexpected(base::Error("cannot start a UDP socket's reader thread", e.what()));
  }
}

// ---------------------------------------------------------------------------------------------
// libnice, opened with the first agent: a launcher that never joins a peer session never maps it,
// nor the UPnP, HTTP and XML libraries it brings.

#define HALVO_NICE_FUNCTIONS(X)              \
  X(nice_address_copy_to_sockaddr)           \
  X(nice_address_init)                       \
  X(nice_address_set_from_string)            \
  X(nice_agent_add_local_address)            \
  X(nice_agent_add_stream)                   \
  X(nice_agent_attach_recv)                  \
  X(nice_agent_gather_candidates)            \
  X(nice_agent_generate_local_candidate_sdp) \
  X(nice_agent_get_local_credentials)        \
  X(nice_agent_get_selected_pair)            \
  X(nice_agent_get_selected_socket)          \
  X(nice_agent_new)                          \
  X(nice_agent_parse_remote_candidate_sdp)   \
  X(nice_agent_remove_stream)                \
  X(nice_agent_send)                         \
  X(nice_agent_set_relay_info)               \
  X(nice_agent_set_remote_candidates)        \
  X(nice_agent_set_remote_credentials)       \
  X(nice_candidate_free)

struct NiceLibrary {
#define HALVO_NICE_MEMBER(name) decltype(&::name) name = nullptr;
  HALVO_NICE_FUNCTIONS(HALVO_NICE_MEMBER)
#undef HALVO_NICE_MEMBER
};

inline constexpr const char* kNiceLibrary = "libnice.so.10";

// The functions, or why they could not be had; opened once, never closed (agents may outlive
// any owner).
const base::Result<const NiceLibrary*>& load_nice() {
  static const base::Result<const NiceLibrary*> loaded = []() -> base::Result<const NiceLibrary*> {
    void* handle = ::dlopen(kNiceLibrary, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* why = ::dlerror();
      return std::unexpected(
          base::Error("the ICE library cannot be loaded", why != nullptr ? why : kNiceLibrary));
    }
    auto* lib = new NiceLibrary;
#define HALVO_NICE_RESOLVE(name)                                                    \
  lib->name = reinterpret_cast<decltype(&::name)>(::dlsym(handle, #name));          \
  if (lib->name == nullptr) {                                                       \
    delete lib;                                                                     \
    return std::unexpected(base::Error("the ICE library lacks a function", #name)); \
  }
    HALVO_NICE_FUNCTIONS(HALVO_NICE_RESOLVE)
#undef HALVO_NICE_RESOLVE
    return lib;
  }();
  return loaded;
}

// Only after load_nice() succeeded (every agent exists because it did).
const NiceLibrary& nice() { return **load_nice(); }

// ---------------------------------------------------------------------------------------------
// ICE agents.

class NiceIceAgent final : public Agent {
 public:
  NiceIceAgent(NiceAgent* agent, guint stream, bool relay_only, Callbacks callbacks)
      : agent_(agent),
        stream_(stream),
        relay_only_(relay_only),
        callbacks_(std::move(callbacks)),
        outbox_(std::make_shared<Outbox>(agent, stream)) {}

  ~NiceIceAgent() override {
    {
      std::lock_guard lock(outbox_->mutex);
      outbox_->agent = nullptr;  // a drain still queued sends nothing
    }
    if (turn_end_ != nullptr) {
      g_source_destroy(turn_end_);
      g_source_unref(turn_end_);
    }
    {
      std::lock_guard lock(direct_mutex_);
      if (direct_socket_ != nullptr) g_object_unref(direct_socket_);
      direct_socket_ = nullptr;
      direct_.reset();
      // The stream's removal closes the pairs' sockets inside libnice, unseen by ThreadSanitizer;
      // no send of ours uses them past this point.
      for (const int fd : direct_fds_) base::tsan::closing_descriptor(fd);
    }
    nice().nice_agent_attach_recv(agent_, stream_, 1, loop().context, nullptr, nullptr);
    g_signal_handlers_disconnect_by_data(agent_, this);
    nice().nice_agent_remove_stream(agent_, stream_);
    g_object_unref(agent_);
  }

  void connect_signals() {
    g_signal_connect(agent_, "new-candidate-full",
                     G_CALLBACK(+[](NiceAgent*, NiceCandidate* c, gpointer self) {
                       static_cast<NiceIceAgent*>(self)->new_candidate(c);
                     }),
                     this);
    g_signal_connect(
        agent_, "component-state-changed",
        G_CALLBACK(+[](NiceAgent*, guint stream, guint component, guint state, gpointer self) {
          static_cast<NiceIceAgent*>(self)->state_changed(stream, component, state);
        }),
        this);
    g_signal_connect(agent_, "new-selected-pair-full",
                     G_CALLBACK(+[](NiceAgent*, guint stream, guint component, NiceCandidate*,
                                    NiceCandidate*, gpointer self) {
                       auto* me = static_cast<NiceIceAgent*>(self);
                       if (stream == me->stream_ && component == 1) me->refresh_direct();
                     }),
                     this);
    nice().nice_agent_attach_recv(
        agent_, stream_, 1, loop().context,
        +[](NiceAgent*, guint, guint, guint len, gchar* buf, gpointer self) {
          auto* me = static_cast<NiceIceAgent*>(self);
          me->received_ = true;
          if (me->callbacks_.on_datagram)
            me->callbacks_.on_datagram(std::span(reinterpret_cast<const std::uint8_t*>(buf), len));
        },
        this);
    if (callbacks_.on_batch_end) {
      // The loop prepares its sources before each wait, so the turn's datagrams go out then,
      // without a turn of their own; the high priority puts this source's preparation first.
      static GSourceFuncs funcs = {
          +[](GSource* source, gint* timeout) -> gboolean {
            *timeout = -1;
            auto* me = reinterpret_cast<TurnEnd*>(source)->agent;
            if (me->received_) {
              me->received_ = false;
              me->callbacks_.on_batch_end();
            }
            return FALSE;
          },
          +[](GSource*) -> gboolean { return FALSE; },
          +[](GSource*, GSourceFunc, gpointer) -> gboolean { return G_SOURCE_CONTINUE; },
          nullptr,
          nullptr,
          nullptr};
      turn_end_ = g_source_new(&funcs, sizeof(TurnEnd));
      reinterpret_cast<TurnEnd*>(turn_end_)->agent = this;
      g_source_set_priority(turn_end_, G_PRIORITY_HIGH);
      g_source_attach(turn_end_, loop().context);
    }
  }

  Credentials local_credentials() const override {
    gchar* ufrag = nullptr;
    gchar* pwd = nullptr;
    Credentials out;
    if (nice().nice_agent_get_local_credentials(agent_, stream_, &ufrag, &pwd)) {
      out.ufrag = ufrag;
      out.pwd = pwd;
    }
    g_free(ufrag);
    g_free(pwd);
    return out;
  }

  base::Result<void> set_remote_credentials(const Credentials& remote) override {
    if (remote.ufrag.empty() || remote.pwd.empty() ||
        !nice().nice_agent_set_remote_credentials(agent_, stream_, remote.ufrag.c_str(),
                                                  remote.pwd.c_str()))
      return std::unexpected(base::Error("the peer's ICE credentials are refused"));
    return {};
  }

  base::Result<void> add_remote_candidate(std::string_view line) override {
    const std::string text(line);
    NiceCandidate* candidate =
        nice().nice_agent_parse_remote_candidate_sdp(agent_, stream_, text.c_str());
    if (candidate == nullptr)
      return std::unexpected(base::Error("the candidate line does not read"));
    if (candidate->component_id != 1) {
      nice().nice_candidate_free(candidate);
      return std::unexpected(base::Error("the candidate names another component"));
    }
    GSList* list = g_slist_append(nullptr, candidate);
    const int added = nice().nice_agent_set_remote_candidates(agent_, stream_, 1, list);
    g_slist_free(list);
    nice().nice_candidate_free(candidate);
    if (added < 0) return std::unexpected(base::Error("the candidate is refused"));
    return {};
  }

  bool send(std::span<const std::uint8_t> datagram) override {
    {
      std::lock_guard lock(direct_mutex_);
      if (direct_)
        return ::sendto(direct_->fd, datagram.data(), datagram.size(), MSG_DONTWAIT,
                        reinterpret_cast<const sockaddr*>(&direct_->to),
                        direct_->to_length) == static_cast<ssize_t>(datagram.size());
    }
    const std::span<const std::uint8_t> one[] = {datagram};
    return send_relayed(one) == 1;
  }

  std::size_t send_all(std::span<const std::span<const std::uint8_t>> datagrams) override {
    {
      std::lock_guard lock(direct_mutex_);
      if (direct_) {
        std::size_t sent = 0;
        while (sent < datagrams.size()) {
          const auto part = datagrams.subspan(
              sent, std::min(datagrams.size() - sent, BatchSender::kMaxDatagrams));
          const std::size_t n =
              direct_sender_.send(direct_->fd, reinterpret_cast<const sockaddr*>(&direct_->to),
                                  direct_->to_length, part);
          sent += n;
          if (n < part.size()) break;
        }
        return sent;
      }
    }
    return send_relayed(datagrams);
  }

  base::Result<void> gather() {
    if (!nice().nice_agent_gather_candidates(agent_, stream_))
      return std::unexpected(base::Error("ICE candidate gathering failed to start"));
    return {};
  }

 private:
  // Datagrams for libnice (the relayed pairs) from another thread, the game socket's reader, wait
  // here for the "p2p" thread, which sends them: the agent is only ever used on that thread.
  // libnice's sends and the thread's own work on the agent (the TURN socket's refreshes, checks
  // and permissions) share the agent's buffers under its GMutex, which ThreadSanitizer cannot
  // see; on one thread nothing is left for it to order. Bounded: past kOutboxDatagrams or
  // kOutboxBytes a datagram is dropped, as a full socket buffer would drop it.
  static constexpr std::size_t kOutboxDatagrams = 1024;
  static constexpr std::size_t kOutboxBytes = 4u << 20;
  struct Outbox {
    Outbox(NiceAgent* a, guint s) : agent(a), stream(s) {}
    std::mutex mutex;
    std::vector<std::uint8_t> bytes;  // the waiting datagrams, back to back
    std::vector<std::size_t> sizes;
    bool scheduled = false;  // a drain is posted
    NiceAgent* agent;        // null once the agent is gone
    guint stream;
  };

  // On the "p2p" thread: sends what waits, in order. The batch is taken out first, so that a
  // send that calls back into this agent finds the box free.
  static void drain(Outbox& box) {
    std::vector<std::uint8_t> bytes;
    std::vector<std::size_t> sizes;
    {
      std::lock_guard lock(box.mutex);
      box.scheduled = false;
      if (box.agent == nullptr || box.sizes.empty()) return;
      bytes.swap(box.bytes);
      sizes.swap(box.sizes);
    }
    const std::uint8_t* at = bytes.data();
    for (const std::size_t size : sizes) {
      nice().nice_agent_send(box.agent, box.stream, 1, static_cast<guint>(size),
                             reinterpret_cast<const gchar*>(at));
      at += size;
    }
    // The buffers go back for the next batch when none has started meanwhile.
    bytes.clear();
    sizes.clear();
    std::lock_guard lock(box.mutex);
    if (box.sizes.empty()) {
      box.bytes.swap(bytes);
      box.sizes.swap(sizes);
    }
  }

  // How many went out (on the "p2p" thread) or wait for it (from another thread).
  std::size_t send_relayed(std::span<const std::span<const std::uint8_t>> datagrams) {
    if (on_loop_thread()) {
      drain(*outbox_);  // what waits goes first
      std::size_t sent = 0;
      for (const auto& d : datagrams)
        if (nice().nice_agent_send(agent_, stream_, 1, static_cast<guint>(d.size()),
                                   reinterpret_cast<const gchar*>(d.data())) ==
            static_cast<gint>(d.size()))
          ++sent;
      return sent;
    }
    std::size_t queued = 0;
    bool schedule = false;
    {
      auto& box = *outbox_;
      std::lock_guard lock(box.mutex);
      for (const auto& d : datagrams) {
        if (box.sizes.size() >= kOutboxDatagrams || box.bytes.size() + d.size() > kOutboxBytes)
          break;
        box.bytes.insert(box.bytes.end(), d.begin(), d.end());
        box.sizes.push_back(d.size());
        ++queued;
      }
      schedule = queued > 0 && !box.scheduled;
      if (schedule) box.scheduled = true;
    }
    if (schedule) post([box = outbox_] { drain(*box); });
    return queued;
  }

  void new_candidate(NiceCandidate* candidate) {
    if (candidate->stream_id != stream_ || candidate->component_id != 1) return;
    if (relay_only_ && candidate->type != NICE_CANDIDATE_TYPE_RELAYED) return;
    gchar* line = nice().nice_agent_generate_local_candidate_sdp(agent_, candidate);
    if (line == nullptr) return;
    std::string text(line);
    g_free(line);
    if (callbacks_.on_candidate) callbacks_.on_candidate(std::move(text));
  }

  // A selected pair of two UDP candidates, neither of them this side's relay, carries datagrams
  // as they are: they go out on the pair's socket straight to the peer's address, as libnice
  // would send them, without taking the agent's lock that its receiving holds. Relayed pairs
  // (TURN framing) keep going through nice_agent_send.
  void refresh_direct() {
    NiceCandidate* local = nullptr;
    NiceCandidate* remote = nullptr;
    GSocket* socket = nullptr;
    std::optional<DirectPath> path;
    if (nice().nice_agent_get_selected_pair(agent_, stream_, 1, &local, &remote) &&
        local != nullptr && remote != nullptr && local->type != NICE_CANDIDATE_TYPE_RELAYED &&
        local->transport == NICE_CANDIDATE_TRANSPORT_UDP &&
        remote->transport == NICE_CANDIDATE_TRANSPORT_UDP) {
      socket = nice().nice_agent_get_selected_socket(agent_, stream_, 1);
      if (socket != nullptr) {
        DirectPath p;
        p.fd = g_socket_get_fd(socket);
        nice().nice_address_copy_to_sockaddr(&remote->addr, reinterpret_cast<sockaddr*>(&p.to));
        p.to_length = p.to.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
        if (p.fd >= 0 && (p.to.ss_family == AF_INET || p.to.ss_family == AF_INET6)) path = p;
      }
    }
    GSocket* old = nullptr;
    {
      std::lock_guard lock(direct_mutex_);
      old = std::exchange(direct_socket_, path ? socket : nullptr);
      direct_ = path;
      if (path && std::find(direct_fds_.begin(), direct_fds_.end(), path->fd) == direct_fds_.end())
        direct_fds_.push_back(path->fd);
    }
    if (socket != nullptr && !path) g_object_unref(socket);
    if (old != nullptr) g_object_unref(old);
  }

  void state_changed(guint stream, guint component, guint state) {
    if (stream != stream_ || component != 1) return;
    if (state == NICE_COMPONENT_STATE_READY && !connected_) {
      refresh_direct();
      connected_ = true;
      if (callbacks_.on_connected) callbacks_.on_connected();
    } else if (state == NICE_COMPONENT_STATE_FAILED) {
      {
        std::lock_guard lock(direct_mutex_);
        direct_.reset();
      }
      if (callbacks_.on_failed) callbacks_.on_failed();
    }
  }

  struct DirectPath {
    int fd = -1;
    sockaddr_storage to{};
    socklen_t to_length = 0;
  };

  struct TurnEnd {
    GSource source;
    NiceIceAgent* agent;
  };

  NiceAgent* agent_;
  guint stream_;
  bool relay_only_;
  bool connected_ = false;
  Callbacks callbacks_;
  std::mutex direct_mutex_;
  std::optional<DirectPath> direct_;  // the selected pair, when it carries datagrams as they are
  BatchSender direct_sender_;         // under direct_mutex_
  GSocket* direct_socket_ = nullptr;  // our reference to the pair's socket
  std::vector<int> direct_fds_;       // every pair's descriptor sent on, under direct_mutex_
  bool received_ = false;             // a datagram came in this turn of the loop
  GSource* turn_end_ = nullptr;       // runs on_batch_end before the loop waits
  std::shared_ptr<Outbox> outbox_;    // shared with the drains posted
};

}  // namespace

void post(std::function<void()> fn) {
  auto& l = loop();
  bool schedule = false;
  {
    std::lock_guard lock(l.mutex);
    l.queue.push_back(std::move(fn));
    schedule = !l.drain_scheduled;
    l.drain_scheduled = true;
  }
  if (!schedule) return;
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, drain, nullptr, nullptr);
  g_source_attach(source, l.context);
  g_source_unref(source);
}

void post_if_started(std::function<void()> fn) {
  if (loop_started) post(std::move(fn));
}

std::uint64_t post_after(std::chrono::milliseconds delay, std::function<void()> fn) {
  auto& l = loop();
  GSource* source = g_timeout_source_new(static_cast<guint>(delay.count()));
  auto* data = new TimerData{std::move(fn)};
  base::tsan::release(data);
  g_source_set_callback(source, run_timer, data, free_timer);
  const guint id = g_source_attach(source, l.context);
  g_source_unref(source);
  return id;
}

void cancel(std::uint64_t timer) {
  if (timer == 0) return;
  GSource* source = g_main_context_find_source_by_id(loop().context, static_cast<guint>(timer));
  if (source != nullptr) g_source_destroy(source);
}

bool on_loop_thread() { return std::this_thread::get_id() == loop().thread_id; }

void set_log_sink(std::function<void(bool, std::string_view, std::string_view)> sink) {
  {
    auto& slot = log_sink();
    std::lock_guard lock(slot.mutex);
    slot.fn = std::move(sink);
  }
  for (const char* domain : {"libnice", "libnice-stun", "libnice-pseudotcp"})
    g_log_set_handler(domain, static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL),
                      on_glib_log, nullptr);
}

base::Result<std::unique_ptr<Agent>> Agent::create(
    bool controlling, const std::vector<Server>& servers, bool relay_only, Callbacks callbacks,
    const std::vector<std::string>& local_addresses) {
  if (const auto& lib = load_nice(); !lib) return std::unexpected(lib.error());
  NiceAgent* agent = nice().nice_agent_new(loop().context, NICE_COMPATIBILITY_RFC5245);
  if (agent == nullptr) return std::unexpected(base::Error("cannot create an ICE agent"));
  g_object_set(agent, "controlling-mode", controlling ? TRUE : FALSE, "upnp", FALSE, "force-relay",
               relay_only ? TRUE : FALSE, nullptr);
  // A STUN request (a TURN allocation, a connectivity check) goes out up to seven times, the
  // gaps doubling from 500 ms: it counts as lost after about 40 s, past the connect time-out.
  // The library's three tries give up after 2 s, so a TURN server that answered later (a slow
  // path, a busy machine) left a side without its relayed candidate, and a relay-only session
  // could never connect.
  g_object_set(agent, "stun-max-retransmissions", kStunTries, nullptr);
  for (const auto& server : servers) {
    if (!server.turn) {
      g_object_set(agent, "stun-server", server.host.c_str(), "stun-server-port",
                   static_cast<guint>(server.port), nullptr);
    }
  }
  for (const auto& text : local_addresses) {
    NiceAddress local;
    nice().nice_address_init(&local);
    if (!nice().nice_address_set_from_string(&local, text.c_str()) ||
        !nice().nice_agent_add_local_address(agent, &local)) {
      g_object_unref(agent);
      return std::unexpected(base::Error("the local ICE address is refused", text));
    }
  }
  const guint stream = nice().nice_agent_add_stream(agent, 1);
  if (stream == 0) {
    g_object_unref(agent);
    return std::unexpected(base::Error("cannot add an ICE stream"));
  }
  for (const auto& server : servers) {
    if (server.turn)
      nice().nice_agent_set_relay_info(agent, stream, 1, server.host.c_str(), server.port,
                                       server.username.c_str(), server.credential.c_str(),
                                       NICE_RELAY_TYPE_TURN_UDP);
  }
  auto out = std::make_unique<NiceIceAgent>(agent, stream, relay_only, std::move(callbacks));
  out->connect_signals();
  if (auto gathered = out->gather(); !gathered) return std::unexpected(gathered.error());
  return out;
}

base::Result<std::unique_ptr<UdpSocket>> UdpSocket::bind_loopback(OnDatagram on_datagram,
                                                                  OnBatchEnd on_batch_end) {
  return open_socket(AF_INET, nullptr, std::move(on_datagram), std::move(on_batch_end));
}

base::Result<std::unique_ptr<UdpSocket>> UdpSocket::connect(std::string_view address,
                                                            OnDatagram on_datagram,
                                                            OnBatchEnd on_batch_end) {
  auto peer = parse_address(address);
  if (!peer) return std::unexpected(base::Error("not a host:port address"));
  return open_socket(peer->storage.ss_family, &*peer, std::move(on_datagram),
                     std::move(on_batch_end));
}

}  // namespace halvolauncher::platform::ice
