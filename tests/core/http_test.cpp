/*
 * Runs the HTTP client against real servers started inside the test process, and checks both what
 * the caller gets back and what the server recorded. Results have two layers: send() fails as a
 * whole when there is no final status to report, while a transfer that breaks after the status
 * still returns a response, whose body then holds the error. The client tests therefore look at
 * the outer result first, then the status, then the body. The header, status and range helpers
 * come first and need no server. A client test that talks to a server creates its own, so recorded
 * requests and connection counts start from zero.
 */
#include "core/http.h"

#include <atomic>
#include <thread>

#include <curl/curl.h>
#include <gtest/gtest.h>

#include "support/http_server.h"
#include "support/temp_dir.h"

using namespace std::chrono_literals;
namespace http = halvolauncher::core::http;
using halvotest::HttpServer;
using halvotest::Reply;

namespace {

// The base URL lets tests pass bare paths such as "/hello". An https server also needs the test CA
// file, because its certificate does not verify against the system's own CAs.
http::ClientOptions loopback_options(const HttpServer& server) {
  http::ClientOptions o;
  o.base_url = server.base_url();
  o.loopback = true;
  if (server.base_url().starts_with("https")) o.ca_file = halvotest::test_pki().ca_file;
  return o;
}

std::string causes(const halvolauncher::base::Error& e) { return e.chain(); }

// The body is chunks * chunk_size bytes, handed out one piece per delay. slow_body(10, 100, 60ms)
// is 1,000 bytes over roughly 600 ms; the time-out and abort tests choose their limits to fall
// inside that span, so changing the pacing here means checking those limits too.
Reply slow_body(std::size_t chunks, std::size_t chunk_size, std::chrono::milliseconds delay) {
  Reply r;
  r.body = std::string(chunks * chunk_size, 'x');
  r.chunk_size = chunk_size;
  r.chunk_delay = delay;
  return r;
}

}  // namespace

TEST(HttpHeaders, LookupIgnoresCaseAndKeepsOrder) {
  http::Headers h{{"Content-Type", "text/plain"}, {"Set-Cookie", "a=1"}};
  // add() keeps the earlier entry even though the name is spelled differently, so a lookup finds
  // two values in the order they were added.
  h.add("set-cookie", "b=2");
  EXPECT_EQ(h.get("content-type").value_or(""), "text/plain");
  EXPECT_EQ(h.get("CONTENT-TYPE").value_or(""), "text/plain");
  ASSERT_EQ(h.get_all("SET-COOKIE").size(), 2u);
  EXPECT_EQ(h.get_all("Set-Cookie")[1], "b=2");
  // set() replaces instead of adding: the two entries above, stored under different spellings,
  // must collapse into one.
  h.set("SET-cookie", "c=3");
  EXPECT_EQ(h.get_all("set-cookie").size(), 1u);
  h.remove("Content-type");
  EXPECT_FALSE(h.contains("content-type"));
  EXPECT_FALSE(h.get("missing").has_value());
}

TEST(HttpStatus, ReasonPhrasesAndStatusTexts) {
  struct Case {
    int code;
    const char* phrase;
  } cases[] = {{200, "OK"},
               {206, "Partial Content"},
               {401, "Unauthorized"},
               {404, "Not Found"},
               {429, "Too Many Requests"},
               {503, "Service Unavailable"},
               {299, "<unknown status code>"},
               {799, "<unknown status code>"},
               {0, "<unknown status code>"}};
  // 299 lies in the success range and 799 and 0 lie outside every class, yet all three get the
  // same placeholder, so an unlisted code needs no special handling by callers.
  for (const auto& c : cases) EXPECT_EQ(http::reason_phrase(c.code), c.phrase) << c.code;
  EXPECT_EQ(http::status_text(404), "404 Not Found");
  EXPECT_EQ(http::status_text(503), "503 Service Unavailable");
  // The number stays in front of the placeholder, so an unknown code can still be read from a
  // message.
  EXPECT_EQ(http::status_text(299), "299 <unknown status code>");
}

TEST(HttpHelpers, LoopbackHostsAndContentRanges) {
  for (const char* h : {"localhost", "LOCALHOST", "127.0.0.1", "127.1.2.3", "::1", "[::1]"})
    EXPECT_TRUE(http::is_loopback_host(h)) << h;
  // Two of these begin with a loopback name or address and go on as another host, so a prefix
  // comparison would wrongly accept them. "127.0.0" lacks a part and 256 does not fit in one.
  for (const char* h : {"example.com", "128.0.0.1", "127.0.0", "127.0.0.1.evil.com",
                        "localhost.evil", "::2", "", "127.0.0.256"})
    EXPECT_FALSE(http::is_loopback_host(h)) << h;

  // Both ends are inclusive: 2-5 covers four bytes of a ten-byte file.
  auto r = http::parse_content_range("bytes 2-5/10");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->first, 2u);
  EXPECT_EQ(r->last, 5u);
  EXPECT_EQ(r->total, 10u);
  // A star means the sender does not know the full size; the range itself is still valid, with the
  // total left empty.
  auto star = http::parse_content_range("bytes 0-0/*");
  ASSERT_TRUE(star);
  EXPECT_FALSE(star->total);
  for (const char* bad :
       {"bytes 5-2/10", "bytes 2-5/5", "items 0-1/2", "bytes */10", "bytes -1/2", "bytes 1-2"})
    EXPECT_FALSE(http::parse_content_range(bad)) << bad;
}

TEST(HttpClient, GetReturnsStatusHeadersAndBody) {
  HttpServer server;
  Reply hello;
  hello.body = "world";
  hello.headers.emplace_back("X-Thing", "yes");
  server.route("/hello", hello);
  auto o = loopback_options(server);
  o.user_agent = "HalvoLauncher-test/1";
  http::Client client(o);

  auto res = client.get("/hello?x=1");
  ASSERT_TRUE(res) << res.error().chain();
  EXPECT_EQ(res->status, 200);
  EXPECT_TRUE(res->success());
  ASSERT_TRUE(res->body);
  EXPECT_EQ(*res->body, "world");
  EXPECT_EQ(res->headers.get("x-thing").value_or(""), "yes");
  // The response carries the absolute address, query included, although the request gave only a
  // path.
  EXPECT_EQ(res->url, server.url("/hello?x=1"));
  auto got = server.received();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].target, "/hello?x=1");
  EXPECT_EQ(got[0].header("user-agent"), "HalvoLauncher-test/1");

  // An error status is still an answer: the outer result holds, the body is readable and only
  // success() is false.
  auto missing = client.get("/nothing");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
  EXPECT_FALSE(missing->success());
  EXPECT_EQ(missing->body.value_or(""), "no route");

  // No user agent unless one is configured; the same thread reuses its connection.
  http::Client plain(loopback_options(server));
  ASSERT_TRUE(plain.get("/hello"));
  EXPECT_FALSE(server.received().back().has_header("user-agent"));
  // Three requests through two client objects used one connection, so reuse is not tied to a
  // single client.
  EXPECT_EQ(server.connections(), 1u);
}

TEST(HttpClient, SendsMethodsHeadersAndBodies) {
  HttpServer server;
  server.route("/echo", [](const halvotest::ReceivedRequest& r) {
    Reply rep;
    rep.body = r.method + " " + r.body;
    return rep;
  });
  http::Client client(loopback_options(server));
  std::string big(200'000, 'b');  // large enough for curl to think of "Expect: 100-continue"
  struct Case {
    const char* method;
    // An empty body must not change the method: the last POST has nothing to send and must still
    // arrive as a POST.
    std::string body;
  } cases[] = {{"POST", R"({"a":1})"}, {"PUT", "put body"}, {"PATCH", "patch"},
               {"DELETE", ""},         {"POST", big},       {"POST", ""}};
  for (const auto& c : cases) {
    http::Request req;
    req.method = c.method;
    req.url = "/echo";
    req.body = c.body;
    req.headers.add("Content-Type", "application/json");
    // libcurl takes a header line with a name and no value as an order to leave that header out,
    // so an empty value needs its own form to reach the server.
    req.headers.add("X-Empty", "");
    auto res = client.send(req);
    ASSERT_TRUE(res) << c.method << ": " << res.error().chain();
    EXPECT_EQ(res->body.value_or(""), std::string(c.method) + " " + c.body);
    auto got = server.received().back();
    EXPECT_EQ(got.method, c.method);
    EXPECT_EQ(got.header("content-type"), "application/json");
    EXPECT_TRUE(got.has_header("x-empty"));
    // With this header curl holds the body back until the server answers or a wait runs out, which
    // would slow down large uploads.
    EXPECT_FALSE(got.has_header("expect"));
  }
  // A raw body without a content type gets none (no form encoding made up by the library).
  auto res = client.post("/echo", "raw");
  ASSERT_TRUE(res);
  EXPECT_FALSE(server.received().back().has_header("content-type"));

  http::Request head;
  // The route would answer "HEAD " (five bytes), which is over the cap of two set below. The cap
  // must not count that length, and the fallback "?" tells an empty body apart from a failed one.
  head.method = "HEAD";
  head.url = "/echo";
  head.max_body_bytes = 2;  // the announced length of a HEAD answer is no body
  auto h = client.send(head);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->status, 200);
  EXPECT_EQ(h->body.value_or("?"), "");
}

TEST(HttpClient, StreamsIntoSinkWithProgress) {
  HttpServer server;
  Reply big;
  big.body = std::string(300'000, 'z');
  big.chunk_size = 50'000;
  server.route("/big", big);
  server.route("/error", [](const auto&) {
    Reply r;
    r.status = 500;
    r.body = R"({"error":"falhou"})";
    return r;
  });
  http::Client client(loopback_options(server));

  std::string sunk;
  std::uint64_t last_received = 0;
  std::optional<std::uint64_t> expected;
  http::Request req;
  req.url = "/big";
  req.sink = [&](std::string_view chunk) {
    sunk.append(chunk);
    return true;
  };
  req.progress = [&](const http::Progress& p) {
    // The count is cumulative within one transfer, so it may repeat but never fall.
    EXPECT_GE(p.received, last_received);
    last_received = p.received;
    // The expected size can be absent in a report, so the last known value is kept rather than
    // overwritten with nothing.
    if (p.expected) expected = p.expected;
    return true;
  };
  auto res = client.send(req);
  ASSERT_TRUE(res) << res.error().chain();
  ASSERT_TRUE(res->body);
  // With a sink the body is present but empty: success is still signalled, and the bytes are not
  // held a second time in memory.
  EXPECT_EQ(res->body->size(), 0u);
  EXPECT_EQ(sunk, big.body);
  EXPECT_EQ(expected, 300'000u);

  // A non-2xx body is not given to the sink: it stays readable for error records.
  sunk.clear();
  // The progress callback stays attached and insists on a count that never falls; the next
  // transfer counts from zero, so the old 300,000 would make it fail.
  last_received = 0;
  req.url = "/error";
  auto err = client.send(req);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->status, 500);
  EXPECT_EQ(err->body.value_or(""), R"({"error":"falhou"})");
  EXPECT_TRUE(sunk.empty());
}

TEST(HttpClient, BodySizeCapEndsTheTransfer) {
  HttpServer server;
  Reply announced;
  announced.body = std::string(10'000, 'a');
  server.route("/announced", announced);
  Reply chunked = announced;
  // Chunked coding carries no total length, so the cap can only be noticed while bytes arrive:
  // with pieces of 1,000, four make 4,000 and the fifth would pass 4,096.
  chunked.chunked = true;
  chunked.chunk_size = 1000;
  server.route("/chunked", chunked);
  http::Client client(loopback_options(server));

  for (const char* path : {"/announced", "/chunked"}) {
    for (bool streamed : {false, true}) {
      std::string sunk;
      http::Request req;
      req.url = path;
      req.max_body_bytes = 4096;
      if (streamed)
        req.sink = [&](std::string_view c) {
          sunk.append(c);
          return true;
        };
      auto res = client.send(req);
      ASSERT_TRUE(res) << path << ": " << res.error().chain();
      // Going over the cap is a body error, so the status remains available to the caller.
      EXPECT_EQ(res->status, 200);
      ASSERT_FALSE(res->body) << path;
      EXPECT_NE(causes(res->body.error()).find("exceeds the limit of 4096 bytes"),
                std::string::npos)
          << causes(res->body.error());
      // The sink may already hold a first part when the cap strikes, but never more than the cap.
      // Whoever streams must treat that part as incomplete.
      EXPECT_LE(sunk.size(), 4096u);
    }
  }
}

TEST(HttpClient, SinkOrProgressCanAbort) {
  HttpServer server;
  // In full this takes about two seconds (40 pieces, 50 ms apart), long enough to tell a stopped
  // transfer from a finished one.
  server.route("/slow", slow_body(40, 1000, 50ms));
  Reply late;
  late.header_delay = 5s;
  server.route("/late", late);
  http::Client client(loopback_options(server));

  // The sink says stop.
  http::Request req;
  req.url = "/slow";
  std::size_t got = 0;
  req.sink = [&](std::string_view c) {
    got += c.size();
    // Returning false stops the transfer. Pieces may be split or joined on the way, so the test
    // relies on a byte count and not on the number of calls.
    return got < 2000;
  };
  auto res = client.send(req);
  ASSERT_TRUE(res);
  ASSERT_FALSE(res->body);
  EXPECT_NE(causes(res->body.error()).find("the body consumer stopped the transfer"),
            std::string::npos);

  // The progress callback says stop, mid-body.
  req.sink = nullptr;
  req.progress = [](const http::Progress& p) { return p.received < 2000; };
  auto start = std::chrono::steady_clock::now();
  res = client.send(req);
  ASSERT_TRUE(res);
  ASSERT_FALSE(res->body);
  EXPECT_NE(causes(res->body.error()).find("transfer aborted by the caller"), std::string::npos);
  // Just under the two seconds of the complete body, so a client that read to the end before
  // reporting the abort would fail here.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1900ms);

  // ... and while nothing arrives at all: cancel still works before the status.
  std::atomic<bool> cancel{false};
  http::Request waiting;
  waiting.url = "/late";
  // The callback has to be called even while no bytes move, otherwise the flag would go unseen
  // until the headers arrive after 5 s. The flag is atomic because another thread sets it.
  waiting.progress = [&](const http::Progress&) { return !cancel; };
  std::thread canceller([&] {
    std::this_thread::sleep_for(200ms);
    cancel = true;
  });
  start = std::chrono::steady_clock::now();
  auto none = client.send(waiting);
  // Join before the assertions: a failing ASSERT returns at once, and destroying a thread that is
  // still joinable ends the whole process.
  canceller.join();
  ASSERT_FALSE(none);
  EXPECT_NE(none.error().chain().find("transfer aborted by the caller"), std::string::npos);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
}

TEST(HttpClient, StalledBodyEndsAfterTheStallTime) {
  HttpServer server;
  Reply stalled;
  stalled.body = std::string(5000, 's');
  // Only 5 of the 5,000 bytes are sent before the server goes quiet, so the status arrives and the
  // failure belongs to the body.
  stalled.stall_after = 5;
  server.route("/stall", stalled);
  auto o = loopback_options(server);
  // The two settings work as a pair: the transfer ends once its speed has stayed below 1,000 bytes
  // per second for one second. No total time-out is set here, so this is the limit under test.
  o.stall_time = 1s;
  o.stall_bytes_per_second = 1000;
  http::Client client(o);
  auto start = std::chrono::steady_clock::now();
  auto res = client.get("/stall");
  ASSERT_TRUE(res) << res.error().chain();
  EXPECT_EQ(res->status, 200);
  ASSERT_FALSE(res->body);
  EXPECT_NE(res->body.error().message().find("error reading response body"), std::string::npos);
  EXPECT_NE(causes(res->body.error()).find("too slow"), std::string::npos)
      << causes(res->body.error());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
}

TEST(HttpClient, TotalTimeoutTellsWhetherTheStatusHadArrived) {
  HttpServer server;
  Reply late;
  late.header_delay = 3s;
  server.route("/late", late);
  // The body needs about 600 ms against a limit of 300 ms, so the headers arrive in time and the
  // limit strikes midway through the body.
  server.route("/slow", slow_body(10, 100, 60ms));
  auto o = loopback_options(server);
  o.total_timeout = 300ms;
  http::Client client(o);

  // Before the status: send() fails.
  auto a = client.get("/late");
  ASSERT_FALSE(a);
  EXPECT_NE(a.error().message().find("error sending request for url"), std::string::npos);
  EXPECT_NE(a.error().chain().find("timed out"), std::string::npos) << a.error().chain();

  // While reading the body: the status is there, the body failed.
  auto b = client.get("/slow");
  ASSERT_TRUE(b) << b.error().chain();
  EXPECT_EQ(b->status, 200);
  ASSERT_FALSE(b->body);
  EXPECT_NE(b->body.error().message().find("error reading response body"), std::string::npos);
  EXPECT_NE(causes(b->body.error()).find("timed out"), std::string::npos);

  // A request's own time-out overrides the client's.
  http::Request req;
  req.url = "/slow";
  req.timeout = 10s;
  auto c = client.send(req);
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->body);
}

TEST(HttpClient, ConnectionClosedEarlyIsABodyError) {
  HttpServer server;
  Reply cut;
  cut.body = std::string(1000, 'c');
  // The connection ends after 100 of the 1,000 body bytes.
  cut.close_after = 100;
  server.route("/cut", cut);
  http::Client client(loopback_options(server));
  auto res = client.get("/cut");
  ASSERT_TRUE(res) << res.error().chain();
  ASSERT_FALSE(res->body);  // never a short body reported as complete
}

TEST(HttpClient, RangeRequests) {
  HttpServer server;
  const std::string content = "0123456789";
  server.route("/file",
               [&](const halvotest::ReceivedRequest& r) { return halvotest::ranged(r, content); });
  http::Client client(loopback_options(server));
  // With ten bytes the valid offsets are 0 to 9. A range that ends too far is cut to the content
  // (0-100 gives all ten), while one that starts at 10 has nothing to return and gets 416.
  struct Case {
    http::Range range;
    int status;
    std::string body;
  } cases[] = {{{2, 5}, 206, "2345"},
               {{7, std::nullopt}, 206, "789"},
               {{0, 100}, 206, content},
               {{10, 12}, 416, ""}};
  for (const auto& c : cases) {
    http::Request req;
    req.url = "/file";
    req.range = c.range;
    auto res = client.send(req);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status);
    if (c.status == 206) {
      EXPECT_EQ(res->body.value_or(""), c.body);
      auto cr = http::parse_content_range(res->headers.get("content-range").value_or(""));
      ASSERT_TRUE(cr);
      EXPECT_EQ(cr->first, c.range.first);
      EXPECT_EQ(cr->total, content.size());
    }
  }
}

TEST(HttpClient, TlsVerifiesAgainstTheGivenCa) {
  HttpServer server(HttpServer::Scheme::Https);
  server.route("/ok", halvotest::text_reply("secure"));
  http::ClientOptions with_ca;
  // Filled in by hand, without the loopback flag, so that the certificate check is exercised under
  // the ordinary settings.
  with_ca.base_url = server.base_url();
  with_ca.ca_file = halvotest::test_pki().ca_file;
  auto ok = http::Client(with_ca).get("/ok");
  ASSERT_TRUE(ok) << ok.error().chain();
  EXPECT_EQ(ok->body.value_or(""), "secure");

  http::ClientOptions system_ca;
  system_ca.base_url = server.base_url();
  auto bad = http::Client(system_ca).get("/ok");
  // The handshake fails before any status exists, so the whole request fails and not just the
  // body.
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.error().chain().find("certificate"), std::string::npos) << bad.error().chain();

  // The name must match too: "localhost" is in the certificate, another name is not.
  http::ClientOptions by_name = with_ca;
  by_name.base_url = "https://localhost:" + std::to_string(server.port());
  EXPECT_TRUE(http::Client(by_name).get("/ok"));
}

TEST(HttpClient, RedirectsOnlyToHttpsAndCredentialsStayWithTheOrigin) {
  // The servers differ in port, and that alone makes them different origins for the credentials
  // rule.
  HttpServer a(HttpServer::Scheme::Https);
  HttpServer b(HttpServer::Scheme::Https);
  HttpServer plain;
  for (auto* s : {&a, &b, &plain}) s->route("/echo", halvotest::echo_headers);
  a.route("/other-host", halvotest::redirect(302, b.url("/echo")));
  // A relative target is resolved against the address that sent the redirect.
  a.route("/same-host", halvotest::redirect(307, "/echo"));
  a.route("/to-http", halvotest::redirect(301, plain.url("/echo")));
  a.route("/to-remote-http", halvotest::redirect(301, "http://example.invalid/echo"));
  a.route("/loop", halvotest::redirect(302, "/loop"));
  a.route("/post", halvotest::redirect(303, "/echo"));

  http::ClientOptions o;
  o.base_url = a.base_url();
  o.ca_file = halvotest::test_pki().ca_file;
  http::Client client(o);

  auto bearer_get = [&](const http::Client& c, const char* path) {
    http::Request req;
    req.url = path;
    req.bearer("tok-123");
    return c.send(req);
  };

  auto same = bearer_get(client, "/same-host");
  ASSERT_TRUE(same) << same.error().chain();
  EXPECT_NE(same->body.value_or("").find("authorization: Bearer tok-123"), std::string::npos);

  auto other = bearer_get(client, "/other-host");
  ASSERT_TRUE(other) << other.error().chain();
  EXPECT_EQ(other->status, 200);
  EXPECT_EQ(other->url, b.url("/echo"));
  // The request did reach the second server, so the check below shows a header that was dropped
  // and not a redirect that was never followed.
  EXPECT_EQ(b.received().size(), 1u);
  EXPECT_FALSE(b.received()[0].has_header("authorization"));

  auto to_http = client.get("/to-http");
  ASSERT_FALSE(to_http);
  EXPECT_NE(to_http.error().chain().find("non-https"), std::string::npos)
      << to_http.error().chain();
  // The redirect is refused before anything is sent, so not even a request without credentials
  // goes out in the clear.
  EXPECT_TRUE(plain.received().empty());

  auto looping = client.get("/loop");
  ASSERT_FALSE(looping);
  EXPECT_NE(looping.error().chain().find("too many redirects"), std::string::npos);

  // 303 after a POST: the next request is a GET without the body.
  auto post = client.post("/post", "payload", {{"Content-Type", "text/plain"}});
  ASSERT_TRUE(post) << post.error().chain();
  // The server saw two requests, the POST and then the one that followed the redirect; the last is
  // the one of interest.
  auto last = a.received().back();
  EXPECT_EQ(last.method, "GET");
  EXPECT_EQ(last.body, "");
  EXPECT_FALSE(last.has_header("content-type"));

  // A loopback client may follow a redirect to plain http on loopback, never elsewhere, and
  // still drops the credentials when the origin changes.
  o.loopback = true;
  http::Client local(o);
  auto local_http = bearer_get(local, "/to-http");
  ASSERT_TRUE(local_http) << local_http.error().chain();
  ASSERT_EQ(plain.received().size(), 1u);
  EXPECT_FALSE(plain.received()[0].has_header("authorization"));
  EXPECT_FALSE(local.get("/to-remote-http"));
}

TEST(HttpClient, BearerRefusedOverPlainHttpExceptLoopback) {
  http::ClientOptions remote;
  remote.base_url = "http://example.invalid";
  http::Request req;
  req.url = "/api/users/me";
  req.bearer("tok");
  auto refused = http::Client(remote).send(req);
  ASSERT_FALSE(refused);
  // Matching this text matters: the host name cannot be resolved, so a bare failure would not show
  // that the client itself refused.
  EXPECT_NE(
      refused.error().chain().find("refusing to send an authorization header over plain http"),
      std::string::npos);
  EXPECT_EQ(refused.error().chain().find("tok"), std::string::npos);

  HttpServer server;
  server.route("/api/users/me", halvotest::echo_headers);
  http::ClientOptions local;  // not even marked loopback: the local backend is plain http
  local.base_url = server.base_url();
  // The same request object works for both clients, because its path is joined to the base URL of
  // whichever client sends it.
  auto ok = http::Client(local).send(req);
  ASSERT_TRUE(ok) << ok.error().chain();
  EXPECT_NE(ok->body.value_or("").find("authorization: Bearer tok"), std::string::npos);
}

TEST(HttpClient, InvalidHeaderValueFailsBeforeSending) {
  HttpServer server;
  server.route("/x", Reply{});
  http::Client client(loopback_options(server));
  // A line break inside a value would begin a header of its own. The value with a zero byte is
  // built with an explicit length of 7, since a plain literal would be cut to "abc".
  const std::string tokens[] = {"abc\ndef", "abc\r\nX-Evil: 1", std::string("abc\0def", 7),
                                "abc\x01", "abc\x7f"};
  for (const auto& token : tokens) {
    http::Request req;
    req.url = "/x";
    req.bearer(token);
    auto res = client.send(req);
    ASSERT_FALSE(res);
    EXPECT_NE(res.error().chain().find("invalid value for header 'authorization'"),
              std::string::npos);
    EXPECT_EQ(res.error().chain().find("abc"), std::string::npos);  // the value never appears
  }
  http::Request bad_name;
  bad_name.url = "/x";
  bad_name.headers.add("Bad Name", "v");
  EXPECT_FALSE(client.send(bad_name));
  EXPECT_TRUE(server.received().empty());
  // Names and values are checked before connecting, so the refused requests cost no connection at
  // all.
  EXPECT_EQ(server.connections(), 0u);

  // A tab is a legal part of a value.
  http::Request tab;
  tab.url = "/x";
  tab.headers.add("X-Tab", "a\tb");
  EXPECT_TRUE(client.send(tab));
}

TEST(HttpClient, ErrorsNameTheAddressWithoutItsQuery) {
  // A port nobody listens on: take a free one and close it again.
  std::uint16_t port;
  {
    HttpServer s;
    port = s.port();
  }
  http::Client client;
  auto res = client.get("http://127.0.0.1:" + std::to_string(port) + "/obj?signature=secret-sig");
  ASSERT_FALSE(res);
  EXPECT_NE(res.error().message().find("http://127.0.0.1:" + std::to_string(port) + "/obj"),
            std::string::npos);
  // A query can carry a signature that grants access, and error texts end up in logs, so it must
  // be absent from the causes as well as from the message.
  EXPECT_EQ(res.error().chain().find("secret-sig"), std::string::npos) << res.error().chain();
  EXPECT_FALSE(res.error().causes().empty());
}

TEST(HttpClient, OneClientServesManyThreads) {
  HttpServer server;
  server.route("/n",
               [](const halvotest::ReceivedRequest& r) { return halvotest::text_reply(r.target); });
  http::Client client(loopback_options(server));
  std::atomic<int> ok{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 10; ++i) {
        // Each target is unique and the server echoes it, so an answer delivered to the wrong
        // thread shows up as a mismatch.
        auto target = "/n?t=" + std::to_string(t) + "&i=" + std::to_string(i);
        auto res = client.get(target);
        if (res && res->body && *res->body == target) ++ok;
      }
    });
  }
  for (auto& th : threads) th.join();
  // 8 threads times 10 requests. The threads only count, and the comparison is made here after all
  // of them have been joined.
  EXPECT_EQ(ok.load(), 80);
  EXPECT_LE(server.connections(), 8u);  // each thread keeps its connection
}

TEST(HttpClient, ProxiesComeFromTheEnvironmentButNeverServeLoopback) {
  HttpServer proxy;  // a plain http proxy sees the absolute address as the request target
  proxy.route("http://example.invalid/via-proxy", halvotest::text_reply("proxied"));
  HttpServer direct;
  direct.route("/direct", halvotest::text_reply("direct"));
  halvotest::ScopedEnv http_proxy("http_proxy", proxy.base_url().c_str());
  // An exemption list inherited from the environment could keep the first request away from the
  // proxy. libcurl reads both spellings, so both are dealt with.
  halvotest::ScopedEnv no_proxy("no_proxy", nullptr);
  halvotest::ScopedEnv no_proxy_upper("NO_PROXY", nullptr);
  http::Client client;

  auto via = client.get("http://example.invalid/via-proxy");
  ASSERT_TRUE(via) << via.error().chain();
  EXPECT_EQ(via->body.value_or(""), "proxied");

  auto local = client.get(direct.url("/direct"));
  ASSERT_TRUE(local) << local.error().chain();
  EXPECT_EQ(local->body.value_or(""), "direct");
  // Still only the first request: the loopback one went straight to its server although the proxy
  // variable was set.
  EXPECT_EQ(proxy.received().size(), 1u);
}

TEST(HttpClient, LibcurlSpeaksHttp2AndTls) {
  // Asks the library actually loaded at run time, so a libcurl built without HTTP/2 or TLS is
  // reported here by name instead of through obscure failures elsewhere.
  auto* info = curl_version_info(CURLVERSION_NOW);
  EXPECT_TRUE(info->features & CURL_VERSION_HTTP2);
  EXPECT_TRUE(info->features & CURL_VERSION_SSL);
}
