/*
 * Sends blocking HTTP requests through libcurl, following redirects itself. Client::send validates
 * the request, then loops once per hop: it configures a curl handle, lets the header, body and
 * progress callbacks fill a Transfer, and either returns a response or derives the next address
 * from the Location header. A callback that stops a transfer leaves its reason in own_error, which
 * send prefers to curl's text. Threads using one client share name lookups and TLS sessions under
 * the locks of Client::Shared, while connections stay with each thread's handle.
 */
#include "core/http.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <mutex>

#include <curl/curl.h>

#include "base/header_value.h"

namespace halvolauncher::core::http {

namespace {

// The size test comes first because std::equal reads as many characters of b as a has. The casts
// matter too: std::tolower is undefined for negative char values.
bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Line ends are stripped only at the back, where curl leaves them on a header line. on_header
// relies on this: a line that trims to nothing ends the header block.
std::string_view trim_ows(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// Applied to methods and header names, so neither can carry a space, a colon or a line break into
// the request text.
bool is_token(std::string_view s) {
  if (s.empty()) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
  });
}

// curl needs its global set-up before other use. Both Shared and ThreadHandle call this, and a
// thread that arrives during the first call waits until it has finished.
void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// ---- URLs ----

struct Url {
  std::string full;
  std::string scheme;
  std::string host;
  std::string port;  // explicit or the scheme's default
};

// With a base, the text is resolved against it: "../z" against the path "/x/y" gives "/z". Without
// one, a relative text has no scheme and yields none.
std::optional<Url> parse_url(const std::string& text, const std::string* base = nullptr) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), &curl_url_cleanup);
  if (!u) return std::nullopt;
  if (base && curl_url_set(u.get(), CURLUPART_URL, base->c_str(), 0) != CURLUE_OK)
    return std::nullopt;
  if (curl_url_set(u.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return std::nullopt;
  auto part = [&](CURLUPart p, unsigned flags = 0) -> std::optional<std::string> {
    // curl allocates the string it hands out, so it is copied and then released with curl_free.
    char* out = nullptr;
    if (curl_url_get(u.get(), p, &out, flags) != CURLUE_OK || !out) return std::nullopt;
    std::string s(out);
    curl_free(out);
    return s;
  };
  Url url;
  auto full = part(CURLUPART_URL);
  auto scheme = part(CURLUPART_SCHEME);
  auto host = part(CURLUPART_HOST);
  // The default port is filled in when the address names none, so an https address without a port
  // and one with 443 count as the same origin.
  auto port = part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!full || !scheme || !host || !port) return std::nullopt;
  url.full = *full;
  url.scheme = *scheme;
  std::transform(url.scheme.begin(), url.scheme.end(), url.scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  url.host = *host;
  url.port = *port;
  return url;
}

bool same_origin(const Url& a, const Url& b) {
  return a.scheme == b.scheme && iequals(a.host, b.host) && a.port == b.port;
}

// The address as errors show it: no user part, no query, no fragment.
std::string redact(std::string_view url) {
  auto cut = url.find_first_of("?#");
  std::string s(url.substr(0, cut));
  auto scheme_end = s.find("://");
  if (scheme_end != std::string::npos) {
    auto authority_end = s.find('/', scheme_end + 3);
    // The search starts at the end of the authority, so an '@' in the path is not taken for the
    // end of a user part.
    auto at = s.rfind('@', authority_end);
    // The count covers the user part and its '@': with "://" at 5 and '@' at 11, four characters
    // are erased from position 8.
    if (at != std::string::npos && at > scheme_end) s.erase(scheme_end + 3, at - scheme_end - 2);
  }
  return s;
}

// A list set on the handle replaces the one curl would read from the environment, so the variables
// are read here, lower case first, and the loopback names are added to keep local requests off a
// proxy.
std::string no_proxy_list() {
  std::string list;
  if (const char* v = std::getenv("no_proxy"); v && *v)
    list = v;
  else if (const char* w = std::getenv("NO_PROXY"); w && *w)
    list = w;
  // curl takes "*" as a wildcard only when it is the whole list, so nothing may be appended to it.
  if (list == "*") return list;
  if (!list.empty()) list += ",";
  return list + "localhost,127.0.0.1,::1";
}

// ---- one transfer ----

struct Transfer {
  // Borrowed from Client::send, whose request outlives the transfer.
  const Request* req = nullptr;
  std::uint64_t max_body = 0;
  bool head = false;  // HEAD: the announced length comes with no body

  int status = 0;
  Headers headers;
  bool headers_done = false;
  bool redirect = false;
  bool to_sink = false;
  // The body limit in force. It stays 0 until on_header reaches the end of the final header block
  // and chooses it.
  std::uint64_t cap = 0;
  std::uint64_t received = 0;
  std::optional<std::uint64_t> expected;
  std::string body;
  std::optional<std::string> own_error;  // why we stopped the transfer ourselves
  bool over_cap = false;                 // the body passed max_body_bytes

  bool is_redirect_status() const {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
  }
};

// The largest body reserved whole before it arrives (address space, not memory).
constexpr std::uint64_t kReserveWholeBody = 256ull << 20;

std::string too_large(std::uint64_t cap, std::optional<std::uint64_t> announced = {}) {
  std::string text = "response body";
  if (announced) text += " of " + std::to_string(*announced) + " bytes";
  return text + " exceeds the limit of " + std::to_string(cap) + " bytes";
}

// curl calls this once per header line, including the status line and the blank line that ends a
// block. Returning anything but the line's size aborts the transfer.
size_t on_header(char* data, size_t size, size_t n, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  std::string_view line(data, size * n);
  if (line.starts_with("HTTP/")) {
    // A new status line starts a new block, so the fields of an interim answer such as 100 do not
    // mix with those of the final one.
    t.headers = Headers();
    t.status = 0;
    auto sp = line.find(' ');
    if (sp != std::string_view::npos) {
      auto code = line.substr(sp + 1, 3);
      std::from_chars(code.data(), code.data() + code.size(), t.status);
    }
    return line.size();
  }
  if (trim_ows(line).empty()) {
    // The blank line after an interim 1xx block decides nothing; the limits and the redirect are
    // settled once the final status is known.
    if (t.status >= 200) {
      t.headers_done = true;
      t.redirect = t.is_redirect_status() && t.headers.contains("location");
      // The sink receives only 2xx bodies. With a sink, the body of an error answer is kept in
      // memory instead, under the smaller of the request's limit and kMaxErrorBody.
      t.to_sink = t.req->sink && t.status >= 200 && t.status <= 299;
      t.cap = (t.req->sink && !t.to_sink) ? std::min(t.max_body, kMaxErrorBody) : t.max_body;
      if (auto cl = t.headers.get("content-length")) {
        std::uint64_t v = 0;
        auto [p, ec] = std::from_chars(cl->data(), cl->data() + cl->size(), v);
        // The length counts only when the whole value is a number; one such as "12x" leaves the
        // expected size unknown and does not fail the transfer.
        if (ec == std::errc() && p == cl->data() + cl->size()) {
          t.expected = v;
          // An announced body above the cap is refused before any of it arrives. A redirect's body
          // is discarded and a HEAD answer has none, so neither is refused for its length.
          if (!t.redirect && !t.head && v > t.cap) {
            t.own_error = too_large(t.cap, v);
            t.over_cap = true;
            return 0;
          }
        }
      }
      // The caller learns the announced length before the first piece of the body: curl's own
      // progress calls may come only after a small body has been delivered whole.
      if (!t.redirect && t.req->progress) {
        Progress p;
        p.expected = t.expected;
        if (!t.req->progress(p)) {
          t.own_error = "transfer aborted by the caller";
          return 0;
        }
      }
    }
    return line.size();
  }
  auto colon = line.find(':');
  if (colon != std::string_view::npos && colon > 0)
    t.headers.add(std::string(line.substr(0, colon)),
                  std::string(trim_ows(line.substr(colon + 1))));
  return line.size();
}

size_t on_body(char* data, size_t size, size_t n, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  std::string_view chunk(data, size * n);
  // The piece is reported as consumed but dropped, so that curl can finish the answer normally and
  // go on to the next hop.
  if (t.redirect) return chunk.size();
  // The test precedes delivery, so the sink never sees a byte past the cap: with 90 of 100
  // received, a piece of 10 passes and one of 11 is refused whole.
  if (t.received + chunk.size() > t.cap) {
    t.own_error = too_large(t.cap);
    t.over_cap = true;
    return 0;
  }
  t.received += chunk.size();
  if (t.to_sink) {
    if (!t.req->sink(chunk)) {
      t.own_error = "the body consumer stopped the transfer";
      return 0;
    }
  } else {
    // The first piece reserves the whole body: the announced length, else the cap when it is
    // one a body may really reach. Pages count only once written, while growing by doubling
    // would hold the old and the new copy at once: a body near its cap would cost twice it.
    if (t.body.empty()) {
      const std::uint64_t whole = t.expected ? std::min(*t.expected, t.cap) : t.cap;
      if (whole <= kReserveWholeBody) t.body.reserve(static_cast<std::size_t>(whole));
    }
    t.body.append(chunk);
  }
  return chunk.size();
}

// Installed only when the request has a progress function, hence no check before the call. It
// reports the byte count kept by on_body, not curl's download figures, and shows a redirect's body
// as nothing received. A non-zero return makes curl abort.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t ultotal, curl_off_t ulnow) {
  auto& t = *static_cast<Transfer*>(user);
  Progress p;
  p.received = t.redirect ? 0 : t.received;
  p.expected = t.redirect ? std::nullopt : t.expected;
  p.sent = static_cast<std::uint64_t>(ulnow);
  p.to_send = static_cast<std::uint64_t>(ultotal);
  if (!t.req->progress(p)) {
    t.own_error = "transfer aborted by the caller";
    return 1;
  }
  return 0;
}

// The calling thread's curl handle, kept between requests so its connections are reused.
struct ThreadHandle {
  CURL* handle = nullptr;
  // Set while a request runs on this handle, so that a request started inside one of its callbacks
  // can tell that the handle is taken.
  bool busy = false;
  ThreadHandle() {
    global_init();
    handle = curl_easy_init();
  }
  ~ThreadHandle() {
    if (handle) curl_easy_cleanup(handle);
  }
};

struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

// ---- Headers ----

void Headers::add(std::string name, std::string value) {
  // Fields with the same name are kept side by side; use set() to replace them.
  fields_.emplace_back(std::move(name), std::move(value));
}

void Headers::set(std::string name, std::string value) {
  // Removal must come first: name is still needed here and is moved from on the next line. Every
  // field of that name goes, whatever its case.
  remove(name);
  add(std::move(name), std::move(value));
}

void Headers::remove(std::string_view name) {
  std::erase_if(fields_, [&](const Field& f) { return iequals(f.first, name); });
}

// Returns the first match. The view points into the stored field, so it must not be used after the
// headers are changed or destroyed.
std::optional<std::string_view> Headers::get(std::string_view name) const {
  for (const auto& f : fields_)
    if (iequals(f.first, name)) return std::string_view(f.second);
  return std::nullopt;
}

std::vector<std::string_view> Headers::get_all(std::string_view name) const {
  std::vector<std::string_view> out;
  for (const auto& f : fields_)
    if (iequals(f.first, name)) out.emplace_back(f.second);
  return out;
}

Request& Request::bearer(std::string_view token) {
  // Going through set() means that a second call replaces the earlier token.
  headers.set("authorization", "Bearer " + std::string(token));
  return *this;
}

// ---- Client ----

struct Client::Shared {
  ClientOptions options;
  CURLSH* share = nullptr;
  // One mutex for each kind of data curl can lock, so a thread busy with the name cache does not
  // hold up one using TLS sessions.
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;
  // Worked out once per Shared, so later changes to the environment do not affect it.
  std::string no_proxy;

  explicit Shared(ClientOptions o) : options(std::move(o)), no_proxy(no_proxy_list()) {
    global_init();
    share = curl_share_init();
    // Without a share object requests still work: send then sets a null share and each handle uses
    // its own caches.
    if (!share) return;
    curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &Shared::lock);
    curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &Shared::unlock);
    curl_share_setopt(share, CURLSHOPT_USERDATA, this);
    // Connections cannot be shared between concurrent threads in libcurl; they stay with each
    // thread's handle. Name lookups and TLS sessions are shared.
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  }
  ~Shared() {
    // curl refuses to free a share that a handle still uses; send detaches its handle after each
    // transfer for this reason.
    if (share) curl_share_cleanup(share);
  }
  // curl holds this object's address as the user data of the lock callbacks, so the object must
  // stay where it was built.
  Shared(const Shared&) = delete;
  Shared& operator=(const Shared&) = delete;

  // The access kind is ignored: readers take the same exclusive lock as writers.
  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<Shared*>(user)->locks[static_cast<std::size_t>(data)].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* user) {
    static_cast<Shared*>(user)->locks[static_cast<std::size_t>(data)].unlock();
  }
};

Client::Client(ClientOptions options) : shared_(std::make_shared<Shared>(std::move(options))) {}

const ClientOptions& Client::options() const { return shared_->options; }

base::Result<Response> Client::get(std::string_view url, Headers headers) const {
  Request r;
  r.url = std::string(url);
  r.headers = std::move(headers);
  return send(std::move(r));
}

base::Result<Response> Client::post(std::string_view url, std::string body, Headers headers) const {
  Request r;
  r.method = "POST";
  r.url = std::string(url);
  r.body = std::move(body);
  r.headers = std::move(headers);
  return send(std::move(r));
}

// The request is taken by value because redirects rewrite its method, body and headers. An HTTP
// error status is still a successful result. A transfer that fails before the final headers gives
// an error, while one that fails after them gives a response whose body holds the error.
base::Result<Response> Client::send(Request req) const {
  const auto& o = shared_->options;
  // A URL with none of these prefixes is appended to base_url as it stands, with no slash put
  // between them.
  std::string target = req.url.starts_with("http://") || req.url.starts_with("https://") ||
                               req.url.starts_with("HTTP://") || req.url.starts_with("HTTPS://")
                           ? req.url
                           : o.base_url + req.url;
  auto send_error = [&](const std::string& url, std::string cause) {
    return base::fail(
        base::Error("error sending request for url (" + redact(url) + ")", std::move(cause)));
  };

  if (!is_token(req.method)) return send_error(target, "invalid request method");
  for (const auto& [name, value] : req.headers) {
    if (!is_token(name)) return send_error(target, "invalid header name");
    if (!base::header_value::is_valid_header_value(value))
      return send_error(target,
                        "invalid value for header '" + name + "': it holds a control character");
  }
  auto url = parse_url(target);
  if (!url) return send_error(target, "invalid address");

  static thread_local ThreadHandle thread_handle;
  std::optional<ThreadHandle> own;  // a nested request from inside a callback gets a fresh handle
  ThreadHandle* th = &thread_handle;
  if (th->busy) th = &own.emplace();
  if (!th->handle) return send_error(target, "could not create a curl handle");
  th->busy = true;
  // Frees the handle on every return path. Being declared after own, it runs before own is
  // destroyed, so th still points to a live object.
  struct Release {
    ThreadHandle* th;
    ~Release() { th->busy = false; }
  } release{th};
  CURL* h = th->handle;

  using Clock = std::chrono::steady_clock;
  std::optional<Clock::time_point> deadline;
  // The request's own timeout takes precedence over the client's. The deadline is fixed once, so
  // all hops together must fit in it.
  if (auto limit = req.timeout ? req.timeout : o.total_timeout) deadline = Clock::now() + *limit;

  // hop counts the redirects followed so far: with max_redirects at 3, requests run at hops 0 to
  // 3, and a redirect answered at hop 3 is an error.
  for (int hop = 0;; ++hop) {
    if (url->scheme != "https" && url->scheme != "http")
      return send_error(url->full, "unsupported scheme \"" + url->scheme + "\"");
    // Checked on each hop, so a token that was fine for the first address is not carried to a
    // plain http one later.
    if (url->scheme == "http" && req.headers.contains("authorization") &&
        !is_loopback_host(url->host))
      return send_error(url->full,
                        "refusing to send an authorization header over plain http to " + url->host);

    long timeout_ms = 0;
    if (deadline) {
      auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
      // A remainder of zero must end here, because curl reads a timeout of 0 as no limit. With 30
      // s allowed and 12 s spent, the hop gets 18000 ms.
      if (left <= 0) return send_error(url->full, "Operation timed out");
      timeout_ms = static_cast<long>(left);
    }

    Transfer t;
    t.req = &req;
    t.max_body = req.max_body_bytes.value_or(o.max_body_bytes);
    t.head = req.method == "HEAD";
    char errbuf[CURL_ERROR_SIZE] = {0};

    // Clears the options of the previous request or hop but keeps the open connections, so every
    // option needed must be set again below.
    curl_easy_reset(h);
    curl_easy_setopt(h, CURLOPT_SHARE, shared_->share);
    curl_easy_setopt(h, CURLOPT_URL, url->full.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps curl from using signals for its timeouts, which would not suit a program with several
    // threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (o.ca_file) curl_easy_setopt(h, CURLOPT_CAINFO, o.ca_file->c_str());
    curl_easy_setopt(h, CURLOPT_NOPROXY, shared_->no_proxy.c_str());
    // Without this a proxy's answer to CONNECT would reach on_header and be taken for the server's
    // own status and headers.
    curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(h, CURLOPT_TCP_KEEPALIVE, 1L);
    if (timeout_ms > 0) curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, timeout_ms);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(o.connect_timeout.count()));
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(o.stall_bytes_per_second));
    // A time of 0 would switch the stall check off, so at least 1 is passed.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME,
                     static_cast<long>(std::max<std::int64_t>(1, o.stall_time.count())));
    if (!o.user_agent.empty()) curl_easy_setopt(h, CURLOPT_USERAGENT, o.user_agent.c_str());

    std::unique_ptr<curl_slist, SlistDeleter> list;
    auto append = [&](const std::string& line) {
      // The append returns the head of the list, usually the very pointer already owned. It is
      // released first because reset would otherwise free the list it is about to keep.
      if (auto* l = curl_slist_append(list.get(), line.c_str())) {
        list.release();
        list.reset(l);
      }
    };
    for (const auto& [name, value] : req.headers)
      append(value.empty() ? name + ";" : name + ": " + value);
    // Stops curl from adding "Expect: 100-continue" and waiting for an answer before it sends a
    // larger body.
    if (!req.headers.contains("expect")) append("Expect:");
    // These three methods count as having a body even when it is empty, so they still go through
    // the POST options below.
    bool has_body =
        !req.body.empty() || req.method == "POST" || req.method == "PUT" || req.method == "PATCH";
    // curl would otherwise label the body as form data; with this line no type is sent unless the
    // caller gave one.
    if (has_body && !req.headers.contains("content-type")) append("Content-Type:");
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, list.get());

    if (req.method == "HEAD") {
      curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else if (has_body) {
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
      // curl does not copy the body, so req.body must stay unchanged until the transfer ends. The
      // explicit size above lets it hold zero bytes.
      curl_easy_setopt(h, CURLOPT_POSTFIELDS, req.body.data());
      // Setting the fields makes the request a POST, so another method has to override the verb.
      if (req.method != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, req.method.c_str());
    } else if (req.method != "GET") {
      curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, req.method.c_str());
    }
    std::string range;
    if (req.range) {
      // Both ends are inclusive: 0 and 99 ask for 100 bytes as "0-99", and 100 without an end
      // becomes "100-", everything from there on.
      range = std::to_string(req.range->first) + "-" +
              (req.range->last ? std::to_string(*req.range->last) : "");
      curl_easy_setopt(h, CURLOPT_RANGE, range.c_str());
    }

    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &on_header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
    if (req.progress) {
      curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
      curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &on_progress);
      curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
    }

    CURLcode rc = curl_easy_perform(h);
    // The thread's handle can outlive the client, and the header list and error buffer end with
    // this hop, so the handle must not keep pointers to them.
    curl_easy_setopt(h, CURLOPT_SHARE, nullptr);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);

    if (rc != CURLE_OK) {
      // When a callback stops the transfer curl reports only a general abort, so the reason
      // recorded by the callback comes first.
      std::string cause =
          t.own_error ? *t.own_error : (errbuf[0] ? std::string(errbuf) : curl_easy_strerror(rc));
      // The final status and headers are already known, so they are returned with a failed body. A
      // sink may have received part of the body by then.
      if (t.headers_done && !t.redirect) {
        Response r;
        r.status = t.status;
        r.headers = std::move(t.headers);
        r.url = url->full;
        r.body_over_cap = t.over_cap;
        r.body = base::fail(
            base::Error("error reading response body from url (" + redact(url->full) + ")", cause));
        return r;
      }
      return send_error(url->full, std::move(cause));
    }

    if (!t.redirect) {
      Response r;
      r.status = t.status;
      r.headers = std::move(t.headers);
      r.body = std::move(t.body);
      r.url = url->full;
      return r;
    }

    // Redirects are ours: only https (plain http to loopback for loopback clients), a few hops,
    // credentials only within the origin.
    if (hop + 1 > o.max_redirects)
      return send_error(target,
                        "too many redirects (more than " + std::to_string(o.max_redirects) + ")");
    // The dereference holds because redirect is set only when a location field is present.
    std::string location(*t.headers.get("location"));
    auto next = parse_url(location, &url->full);
    if (!next) return send_error(url->full, "invalid redirect location");
    bool allowed = next->scheme == "https" ||
                   (next->scheme == "http" && o.loopback && is_loopback_host(next->host));
    if (!allowed)
      return send_error(url->full,
                        "redirect to a non-https address refused: " + redact(next->full));
    // The removal lasts for the rest of the request: a later hop back to the first origin goes
    // without these headers too.
    if (!same_origin(*url, *next)) {
      req.headers.remove("authorization");
      req.headers.remove("cookie");
    }
    // A 303 turns everything but HEAD into GET, while 301 and 302 do so only for POST. With 307
    // and 308 the method and body are sent again unchanged.
    bool to_get = (t.status == 303 && req.method != "HEAD") ||
                  ((t.status == 301 || t.status == 302) && req.method == "POST");
    if (to_get) {
      req.method = "GET";
      req.body.clear();
      req.headers.remove("content-type");
      req.headers.remove("content-length");
    }
    url = std::move(next);
  }
}

// ---- status texts ----

std::string_view reason_phrase(int code) {
  switch (code) {
    case 100:
      return "Continue";
    case 101:
      return "Switching Protocols";
    case 102:
      return "Processing";
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 202:
      return "Accepted";
    case 203:
      return "Non-Authoritative Information";
    case 204:
      return "No Content";
    case 205:
      return "Reset Content";
    case 206:
      return "Partial Content";
    case 207:
      return "Multi-Status";
    case 208:
      return "Already Reported";
    case 226:
      return "IM Used";
    case 300:
      return "Multiple Choices";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 304:
      return "Not Modified";
    case 305:
      return "Use Proxy";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 402:
      return "Payment Required";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 406:
      return "Not Acceptable";
    case 407:
      return "Proxy Authentication Required";
    case 408:
      return "Request Timeout";
    case 409:
      return "Conflict";
    case 410:
      return "Gone";
    case 411:
      return "Length Required";
    case 412:
      return "Precondition Failed";
    case 413:
      return "Payload Too Large";
    case 414:
      return "URI Too Long";
    case 415:
      return "Unsupported Media Type";
    case 416:
      return "Range Not Satisfiable";
    case 417:
      return "Expectation Failed";
    case 418:
      return "I'm a teapot";
    case 421:
      return "Misdirected Request";
    case 422:
      return "Unprocessable Entity";
    case 423:
      return "Locked";
    case 424:
      return "Failed Dependency";
    case 426:
      return "Upgrade Required";
    case 428:
      return "Precondition Required";
    case 429:
      return "Too Many Requests";
    case 431:
      return "Request Header Fields Too Large";
    case 451:
      return "Unavailable For Legal Reasons";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    case 505:
      return "HTTP Version Not Supported";
    case 506:
      return "Variant Also Negotiates";
    case 507:
      return "Insufficient Storage";
    case 508:
      return "Loop Detected";
    case 510:
      return "Not Extended";
    case 511:
      return "Network Authentication Required";
    default:
      return "<unknown status code>";
  }
}

// For example 404 gives "404 Not Found", and a code missing from the table keeps its number before
// the placeholder text.
std::string status_text(int code) {
  return std::to_string(code) + " " + std::string(reason_phrase(code));
}

// Judges the text alone and looks nothing up. All four parts must be written out, so the short
// form "127.1" is refused.
bool is_loopback_host(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  if (iequals(host, "localhost") || host == "::1") return true;
  if (!host.starts_with("127.")) return false;
  int parts = 0;
  while (!host.empty()) {
    auto dot = host.find('.');
    auto part = host.substr(0, dot);
    int v = -1;
    auto [p, ec] = std::from_chars(part.data(), part.data() + part.size(), v);
    if (part.empty() || part.size() > 3 || ec != std::errc() || p != part.data() + part.size() ||
        v > 255)
      return false;
    ++parts;
    host = dot == std::string_view::npos ? std::string_view() : host.substr(dot + 1);
    // A trailing dot leaves host empty, which would otherwise end the loop as if the address were
    // complete.
    if (dot != std::string_view::npos && host.empty()) return false;
  }
  return parts == 4;
}

std::optional<ContentRange> parse_content_range(std::string_view value) {
  value = trim_ows(value);
  if (!value.starts_with("bytes ")) return std::nullopt;
  value.remove_prefix(6);
  auto dash = value.find('-');
  auto slash = value.find('/');
  // The dash must precede the slash, or the length computed for the last position below would wrap
  // around.
  if (dash == std::string_view::npos || slash == std::string_view::npos || dash > slash)
    return std::nullopt;
  auto number = [](std::string_view s) -> std::optional<std::uint64_t> {
    std::uint64_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
  };
  auto first = number(value.substr(0, dash));
  auto last = number(value.substr(dash + 1, slash - dash - 1));
  if (!first || !last || *last < *first) return std::nullopt;
  ContentRange r{*first, *last, std::nullopt};
  auto total = value.substr(slash + 1);
  if (total != "*") {
    auto t = number(total);
    // The last position is inclusive, so the total must be greater: 0-99 fits a total of 100 but
    // not one of 99.
    if (!t || *t <= *last) return std::nullopt;
    r.total = t;
  }
  return r;
}

}  // namespace halvolauncher::core::http
