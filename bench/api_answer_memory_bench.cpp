// Peak resident memory of the backend calls under large answers. A loopback server in this
// process streams generated JSON (store game records, the body made piece by piece, so that the
// server itself holds no answer) with an announced length or chunked without one; each scenario
// runs after malloc_trim with the peak (VmHWM) reset, and its figure is the peak above the
// resident memory it started from:
//   - a 200 MiB catalog (announced, and chunked);
//   - a 200 MiB answer to every start-up call at once (session, inventory, catalog, wishlist,
//     notifications, announcements, friends, blocked users, unread chats), chunked;
//   - a catalog just under the catalog call's cap, read in full.
// Targets: the over-cap scenarios grow by at most twice the caps of the calls involved (the
// refused bodies are never read past their cap), the at-cap catalog by at most 8 x its cap.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <malloc.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/auth/calls.h"
#include "core/http.h"
#include "core/inbox/client.h"
#include "core/inventory/inventory.h"
#include "core/social/chat.h"
#include "core/social/friends.h"
#include "core/store/client.h"

namespace core = halvolauncher::core;
namespace base = halvolauncher::base;

namespace {

constexpr std::uint64_t kMiB = 1ull << 20;

// One store game record of the generated catalog's shape, about 1.3 KB.
std::string game_record(std::uint64_t i) {
  char id[32];
  std::snprintf(id, sizeof id, "gen-%08llu", static_cast<unsigned long long>(i));
  const std::string g(id);
  const std::string p = "http://127.0.0.1/generated/" + g;
  return R"({"id":")" + g + R"(","app_id":)" + std::to_string(900000 + i % 90000) +
         R"(,"title":"Jogo Gerado )" + std::to_string(i) +
         R"(","tagline":"Um jogo do catálogo gerado.","description":"Descrição do jogo gerado.",)"
         R"("price_cents":4990,"banner_url":")" +
         p + R"(-banner.png","thumbnail_url":")" + p +
         R"(-thumbnail.png","tags":"Gerado","is_featured":false,"release_date":"2025-03-01",)"
         R"("author":"Estúdio Gerado","discount_percent":25,"original_price_cents":6653,)"
         R"("screenshots":[")" +
         p + R"(-screenshot1.png",")" + p + R"(-screenshot2.png",")" + p +
         R"(-screenshot3.png",")" + p +
         R"(-screenshot4.png"],"supports_windows":true,"supports_linux":true,)"
         R"("requirements_min":"4 GB RAM","requirements_recommended":"8 GB RAM",)"
         R"("visibility":"public","has_achievements":false,"has_cloud_saves":false,)"
         R"("org_name":"Estúdio Gerado","page":{"library_cover_url":")" +
         p + R"(-cover.png","library_hero_url":")" + p + R"(-hero.png","logo_url":")" + p +
         R"(-logo.png","icon_url":")" + p +
         R"(-icon.png","trailer_youtube_id":"g0000000008",)"
         R"("genres":["estrategia"]}})";
}

// Streams "[record,record,...]" padded with blanks to exactly `size` bytes into `write`.
bool stream_body(std::uint64_t size, const std::function<bool(std::string_view)>& write) {
  std::string piece = "[";
  std::uint64_t sent = 0;
  bool first = true;
  for (std::uint64_t i = 0;; ++i) {
    std::string record = (first ? "" : ",") + game_record(i);
    if (sent + piece.size() + record.size() + 1 > size) break;
    piece += record;
    first = false;
    if (piece.size() >= 256 * 1024) {
      if (!write(piece)) return false;
      sent += piece.size();
      piece.clear();
    }
  }
  piece += "]";
  piece.append(size - sent - piece.size(), ' ');
  return write(piece);
}

// A loopback HTTP/1.1 server: every request gets a 200 answer of the size its path is given
// (chunked when `chunked`), a connection per request.
class StreamingServer {
 public:
  StreamingServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 64) != 0)
      std::perror("listen");
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
  }
  ~StreamingServer() {
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    acceptor_.join();
    for (auto& t : workers_) t.join();
  }
  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Set before the requests start.
  void answer(std::uint64_t size, bool chunked) {
    size_ = size;
    chunked_ = chunked;
  }

 private:
  void accept_loop() {
    while (!stop_) {
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      workers_.emplace_back([this, c] { serve(c); });
    }
  }
  static bool send_all(int c, std::string_view data) {
    while (!data.empty()) {
      ssize_t n = ::send(c, data.data(), data.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }
  void serve(int c) {
    std::string request;
    char buf[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
      ssize_t n = ::recv(c, buf, sizeof buf, 0);
      if (n <= 0) break;
      request.append(buf, static_cast<std::size_t>(n));
    }
    const std::uint64_t size = size_;
    if (chunked_) {
      send_all(c,
               "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
               "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
      char head[32];
      bool ok = stream_body(size, [&](std::string_view piece) {
        std::snprintf(head, sizeof head, "%zx\r\n", piece.size());
        return send_all(c, head) && send_all(c, piece) && send_all(c, "\r\n");
      });
      if (ok) send_all(c, "0\r\n\r\n");
    } else {
      send_all(c, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                      std::to_string(size) + "\r\nConnection: close\r\n\r\n");
      stream_body(size, [&](std::string_view piece) { return send_all(c, piece); });
    }
    ::close(c);
  }

  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> size_{0};
  std::atomic<bool> chunked_{false};
  std::thread acceptor_;
  std::vector<std::thread> workers_;
};

double status_mib(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string k;
  while (in >> k) {
    if (k == key) {
      long kb = 0;
      in >> kb;
      return static_cast<double>(kb) / 1024.0;
    }
    in.ignore(1 << 12, '\n');
  }
  return 0;
}

// Runs `scenario` from a trimmed heap with the peak reset; the peak above the start, in MiB.
double peak_growth(const std::function<void()>& scenario) {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
  const double start = status_mib("VmRSS:");
  scenario();
  return status_mib("VmHWM:") - start;
}

void print_outcome(const char* call, bool ok, const base::Error* error) {
  if (ok)
    std::printf("    %-28s read\n", call);
  else
    std::printf("    %-28s %s\n", call, error->chain().c_str());
}

template <class R>
void outcome(const char* call, const R& r) {
  print_outcome(call, r.has_value(), r.has_value() ? nullptr : &r.error());
}

}  // namespace

int main() {
  StreamingServer server;
  const std::string base = server.base_url();
  const std::string token = "token";
  const core::auth::AuthClient auth(base);

  std::printf("peak resident memory above the start (VmHWM - VmRSS before), MiB\n");
  server.answer(200 * kMiB, false);
  const double catalog_announced = peak_growth([&] {
    auto r = core::store::fetch_catalog(auth);
    outcome("catalog", r);
  });
  std::printf("  200 MiB catalog, announced length         %9.1f\n", catalog_announced);

  server.answer(200 * kMiB, true);
  const double catalog_chunked = peak_growth([&] {
    auto r = core::store::fetch_catalog(auth);
    outcome("catalog", r);
  });
  std::printf("  200 MiB catalog, chunked                  %9.1f\n", catalog_chunked);

  const double startup = peak_growth([&] {
    std::vector<std::thread> calls;
    calls.emplace_back([&] { outcome("session", core::auth::fetch_me(auth, token)); });
    calls.emplace_back(
        [&] { outcome("inventory", core::inventory::fetch_inventory(auth, token)); });
    calls.emplace_back([&] { outcome("catalog", core::store::fetch_catalog(auth)); });
    calls.emplace_back([&] { outcome("wishlist", core::store::fetch_wishlist(auth, token)); });
    calls.emplace_back(
        [&] { outcome("notifications", core::inbox::fetch_notifications(auth, token)); });
    calls.emplace_back(
        [&] { outcome("announcements", core::inbox::fetch_announcements(auth, token)); });
    calls.emplace_back(
        [&] { outcome("friends", core::social::friends::fetch_friends(auth, token)); });
    calls.emplace_back([&] {
      auto blocked = core::social::friends::fetch_blocked_users(auth, token);
      std::printf("    %-28s %zu entries\n", "blocked users", blocked.size());
    });
    calls.emplace_back(
        [&] { outcome("unread chats", core::social::chat::load_unread_counts(auth, token)); });
    for (auto& t : calls) t.join();
  });
  std::printf("  200 MiB to every start-up call, chunked   %9.1f\n", startup);

  const std::uint64_t catalog_cap = core::store::kCatalogMaxBytes;
  server.answer(catalog_cap, false);
  const double at_cap = peak_growth([&] {
    auto r = core::store::fetch_catalog(auth);
    outcome("catalog", r);
    if (r) std::printf("    %zu games\n", r->size());
  });
  std::printf("  catalog of the cap (%5.1f MiB), read       %9.1f\n",
              static_cast<double>(catalog_cap) / kMiB, at_cap);

  // The caps of the start-up calls, for the over-cap target.
  const double startup_caps =
      static_cast<double>(core::auth::kAccountAnswerMaxBytes + core::inventory::kInventoryMaxBytes +
                          core::store::kCatalogMaxBytes + core::store::kWishlistMaxBytes +
                          2 * core::inbox::kPageBounds.max_kept_bytes +
                          core::social::friends::kFriendsListBounds.max_kept_bytes +
                          core::social::friends::kBlockedListBounds.max_kept_bytes +
                          core::social::chat::kUnreadMaxBytes) /
      kMiB;
  const double cap_mib = static_cast<double>(catalog_cap) / kMiB;
  const double ratios[] = {catalog_announced / (2 * cap_mib), catalog_chunked / (2 * cap_mib),
                           startup / (2 * startup_caps), at_cap / (8 * cap_mib)};
  std::printf("  over-cap catalog / (2 x cap)              %9.3f %9.3f\n", ratios[0], ratios[1]);
  std::printf("  start-up / (2 x their caps, %5.1f MiB)    %9.3f\n", startup_caps, ratios[2]);
  std::printf("  at-cap catalog / (8 x cap)                %9.3f\n", ratios[3]);
  const double worst = *std::max_element(std::begin(ratios), std::end(ratios));
  std::printf("api_answer_memory_bench: ratio %.3f (target <= 1.00)\n", worst);
  return worst <= 1.0 ? 0 : 1;
}
