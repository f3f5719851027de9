#pragma once

// A private nginx (Debian's /usr/sbin/nginx) serving one folder over plain HTTP on 127.0.0.1, for
// tests and benchmarks that need a real static file server (a CDN): its own prefix folder with a
// generated configuration, a free port, no daemon, error and access logs in the prefix. Works as
// root (the workers keep the current user) and as any other user. The destructor stops it.
// Failures to start throw std::runtime_error with nginx's own error text.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace halvotest {

struct NginxOptions {
  std::filesystem::path root;  // the folder served at "/"
  int workers = 1;             // worker processes
};

class Nginx {
 public:
  explicit Nginx(NginxOptions options);
  ~Nginx();
  Nginx(const Nginx&) = delete;
  Nginx& operator=(const Nginx&) = delete;

  // "http://127.0.0.1:PORT", no trailing "/".
  const std::string& base_url() const { return base_url_; }
  const std::filesystem::path& access_log_file() const { return access_log_; }
  const std::filesystem::path& error_log_file() const { return error_log_; }

  // One line of the access log.
  struct Access {
    int status = 0;
    std::string method;
    std::string path;   // decoded, without the query
    std::string range;  // the Range header, empty without one
    std::uint64_t body_bytes = 0;
  };
  // The requests logged so far, oldest first (nginx logs each once its answer is sent).
  std::vector<Access> accesses() const;

  // Stops it (fast shutdown) and waits; the exit status. Idempotent.
  int stop();

 private:
  bool start(std::uint16_t port, std::string& why);

  NginxOptions options_;
  TempDir prefix_;
  std::filesystem::path access_log_, error_log_;
  std::string base_url_;
  int pid_ = -1;
  int exit_status_ = -1;
};

}  // namespace halvotest
