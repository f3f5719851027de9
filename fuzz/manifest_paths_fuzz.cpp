// The manifest path checks and manifest acceptance. The first byte picks the form of the input:
//   even: the rest is one path as a manifest names it: a checked path is relative, clean and
//         stable under a second check, and its join stays inside the base folder, also past the
//         links the base folder holds;
//   odd:  the rest is a manifest, signed here with a key of the fuzzer's own: one that is
//         accepted names only checked paths; the same bytes under another signature are refused.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "base/encoding.h"
#include "core/content/manifest.h"
#include "core/content/paths.h"
#include "core/content/records.h"
#include "core/content_crypto/digest.h"
#include "core/content_crypto/signature.h"
#include "fuzz_input.h"

namespace {

namespace fs = std::filesystem;
namespace content = halvolauncher::core::content;
namespace cc = halvolauncher::core::content_crypto;

constexpr std::string_view kGame = "demo-game";
constexpr std::string_view kPlatform = "linux";

void check(bool ok) {
  if (!ok) std::abort();
}

// A base folder holding a folder, a link to a folder outside and a link to a file outside.
struct Folders {
  fs::path root, base, outside;
  Folders() {
    std::string tmpl = (fs::temp_directory_path() / "halvo-fuzz-paths-XXXXXX").string();
    check(mkdtemp(tmpl.data()) != nullptr);
    root = tmpl;
    base = root / "game";
    outside = root / "outside";
    fs::create_directories(base / "data");
    fs::create_directories(outside);
    {
      std::FILE* f = std::fopen((outside / "file.txt").c_str(), "w");
      check(f);
      std::fclose(f);
    }
    fs::create_directory_symlink(outside, base / "out");
    fs::create_symlink(outside / "file.txt", base / "data" / "config.ini");
  }
  ~Folders() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

const Folders& folders() {
  static const Folders f;
  return f;
}

// Whether `p` resolves to a place inside `base`; a path the OS cannot resolve at all (a name
// too long, a link loop) cannot be opened either and counts as inside.
bool inside(const fs::path& base, const fs::path& p) {
  std::error_code ec;
  auto rp = fs::weakly_canonical(p, ec).lexically_normal();
  if (ec) return true;
  auto rb = fs::weakly_canonical(base).lexically_normal();
  auto [mismatch, _] = std::mismatch(rb.begin(), rb.end(), rp.begin(), rp.end());
  return mismatch == rb.end() || mismatch->empty();
}

void check_path(std::string_view text) {
  auto norm = content::normalise_relative_path(text);
  if (!norm) return;
  const std::string& p = *norm;
  check(!p.empty() && p.front() != '/');
  check(p.find('\\') == std::string::npos);
  for (unsigned char c : p) check(c >= 0x20 && c != 0x7f);
  for (const auto& part : fs::path(p)) check(!part.empty() && part != "." && part != "..");
  auto again = content::normalise_relative_path(p);
  check(again.has_value() && *again == p);
  if (auto joined = content::safe_join(folders().base, text))
    check(inside(folders().base, *joined));
}

struct Signer {
  cc::Bytes private_key;
  std::string public_hex;
  Signer() {
    private_key.assign(32, 0x5a);
    auto pub = cc::ed25519_public_key(private_key);
    check(pub.has_value());
    public_hex = halvolauncher::base::encoding::to_hex(*pub);
  }
  std::string sign(std::string_view bytes) const {
    auto s = cc::sign_detached(private_key, cc::manifest_label(),
                               {std::string(kGame), std::string(kPlatform)},
                               cc::sha256(cc::as_bytes(bytes)));
    check(s.has_value());
    return *s;
  }
};

void check_manifest(std::string_view bytes) {
  static const Signer signer;
  auto accepted = content::parse_verified_manifest_with_key(signer.public_hex, kGame, kPlatform,
                                                            bytes, signer.sign(bytes));
  std::string other(bytes);
  other.push_back(' ');
  check(!content::parse_verified_manifest_with_key(signer.public_hex, kGame, kPlatform, bytes,
                                                   signer.sign(other))
             .has_value());
  check(!content::parse_verified_manifest_with_key(signer.public_hex, kGame, kPlatform, bytes,
                                                   std::nullopt)
             .has_value());
  if (!accepted) return;
  auto plain = content::read_manifest(bytes);
  check(plain.has_value() && *plain == *accepted);
  check(content::check_manifest_paths(*accepted).has_value());
  for (const auto& f : accepted->files) {
    check_path(f.path);
    if (f.download_path) check_path(*f.download_path);
    if (f.chunks)
      for (const auto& c : *f.chunks)
        if (c.chunk_url) check_path(*c.chunk_url);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  halvo_fuzz::Input in(data, size);
  std::uint8_t mode = in.byte();
  if (mode % 2 == 0)
    check_path(in.rest_text());
  else
    check_manifest(in.rest_text());
  return 0;
}
