/*
 * Runs the backend as a child process whose standard output is a pipe, and talks to it over HTTP
 * with curl. The constructor builds the argument list, spawns the child and waits for the line
 * that carries its address; call() puts the base URL cut from that line before the path it is
 * given. The control methods and login() go through call() and throw unless the status is 2xx.
 * stop() and the destructor share pid_ and exit_status_, so the child is ended once.
 */
#include "support/devserver.h"

#include <chrono>
#include <stdexcept>
#include <thread>

#include <curl/curl.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/unique_fd.h"
#include "support/child.h"
#include "support/http_server.h"

extern char** environ;

namespace halvotest {

namespace fs = std::filesystem;

fs::path demo_data_dir() { return fs::path(HALVO_SOURCE_DIR) / "tools/devserver/demo"; }

namespace {

[[noreturn]] void fail(const std::string& why) { throw std::runtime_error("devserver: " + why); }

// Reads one line from fd within the time limit; nullopt on end of file or time-out.
std::optional<std::string> read_line(int fd, std::chrono::milliseconds limit) {
  // One deadline covers the whole line, so a child that writes a byte now and then cannot stretch
  // the wait.
  auto deadline = std::chrono::steady_clock::now() + limit;
  std::string line;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd p{fd, POLLIN, 0};
    int r = ::poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return std::nullopt;
    // One byte per read, so nothing after the newline has to be kept. End of file before a newline
    // drops the partial line and gives nullopt.
    char c;
    ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    if (c == '\n') return line;
    line.push_back(c);
  }
}

// curl may deliver a body in several parts, hence the append. Returning a count other than size *
// n would make curl abort the transfer.
size_t collect(char* data, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

}  // namespace

DevServer::DevServer() : DevServer(DevServerOptions{}) {}

DevServer::DevServer(DevServerOptions options) {
  std::vector<std::string> args{fs::path(HALVO_BIN_DIR) / "devserver", "--data",
                                options.data_dir.string()};
  if (options.tls) {
    const auto& pki = test_pki();
    ca_file_ = pki.ca_file;
    write_file(dir_ / "server.pem", pki.cert_pem);
    write_file(dir_ / "server-key.pem", pki.key_pem);
    args.insert(args.end(), {"--tls-cert", (dir_ / "server.pem").string(), "--tls-key",
                             (dir_ / "server-key.pem").string()});
  }
  args.insert(args.end(), options.extra_args.begin(), options.extra_args.end());
  // The server ends with this process even when it dies without running this object's destructor.
  args.insert(args.end(), {"--parent", std::to_string(::getpid())});

  int fds[2];
  // O_CLOEXEC keeps both pipe ends out of the child; the duplicate that the spawn action puts on
  // descriptor 1 does not carry the flag and survives the exec.
  if (::pipe2(fds, O_CLOEXEC) != 0) fail("pipe failed");
  halvolauncher::platform::UniqueFd read_end(fds[0]);
  halvolauncher::platform::UniqueFd write_end(fds[1]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, write_end.get(), 1);
  std::vector<char*> argv;
  // These pointers lead into the strings of args, which must not change until posix_spawn has
  // returned.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end must go before the read: while it is open, a child that exits early
  // causes no end of file and read_line would wait the full 30 seconds.
  write_end.reset();
  if (rc != 0) fail("cannot start " + args[0]);
  pid_ = pid;
  auto line = read_line(read_end.get(), std::chrono::seconds(30));
  read_end.reset();
  const std::string prefix = "listening on ";
  if (!line || line->rfind(prefix, 0) != 0) {
    // The destructor does not run for a constructor that throws, so the child is ended here; this
    // also sets the exit status for the message.
    stop();
    fail("did not report its address (exit status " + std::to_string(exit_status_) + ")");
  }
  base_url_ = line->substr(prefix.size());
}

DevServer::~DevServer() { stop(); }

int DevServer::stop() {
  // A second call, or the destructor after an explicit stop, returns the stored status and signals
  // nobody.
  if (pid_ < 0) return exit_status_;
  exit_status_ = terminate_child(pid_);
  pid_ = -1;
  return exit_status_;
}

DevServer::Reply DevServer::call(const std::string& method, const std::string& path,
                                 const std::string& body,
                                 const std::vector<std::string>& headers) const {
  Reply reply;
  CURL* curl = curl_easy_init();
  if (!curl) fail("curl_easy_init failed");
  std::string url = base_url_ + path;
  curl_slist* list = nullptr;
  for (const auto& h : headers) list = curl_slist_append(list, h.c_str());
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
  // CUSTOMREQUEST changes just the method word; without NOBODY curl would wait for a body that a
  // HEAD reply does not have.
  if (method == "HEAD") curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  // An empty POST or PUT still sets the fields, so that it is sent with a length of 0. curl does
  // not copy the body, which outlives the transfer here.
  if (!body.empty() || method == "POST" || method == "PUT") {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  }
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // Ignores proxies named in the environment, which could not reach this machine's loopback
  // address.
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  if (!ca_file_.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, ca_file_.c_str());
  CURLcode rc = curl_easy_perform(curl);
  // An HTTP error such as 404 is still CURLE_OK and shows in status; error is for transfers that
  // failed, and status then stays 0.
  if (rc == CURLE_OK) {
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    char* type = nullptr;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
    if (type) reply.content_type = type;
  } else {
    reply.error = curl_easy_strerror(rc);
  }
  curl_slist_free_all(list);
  curl_easy_cleanup(curl);
  return reply;
}

static void expect_ok(const DevServer::Reply& r, const char* what) {
  if (r.status < 200 || r.status > 299)
    fail(std::string(what) + " failed: " + std::to_string(r.status) + " " + r.error + r.body);
}

void DevServer::add_fault(const nlohmann::json& rule) const {
  // The inner braces make a one-element array: the body is {"rules":[rule]}.
  expect_ok(call("POST", "/__devserver/faults", nlohmann::json{{"rules", {rule}}}.dump()),
            "add_fault");
}

void DevServer::set_latency(int ms) const {
  expect_ok(call("POST", "/__devserver/faults", nlohmann::json{{"latency_ms", ms}}.dump()),
            "set_latency");
}

void DevServer::clear_faults() const {
  expect_ok(call("DELETE", "/__devserver/faults"), "clear_faults");
}

nlohmann::json DevServer::requests() const {
  auto r = call("GET", "/__devserver/requests");
  expect_ok(r, "requests");
  return nlohmann::json::parse(r.body);
}

void DevServer::clear_requests() const {
  expect_ok(call("DELETE", "/__devserver/requests"), "clear_requests");
}

std::string DevServer::login(const std::string& login, const std::string& password) const {
  auto r = call("POST", "/api/auth/login",
                nlohmann::json{{"login", login}, {"password", password}}.dump(),
                {"Content-Type: application/json"});
  expect_ok(r, "login");
  return nlohmann::json::parse(r.body).at("token").get<std::string>();
}

}  // namespace halvotest
