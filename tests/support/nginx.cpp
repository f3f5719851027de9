#include "support/nginx.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/unique_fd.h"
#include "support/child.h"

namespace halvotest {

namespace fs = std::filesystem;

namespace {

constexpr const char* kNginx = "/usr/sbin/nginx";

[[noreturn]] void fail(const std::string& why) { throw std::runtime_error("nginx: " + why); }

// A port that was free on 127.0.0.1 a moment ago (nginx binds it next; a lost race is retried).
std::uint16_t free_port() {
  halvolauncher::platform::UniqueFd s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!s.valid()) fail("socket failed");
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (::bind(s.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::getsockname(s.get(), reinterpret_cast<sockaddr*>(&a), &len) != 0)
    fail("no free port");
  return ntohs(a.sin_port);
}

// A configuration string in double quotes.
std::string quoted(const fs::path& p) {
  std::string out = "\"";
  for (char c : p.string()) {
    if (c == '"' || c == '\\' || c == '$') out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

// As root the master would hand its workers to "nobody", who cannot read a private temporary
// folder: they keep the current user instead. Other users cannot switch and need no line.
std::string user_line() {
  if (::geteuid() != 0) return {};
  const passwd* pw = ::getpwuid(::geteuid());
  const group* gr = ::getgrgid(::getegid());
  if (!pw || !gr) fail("no name for the current user");
  return std::string("user ") + pw->pw_name + " " + gr->gr_name + ";\n";
}

std::string config(const fs::path& prefix, const NginxOptions& o, std::uint16_t port) {
  std::ostringstream c;
  const fs::path tmp = prefix / "tmp";
  c << "daemon off;\n"
    << "worker_processes " << o.workers << ";\n"
    << user_line() << "pid " << quoted(prefix / "nginx.pid") << ";\n"
    << "error_log " << quoted(prefix / "logs/error.log") << " notice;\n"
    << "events { worker_connections 1024; }\n"
    << "http {\n"
    << "  log_format halvo '$status\\t$request_method\\t$http_range\\t$body_bytes_sent\\t$uri';\n"
    << "  access_log " << quoted(prefix / "logs/access.log") << " halvo;\n"
    << "  client_body_temp_path " << quoted(tmp / "body") << ";\n"
    << "  proxy_temp_path " << quoted(tmp / "proxy") << ";\n"
    << "  fastcgi_temp_path " << quoted(tmp / "fastcgi") << ";\n"
    << "  uwsgi_temp_path " << quoted(tmp / "uwsgi") << ";\n"
    << "  scgi_temp_path " << quoted(tmp / "scgi") << ";\n"
    << "  default_type application/octet-stream;\n"
    << "  sendfile on;\n"
    << "  tcp_nopush on;\n"
    << "  keepalive_requests 100000;\n"
    << "  server {\n"
    << "    listen 127.0.0.1:" << port << ";\n"
    << "    server_name localhost;\n"
    << "    root " << quoted(o.root) << ";\n"
    << "    location / { try_files $uri =404; }\n"
    << "  }\n"
    << "}\n";
  return c.str();
}

}  // namespace

Nginx::Nginx(NginxOptions options) : options_(std::move(options)) {
  if (::access(kNginx, X_OK) != 0) fail(std::string(kNginx) + " not found (package nginx-light)");
  access_log_ = prefix_ / "logs/access.log";
  error_log_ = prefix_ / "logs/error.log";
  std::string why;
  for (int attempt = 0; attempt < 10; ++attempt)
    if (start(free_port(), why)) return;
  fail(why);
}

Nginx::~Nginx() { stop(); }

bool Nginx::start(std::uint16_t port, std::string& why) {
  const fs::path& prefix = prefix_.path();
  fs::remove_all(prefix / "logs");
  fs::remove(prefix / "nginx.pid");
  fs::create_directories(prefix / "logs");
  fs::create_directories(prefix / "tmp");
  const fs::path conf = prefix / "nginx.conf";
  write_file(conf, config(prefix, options_, port));

  // Everything the child needs is made before fork: it only redirects and executes.
  std::vector<std::string> args{kNginx,        "-p", prefix.string() + "/", "-c",
                                conf.string(), "-e", error_log_.string()};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string output = (prefix / "logs/output.log").string();
  const pid_t parent = ::getpid();
  pid_t pid = ::fork();
  if (pid < 0) fail("fork failed");
  if (pid == 0) {
    // A test that dies leaves no server behind.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(127);
    int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::dup2(fd, 1);
      ::dup2(fd, 2);
    }
    ::execv(kNginx, argv.data());
    ::_exit(127);
  }
  pid_ = pid;
  exit_status_ = -1;

  bool exited = false;
  auto running = [&] {
    if (exited) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      exited = true;
      exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      pid_ = -1;
      return false;
    }
    return true;
  };
  // nginx writes its pid file once its listening socket is open.
  wait_until(
      [&] { return !running() || read_file(prefix / "nginx.pid").find('\n') != std::string::npos; },
      std::chrono::seconds(30));
  if (running() && !read_file(prefix / "nginx.pid").empty()) {
    base_url_ = "http://127.0.0.1:" + std::to_string(port);
    return true;
  }
  stop();
  why = "did not start (exit status " + std::to_string(exit_status_) + "): " + read_file(output) +
        read_file(error_log_);
  return false;
}

std::vector<Nginx::Access> Nginx::accesses() const {
  std::vector<Access> out;
  std::ifstream in(access_log_);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::size_t start = 0;
    for (int i = 0; i < 4; ++i) {
      auto tab = line.find('\t', start);
      if (tab == std::string::npos) break;
      f.push_back(line.substr(start, tab - start));
      start = tab + 1;
    }
    if (f.size() != 4) continue;  // a line still being written
    Access a;
    a.status = std::atoi(f[0].c_str());
    a.method = f[1];
    a.range = f[2] == "-" ? "" : f[2];
    a.body_bytes = std::strtoull(f[3].c_str(), nullptr, 10);
    a.path = line.substr(start);
    out.push_back(std::move(a));
  }
  return out;
}

int Nginx::stop() {
  if (pid_ < 0) return exit_status_;
  exit_status_ = terminate_child(pid_);
  pid_ = -1;
  return exit_status_;
}

}  // namespace halvotest
