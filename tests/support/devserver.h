#pragma once

// Starts the built local backend (build/<preset>/bin/devserver) for one test: on a free port,
// with a data folder (the demo data by default), plain HTTP or TLS with the test CA (test_pki()).
// The destructor stops it with SIGTERM. Failures to start throw std::runtime_error.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/temp_dir.h"

namespace halvotest {

// tools/devserver/demo in the source tree.
std::filesystem::path demo_data_dir();

struct DevServerOptions {
  std::filesystem::path data_dir = demo_data_dir();
  bool tls = false;
  std::vector<std::string> extra_args;  // e.g. {"--latency-ms", "50"}
};

class DevServer {
 public:
  DevServer();
  explicit DevServer(DevServerOptions options);
  ~DevServer();
  DevServer(const DevServer&) = delete;
  DevServer& operator=(const DevServer&) = delete;

  // "http://127.0.0.1:PORT" or "https://127.0.0.1:PORT", no trailing "/".
  const std::string& base_url() const { return base_url_; }
  // The PEM file of the CA that signed the server's certificate; empty without TLS.
  const std::filesystem::path& ca_file() const { return ca_file_; }

  // SIGTERM and wait; the exit status (128 + signal when it died of one). Idempotent.
  int stop();

  struct Reply {
    long status = 0;  // 0 = no answer
    std::string body;
    std::string content_type;
    std::string error;  // why no answer came
  };
  // One plain request to the server (for the server's own tests and the controls below).
  Reply call(const std::string& method, const std::string& path, const std::string& body = "",
             const std::vector<std::string>& headers = {}) const;

  // Adds one fault rule (a JSON object, see tools/devserver/faults.h).
  void add_fault(const nlohmann::json& rule) const;
  void set_latency(int ms) const;
  void clear_faults() const;
  // The requests received so far: [{method, target, path, headers{}, body}], oldest first.
  nlohmann::json requests() const;
  void clear_requests() const;
  // Signs in through the API and returns the token.
  std::string login(const std::string& login, const std::string& password) const;

 private:
  TempDir dir_;
  std::filesystem::path ca_file_;
  std::string base_url_;
  int pid_ = -1;
  int exit_status_ = -1;
};

}  // namespace halvotest
