#include "support/devserver.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace halvotest {

namespace fs = std::filesystem;

fs::path demo_data_dir() { return fs::path(HALVO_SOURCE_DIR) / "tools/devserver/demo"; }

namespace {

[[noreturn]] void fail(const std::string& why) { throw std::runtime_error("devserver: " + why); }

// Reads one line from fd within the time limit; nullopt on end of file or time-out.
std::optional<std::string> read_line(int fd, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  std::string line;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd p{fd, POLLIN, 0};
    int r = ::poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return std::nullopt;
    char c;
    ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    if (c == '\n') return line;
    line.push_back(c);
  }
}

size_t collect(char* data, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

// --- test certificates ---------------------------------------------------------------------

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

KeyPtr new_key() {
  KeyPtr key(EVP_EC_gen("P-256"), EVP_PKEY_free);
  if (!key) fail("cannot make a test key");
  return key;
}

void add_ext(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) fail("cannot make a certificate extension");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

CertPtr new_cert(EVP_PKEY* key, const char* cn, X509* issuer, EVP_PKEY* issuer_key, long serial) {
  CertPtr cert(X509_new(), X509_free);
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7 * 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
  X509* signer = issuer ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  if (!issuer) {
    add_ext(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    add_ext(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    add_ext(cert.get(), signer, NID_subject_key_identifier, "hash");
  } else {
    add_ext(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    add_ext(cert.get(), signer, NID_key_usage, "critical,digitalSignature");
    add_ext(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    add_ext(cert.get(), signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    add_ext(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
  }
  if (!X509_sign(cert.get(), issuer_key ? issuer_key : key, EVP_sha256())) fail("cannot sign a test certificate");
  return cert;
}

void write_pem(const fs::path& file, auto&& writer) {
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) fail("cannot write " + file.string());
  bool ok = writer(f);
  std::fclose(f);
  if (!ok) fail("cannot write " + file.string());
}

}  // namespace

TestCertificates make_test_certificates(const fs::path& dir) {
  auto ca_key = new_key();
  auto ca = new_cert(ca_key.get(), "Halvo Test CA", nullptr, nullptr, 1);
  auto key = new_key();
  auto cert = new_cert(key.get(), "127.0.0.1", ca.get(), ca_key.get(), 2);
  TestCertificates out{dir / "ca.pem", dir / "server.pem", dir / "server-key.pem"};
  write_pem(out.ca_cert, [&](FILE* f) { return PEM_write_X509(f, ca.get()) == 1; });
  write_pem(out.server_cert, [&](FILE* f) { return PEM_write_X509(f, cert.get()) == 1; });
  write_pem(out.server_key, [&](FILE* f) {
    return PEM_write_PrivateKey(f, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
  });
  return out;
}

DevServer::DevServer() : DevServer(DevServerOptions{}) {}

DevServer::DevServer(DevServerOptions options) {
  std::vector<std::string> args{fs::path(HALVO_BIN_DIR) / "devserver", "--data",
                                options.data_dir.string()};
  if (options.tls) {
    auto certs = make_test_certificates(dir_.path());
    ca_file_ = certs.ca_cert;
    args.insert(args.end(), {"--tls-cert", certs.server_cert.string(), "--tls-key", certs.server_key.string()});
  }
  args.insert(args.end(), options.extra_args.begin(), options.extra_args.end());

  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) fail("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    fail("cannot start " + args[0]);
  }
  pid_ = pid;
  auto line = read_line(fds[0], std::chrono::seconds(30));
  ::close(fds[0]);
  const std::string prefix = "listening on ";
  if (!line || line->rfind(prefix, 0) != 0) {
    stop();
    fail("did not report its address (exit status " + std::to_string(exit_status_) + ")");
  }
  base_url_ = line->substr(prefix.size());
}

DevServer::~DevServer() { stop(); }

int DevServer::stop() {
  if (pid_ < 0) return exit_status_;
  ::kill(pid_, SIGTERM);
  int status = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) break;
    if (r < 0 && errno != EINTR) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  pid_ = -1;
  exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return exit_status_;
}

DevServer::Reply DevServer::call(const std::string& method, const std::string& path,
                                 const std::string& body, const std::vector<std::string>& headers) const {
  Reply reply;
  CURL* curl = curl_easy_init();
  if (!curl) fail("curl_easy_init failed");
  std::string url = base_url_ + path;
  curl_slist* list = nullptr;
  for (const auto& h : headers) list = curl_slist_append(list, h.c_str());
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
  if (method == "HEAD") curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  if (!body.empty() || method == "POST" || method == "PUT") {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  }
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  if (!ca_file_.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, ca_file_.c_str());
  CURLcode rc = curl_easy_perform(curl);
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
  expect_ok(call("POST", "/__devserver/faults", nlohmann::json{{"rules", {rule}}}.dump()), "add_fault");
}

void DevServer::set_latency(int ms) const {
  expect_ok(call("POST", "/__devserver/faults", nlohmann::json{{"latency_ms", ms}}.dump()), "set_latency");
}

void DevServer::clear_faults() const { expect_ok(call("DELETE", "/__devserver/faults"), "clear_faults"); }

nlohmann::json DevServer::requests() const {
  auto r = call("GET", "/__devserver/requests");
  expect_ok(r, "requests");
  return nlohmann::json::parse(r.body);
}

void DevServer::clear_requests() const { expect_ok(call("DELETE", "/__devserver/requests"), "clear_requests"); }

std::string DevServer::login(const std::string& login, const std::string& password) const {
  auto r = call("POST", "/api/auth/login", nlohmann::json{{"login", login}, {"password", password}}.dump(),
                {"Content-Type: application/json"});
  expect_ok(r, "login");
  return nlohmann::json::parse(r.body).at("token").get<std::string>();
}

}  // namespace halvotest
