#pragma once

// A coturn TURN server on a free loopback port for the peer-to-peer tests: long-term credentials
// (user "halvo", password "relay-secret", realm "halvo.test"), no TLS, loopback peers allowed, its
// log in a temporary folder. Stopped when the object goes.

#include <string>

#include <sys/types.h>

#include "support/temp_dir.h"

namespace halvotest {

class TurnServer {
 public:
  // False (with the reason in skip_reason()) when /usr/bin/turnserver is not installed.
  static bool available();
  static std::string skip_reason();

  // Starts the server and waits until it listens; fails the current test when it does not.
  TurnServer();
  ~TurnServer();
  TurnServer(const TurnServer&) = delete;
  TurnServer& operator=(const TurnServer&) = delete;

  bool running() const { return pid_ > 0; }
  int port() const { return port_; }
  // "turn:127.0.0.1:PORT".
  std::string url() const;
  // The devserver's --ice-server value that offers this server.
  std::string ice_server_json() const;
  std::string log() const;
  // How many client sessions hold a relay allocation with a channel bound to a peer: a client
  // binds the channel when it sends its data through the relay.
  int relaying_sessions() const;
  // Stops the server's process (SIGSTOP) and lets it go on (SIGCONT): what clients send
  // meanwhile waits in its sockets and is answered late.
  void pause() const;
  void resume() const;

 private:
  TempDir dir_;
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace halvotest
