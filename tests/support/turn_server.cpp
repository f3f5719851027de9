/*
 * Runs one turnserver process for a test and learns its state from its log. The constructor picks
 * a port, starts the program and waits for a line in the log; clients are then given url() or
 * ice_server_json(). relaying_sessions() parses that same log. pid_ decides whether the signals
 * and the destructor do anything.
 */
#include "support/turn_server.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <regex>
#include <set>

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/child.h"

namespace halvotest {
namespace {

constexpr const char* kProgram = "/usr/bin/turnserver";

// A port that is free on loopback for both UDP and TCP right now.
int free_port() {
  for (int attempt = 0; attempt < 50; ++attempt) {
    const int udp = ::socket(AF_INET, SOCK_DGRAM, 0);
    // The port stays 0, so the kernel picks a free UDP port; getsockname() writes it into `a`, and
    // TCP then tries that same number while the UDP socket still holds it.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(udp, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(udp, reinterpret_cast<sockaddr*>(&a), &len);
    const int tcp = ::socket(AF_INET, SOCK_STREAM, 0);
    const bool both = ::bind(tcp, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(tcp);
    ::close(udp);
    if (both) return ntohs(a.sin_port);
  }
  // 0 stands for no port found in 50 rounds.
  return 0;
}

}  // namespace

bool TurnServer::available() { return std::filesystem::exists(kProgram); }

std::string TurnServer::skip_reason() {
  return "needs coturn: turnserver is not installed (Debian package coturn)";
}

TurnServer::TurnServer() : port_(free_port()) {
  const std::string port = std::to_string(port_);
  // -v logs each session's allocation, permissions and channels (what relaying_sessions reads).
  pid_ = start_program(
      kProgram,
      {"-n", "-v", "--listening-ip=127.0.0.1", "--relay-ip=127.0.0.1", "--listening-port=" + port,
       "--lt-cred-mech", "--user=halvo:relay-secret", "--realm=halvo.test", "--no-tls", "--no-dtls",
       "--no-cli", "--allow-loopback-peers", "--userdb=" + (dir_.path() / "turndb").string(),
       "--pidfile=" + (dir_.path() / "turn.pid").string(), "--log-file=stdout", "--simple-log"},
      {}, dir_.path() / "turn.log");
  EXPECT_GT(pid_, 0);
  // This line in the log is taken as the end of start-up. Both checks are EXPECT, so a failure is
  // recorded and the constructor still finishes.
  EXPECT_TRUE(wait_until([&] { return log().find("Total General servers") != std::string::npos; },
                         std::chrono::seconds(30)))
      << log();
}

TurnServer::~TurnServer() {
  if (pid_ <= 0) return;
  resume();  // a stopped process would not see the SIGTERM
  terminate_child(pid_);
}

std::string TurnServer::url() const { return "turn:127.0.0.1:" + std::to_string(port_); }

// The user name and credential must match the --user argument given in the constructor.
std::string TurnServer::ice_server_json() const {
  return R"({"urls":[")" + url() + R"("],"username":"halvo","credential":"relay-secret"})";
}

std::string TurnServer::log() const { return read_file(dir_.path() / "turn.log"); }

void TurnServer::pause() const {
  if (pid_ > 0) ::kill(pid_, SIGSTOP);
}

void TurnServer::resume() const {
  if (pid_ > 0) ::kill(pid_, SIGCONT);
}

// Counts distinct session numbers over the whole log so far. With an allocation for session 1, and
// an allocation and two channel binds for session 2, the result is 1: the set drops the repeat.
int TurnServer::relaying_sessions() const {
  const std::string text = log();
  static const std::regex allocated(R"(session ([0-9]+): [^\n]*ALLOCATE processed, success)");
  static const std::regex bound(R"(session ([0-9]+): [^\n]*CHANNEL_BIND processed, success)");
  std::set<std::string> with_allocation, relaying;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), allocated);
       it != std::sregex_iterator(); ++it)
    with_allocation.insert((*it)[1].str());
  for (auto it = std::sregex_iterator(text.begin(), text.end(), bound);
       it != std::sregex_iterator(); ++it)
    if (with_allocation.contains((*it)[1].str())) relaying.insert((*it)[1].str());
  return static_cast<int>(relaying.size());
}

}  // namespace halvotest
