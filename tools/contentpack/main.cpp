// contentpack: builds a release from a folder.
//   contentpack SOURCE_DIR OUT_DIR --game-id ID --version V [options]
// Options:
//   --game-name NAME           the manifest's game_name (default: the game id)
//   --base-url URL             the manifest's base_url
//   --platform KEY             signature context platform (default: this build's content key)
//   --compress LEVEL | --no-compress     Zstandard level of the objects (default 3)
//   --key-file FILE [--key-version V]    encrypt with the AES-256 key in FILE (64 hex digits)
//   --signing-key FILE         Ed25519 seed (64 hex digits) that signs the manifest
//   --no-chunks                list every file without chunks
//   --no-chunks-for PATH       list this file without chunks (repeatable)
//   --whole-objects            also write whole-file objects of chunked files
//   --exec-windows X --exec-linux X --exec-macos X --min-launcher-version V
//   --segment-size N           HCE1 segment size in bytes (default 1 MiB)

#include <cstdio>
#include <iostream>
#include <string>

#include "pack.h"
#include "platform/keys.h"

namespace {

int usage(const std::string& why) {
  std::cerr << "contentpack: " << why << "\n"
            << "usage: contentpack SOURCE_DIR OUT_DIR --game-id ID --version V [--game-name N] "
               "[--base-url URL]\n"
               "       [--platform KEY] [--compress LEVEL | --no-compress] [--key-file FILE "
               "[--key-version V]]\n"
               "       [--signing-key FILE] [--no-chunks] [--no-chunks-for PATH] [--whole-objects] "
               "[--exec-linux X] [--exec-windows X]\n"
               "       [--exec-macos X] [--min-launcher-version V] [--segment-size N]\n";
  return 2;
}

bool parse_number(const std::string& s, long long lo, long long hi, long long& out) {
  if (s.empty() || s.size() > 12 || s.find_first_not_of("0123456789") != std::string::npos)
    return false;
  out = std::stoll(s);
  return out >= lo && out <= hi;
}

}  // namespace

int main(int argc, char** argv) {
  contentpack::PackOptions o;
  o.platform = halvolauncher::platform::keys::kContent;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string(argv[++i]);
    };
    if (a == "--no-compress") {
      o.zstd_level.reset();
      continue;
    }
    if (a == "--no-chunks") {
      o.chunks = false;
      continue;
    }
    if (a == "--whole-objects") {
      o.whole_objects = true;
      continue;
    }
    if (!a.starts_with("--")) {
      positional.push_back(a);
      continue;
    }
    auto v = value();
    if (!v) return usage("missing value after " + a);
    long long n = 0;
    if (a == "--game-id")
      o.game_id = *v;
    else if (a == "--version")
      o.version = *v;
    else if (a == "--game-name")
      o.game_name = *v;
    else if (a == "--base-url")
      o.base_url = *v;
    else if (a == "--platform")
      o.platform = *v;
    else if (a == "--no-chunks-for")
      o.unchunked.push_back(*v);
    else if (a == "--key-version")
      o.key_version = *v;
    else if (a == "--exec-windows")
      o.exec_windows = *v;
    else if (a == "--exec-linux")
      o.exec_linux = *v;
    else if (a == "--exec-macos")
      o.exec_macos = *v;
    else if (a == "--min-launcher-version")
      o.min_launcher_version = *v;
    else if (a == "--compress") {
      if (!parse_number(*v, 1, 22, n)) return usage("bad level: " + *v);
      o.zstd_level = static_cast<int>(n);
    } else if (a == "--segment-size") {
      if (!parse_number(*v, 4096, 67108864, n)) return usage("bad segment size: " + *v);
      o.segment_size = static_cast<std::uint32_t>(n);
    } else if (a == "--key-file") {
      auto k = contentpack::read_hex_key_file(*v);
      if (!k) return usage(k.error().chain());
      halvolauncher::core::content_crypto::ContentKey key;
      std::copy(k->begin(), k->end(), key.begin());
      o.key = key;
    } else if (a == "--signing-key") {
      auto k = contentpack::read_hex_key_file(*v);
      if (!k) return usage(k.error().chain());
      o.signing_key = *k;
    } else {
      return usage("unknown option " + a);
    }
  }
  if (positional.size() != 2) return usage("SOURCE_DIR and OUT_DIR are required");
  if (o.game_id.empty() || o.version.empty()) return usage("--game-id and --version are required");
  o.source = positional[0];
  o.out = positional[1];
  auto r = contentpack::pack(o);
  if (!r) {
    std::cerr << "contentpack: " << r.error().chain() << std::endl;
    return 1;
  }
  std::printf(
      "wrote %s/manifest.json%s: %zu files, %zu chunk objects, %zu whole-file objects, %llu bytes "
      "in, %llu bytes out\n",
      o.out.string().c_str(), o.signing_key ? " and manifest.json.sig" : "", r->files,
      r->chunk_objects, r->whole_objects, static_cast<unsigned long long>(r->bytes_in),
      static_cast<unsigned long long>(r->bytes_out));
  return 0;
}
