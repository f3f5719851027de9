// Manifest acceptance: signature first, then UTF-8, JSON, launcher version, chunking, paths.
#include "core/content/manifest.h"

#include <gtest/gtest.h>

#include "base/encoding.h"
#include "core/content_crypto/signature.h"

using namespace halvolauncher::core;
using namespace halvolauncher::base;
using namespace halvolauncher::core::content;

namespace {

// Plays both sides of the exchange: it signs bytes with its own new key pair and runs acceptance
// with the matching public key. Acceptance is fixed to game demo on windows, which are also the
// defaults of sign, so passing another game or platform gives a real signature for the wrong
// target.
struct Publisher {
  content_crypto::Ed25519KeyPair keys = *content_crypto::generate_ed25519();
  // Initialised from keys, so it must stay declared after it.
  std::string pub = encoding::to_hex(keys.public_key);

  std::string sign(std::string_view bytes, std::string game = "demo",
                   std::string platform = "windows") const {
    // The signature binds the label, the game and platform, and the SHA-256 of the exact bytes; a
    // change to any of them has to make acceptance fail.
    return *content_crypto::sign_detached(keys.private_key, content_crypto::manifest_label(),
                                          {game, platform},
                                          content_crypto::sha256(content_crypto::as_bytes(bytes)));
  }
  Result<GameManifest> accept(std::string_view bytes, std::optional<std::string> sig) const {
    return parse_verified_manifest_with_key(pub, "demo", "windows", bytes, sig);
  }
};

// The extra text lands after the files array inside the root object, so it must be empty or start
// with a comma.
std::string manifest(std::string extra) {
  return R"({"game_name": "D", "version": "1", "base_url": "b", "files": [)"
         R"({"path": "data/a.bin", "size": 1, "sha256": "x"}])" +
         extra + "}";
}

// Turns success and failure into one string, so that a table can hold either outcome in a single
// column.
std::string message(const Result<GameManifest>& r) { return r ? "ok" : r.error().message(); }

}  // namespace

TEST(ManifestAcceptance, SignedManifestIsAccepted) {
  Publisher p;
  auto bytes = manifest("");
  // The added newline checks that a signature read from a text file with a final line break still
  // works.
  auto m = p.accept(bytes, p.sign(bytes) + "\n");
  ASSERT_TRUE(m.has_value()) << m.error().chain();
  EXPECT_EQ(m->files[0].path, "data/a.bin");
}

TEST(ManifestAcceptance, SignatureComesFirst) {
  Publisher p;
  auto bytes = manifest("");
  EXPECT_EQ(message(p.accept(bytes, std::nullopt)), kUnsignedManifest);
  // Wrong game, wrong platform, signed bytes that differ by one space, and text that is no
  // signature: all must give the same message, with the detail kept in the causes.
  for (auto sig : {p.sign(bytes, "other"), p.sign(bytes, "demo", "linux"), p.sign(bytes + " "),
                   std::string("@@")}) {
    auto r = p.accept(bytes, sig);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), kRejectedManifest);
    ASSERT_FALSE(r.error().causes().empty());
  }
  EXPECT_EQ(p.accept(bytes, p.sign(bytes, "other")).error().causes()[0],
            content_crypto::kBadSignature);
  // Broken JSON with a bad signature reports the signature.
  EXPECT_EQ(message(p.accept("{", p.sign("}"))), kRejectedManifest);
}

TEST(ManifestAcceptance, OrderAfterTheSignature) {
  Publisher p;
  // Every text is correctly signed, so only the later checks decide. The version rows hold while
  // the launcher counts as at least 0.3.19 and below 0.3.20. The 0.4.0 row also has a bad chunking
  // name, yet expects the version message, which pins the order of those two checks.
  struct Case {
    std::string bytes;
    std::string expect;
  } cases[] = {
      {"{\"game_name\": \"\xff\"}", std::string(kManifestNotUtf8)},
      {"{\"game_name\": 1}", std::string(kManifestUnparsable)},
      {manifest(R"(, "min_launcher_version": "0.3.19")"), "ok"},
      {manifest(R"(, "min_launcher_version": "0.3.18")"), "ok"},
      {manifest(R"(, "min_launcher_version": "v0.3.19")"), "ok"},
      {manifest(R"(, "min_launcher_version": "0.3.19-rc1")"), "ok"},
      {manifest(R"(, "min_launcher_version": "0.3.20")"),
       "Esta versão do jogo exige o HalvoLauncher 0.3.20 ou mais recente. Atualize o launcher "
       "(botão Atualizar) e tente novamente."},
      {manifest(R"(, "min_launcher_version": "0.4.0", "chunking": "FASTCDC")"),
       "Esta versão do jogo exige o HalvoLauncher 0.4.0 ou mais recente. Atualize o launcher "
       "(botão Atualizar) e tente novamente."},
      {manifest(R"(, "chunking": "fastcdc2020-256k-1m-4m")"), "ok"},
      {manifest(R"(, "chunking": "FASTCDC2020-256K-1M-4M")"), std::string(kUnsupportedChunking)},
      {manifest(R"(, "encryption": {"scheme": "rot13", "key_version": "1"})"), "ok"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(message(p.accept(c.bytes, p.sign(c.bytes))), c.expect) << c.bytes;
}

TEST(ManifestAcceptance, UnsafePathsAreRefused) {
  Publisher p;
  // The drive path is escaped twice, once for C++ and once for JSON: the document holds doubled
  // backslashes and the parsed path is C:\Windows\x.
  for (std::string path : {"../../.bashrc", "/etc/x", "C:\\\\Windows\\\\x", "a//b"}) {
    std::string bytes =
        R"({"game_name": "D", "version": "1", "base_url": "b", "files": [{"path": ")" + path +
        R"(", "size": 1, "sha256": "x"}]})";
    // The signature is valid here, so a refusal shows that signing does not exempt a manifest from
    // the path check.
    auto r = p.accept(bytes, p.sign(bytes));
    ASSERT_FALSE(r.has_value()) << path;
    EXPECT_TRUE(r.error().message().starts_with("Caminho inválido no manifesto: "))
        << r.error().message();
  }
}
