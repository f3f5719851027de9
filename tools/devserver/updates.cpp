// The launcher update server: the version manifest and signed launcher packages, published by
// tests through a control call, with switches for the faults a launcher must survive.
//   GET    /launcher/version.json           the manifest; 404 while nothing is published
//   GET    /launcher/packages/{name}        the package bytes of the published release
//   POST   /__devserver/launcher-release    publishes {"version": "0.3.20",
//                                           "package_file": "/abs/path", "fault": "...",
//                                           "base_url": "https://127.0.0.1:N"} (base_url optional:
//                                           "https://" + the Host header)
//   DELETE /__devserver/launcher-release    unpublishes
// Faults: "none", "missing" (manifest 404), "bad_size", "bad_hash", "bad_signature" (signed for
// another version), "unsigned" (no signature), "http_url" (plain-http package address),
// "stall" (the package body stops after 16 bytes and the connection stays open).
// Packages are signed with the development key in dev-keys/publisher.key.

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "base/encoding.h"
#include "core/content_crypto/digest.h"
#include "core/content_crypto/signature.h"
#include "modules.h"

namespace devserver {

namespace crypto = halvolauncher::core::content_crypto;
namespace encoding = halvolauncher::base::encoding;

namespace {

constexpr const char* kPlatform = "linux_x86_64";

struct Release {
  std::string version;
  std::string package;  // bytes
  std::string fault = "none";
  std::string base_url;
};

std::mutex release_mutex;
std::optional<Release> release;

std::optional<std::string> read_whole(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::optional<crypto::Bytes> dev_private_key() {
  auto text = read_whole(std::filesystem::path(HALVO_DEV_KEYS_DIR) / "publisher.key");
  if (!text) return std::nullopt;
  while (!text->empty() && (text->back() == '\n' || text->back() == '\r')) text->pop_back();
  return encoding::from_hex(*text);
}

Response manifest_of(const Release& r) {
  auto key = dev_private_key();
  if (!key) return error_response(500, "development key missing");
  const crypto::Digest digest = crypto::sha256(crypto::as_bytes(r.package));
  auto signature =
      crypto::sign_detached(*key, crypto::launcher_update_label(),
                            {kPlatform, r.fault == "bad_signature" ? "0.0.1" : r.version}, digest);
  if (!signature) return error_response(500, signature.error().chain());
  std::string url = r.base_url + "/launcher/packages/halvolauncher-" + r.version;
  if (r.fault == "http_url") url.replace(0, url.find("://"), "http");
  json entry = {
      {"url", url},
      {"size", r.package.size() + (r.fault == "bad_size" ? 1 : 0)},
      {"sha256", r.fault == "bad_hash" ? crypto::sha256_hex(crypto::as_bytes(r.package + "x"))
                                       : encoding::to_hex(digest)}};
  entry["signature"] = r.fault == "unsigned" ? json(nullptr) : json(*signature);
  return json_response(200, json{{"version", "v" + r.version}, {kPlatform, entry}});
}

}  // namespace

void install_updates(Context& ctx) {
  Faults& faults = ctx.faults;
  ctx.router.add("GET", "/launcher/version.json", [](Request&) {
    std::lock_guard lock(release_mutex);
    if (!release || release->fault == "missing") return error_response(404, "no launcher release");
    return manifest_of(*release);
  });
  ctx.router.add("GET", "/launcher/packages/{name}", [](Request& req) {
    std::lock_guard lock(release_mutex);
    if (!release || req.param("name") != "halvolauncher-" + release->version)
      return error_response(404, "no such package");
    Response res;
    res.content_type = "application/octet-stream";
    res.body = release->package;
    return res;
  });
  ctx.router.add("POST", "/__devserver/launcher-release", [&faults](Request& req) {
    auto body = json_object_body(req);
    if (!body) return error_response(400, "expected a JSON object");
    auto version = string_member(*body, "version");
    auto file = string_member(*body, "package_file");
    if (!version || !file) return error_response(400, "version and package_file are required");
    auto package = read_whole(*file);
    if (!package) return error_response(400, "cannot read package_file");
    Release r{*version, std::move(*package), string_member(*body, "fault").value_or("none"), ""};
    static const char* kFaults[] = {"none",          "missing",  "bad_size", "bad_hash",
                                    "bad_signature", "unsigned", "http_url", "stall"};
    if (std::find(std::begin(kFaults), std::end(kFaults), r.fault) == std::end(kFaults))
      return error_response(400, "unknown fault");
    r.base_url = string_member(*body, "base_url")
                     .value_or("https://" + req.header("host").value_or("127.0.0.1"));
    if (r.fault == "stall") {
      FaultRule rule;
      rule.path = "/launcher/packages/*";
      rule.stall_after = 16;
      faults.add(std::move(rule));
    }
    std::lock_guard lock(release_mutex);
    release = std::move(r);
    return empty_response(204);
  });
  ctx.router.add("DELETE", "/__devserver/launcher-release", [](Request&) {
    std::lock_guard lock(release_mutex);
    release.reset();
    return empty_response(204);
  });
}

}  // namespace devserver
