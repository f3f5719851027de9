/*
 * Signs content digests with Ed25519 and checks such signatures through OpenSSL's EVP interface.
 * Signing and checking both build their input with signed_message, so a signature holds only if
 * the tag, label, fields, field order and digest are the same on both sides. A check parses the
 * key, then the signature text, and only then runs the cryptography; the first step to fail picks
 * the error. Nothing is kept between calls except OpenSSL's own per-thread error queue, which the
 * failure paths empty.
 */
#include "core/content_crypto/signature.h"

#include <memory>

#include <openssl/err.h>
#include <openssl/evp.h>

#include "base/encoding.h"
#include "base/text.h"

#ifndef HALVO_PUBLISHER_PUBLIC_KEY
#define HALVO_PUBLISHER_PUBLIC_KEY ""
#endif
#ifndef HALVO_SIGNATURE_DOMAIN
#define HALVO_SIGNATURE_DOMAIN ""
#endif
#ifndef HALVO_MANIFEST_LABEL
#define HALVO_MANIFEST_LABEL ""
#endif
#ifndef HALVO_UPDATE_LABEL
#define HALVO_UPDATE_LABEL ""
#endif

namespace halvolauncher::core::content_crypto {

namespace {

// Returns a view of one of its arguments, not a copy; the callers below pass string literals, so
// their results stay valid for the whole run.
std::string_view or_default(std::string_view v, std::string_view fallback) {
  return v.empty() ? fallback : v;
}

// Lets the early returns below release the OpenSSL object without a cleanup path of their own.
struct PkeyFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

// Takes the oldest queued error, usually the root cause, and drops the rest so that a later
// failure on this thread doesn't report them.
std::string openssl_error() {
  unsigned long e = ERR_get_error();
  ERR_clear_error();
  if (!e) return "unknown OpenSSL error";
  char buf[256];
  ERR_error_string_n(e, buf, sizeof buf);
  return buf;
}

}  // namespace

std::string_view publisher_public_key_hex() { return HALVO_PUBLISHER_PUBLIC_KEY; }
std::string_view domain_tag() { return or_default(HALVO_SIGNATURE_DOMAIN, "halvolauncher-sig1"); }
std::string_view manifest_label() { return or_default(HALVO_MANIFEST_LABEL, "game-manifest"); }
std::string_view launcher_update_label() {
  return or_default(HALVO_UPDATE_LABEL, "launcher-update");
}

// The zero byte after each text keeps neighbours apart: fields "a","bc" give 61 00 62 63 00, while
// "ab","c" give 61 62 00 63 00. The digest needs no terminator, being last and of fixed length.
// Any change to this layout invalidates the signatures already issued.
Bytes signed_message(std::string_view label, const std::vector<std::string>& fields,
                     const Digest& digest) {
  Bytes m;
  auto add = [&m](std::string_view s) {
    m.insert(m.end(), s.begin(), s.end());
    m.push_back(0);
  };
  add(domain_tag());
  add(label);
  for (const auto& f : fields) add(f);
  m.insert(m.end(), digest.begin(), digest.end());
  return m;
}

base::Status verify_signature(std::string_view label, const std::vector<std::string>& fields,
                              const Digest& digest, std::string_view signature) {
  return verify_signature_with_key(publisher_public_key_hex(), label, fields, digest, signature);
}

base::Status verify_signature_with_key(std::string_view public_key_hex, std::string_view label,
                                       const std::vector<std::string>& fields, const Digest& digest,
                                       std::string_view signature) {
  auto key = base::encoding::from_hex(public_key_hex);
  if (!key || key->size() != 32) return base::fail(std::string(kBadPublicKey));
  Pkey pkey(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key->data(), key->size()));
  if (!pkey) return base::fail(std::string(kBadPublicKey), openssl_error());

  auto sig = base::encoding::base64_decode(base::text::trim(signature));
  if (!sig) return base::fail(std::string(kBadSignatureFormat), sig.error());
  // 64 bytes are 88 base64 characters with padding.
  if (sig->size() != 64) return base::fail(std::string(kBadSignatureFormat));

  Bytes message = signed_message(label, fields, digest);
  MdCtx ctx(EVP_MD_CTX_new());
  // The digest argument stays null because Ed25519 does its own hashing; naming one makes the call
  // fail.
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
    return base::fail(std::string(kBadPublicKey), openssl_error());
  // The result is 1 for a match, 0 for a mismatch and possibly negative for other errors, so only
  // 1 may pass; a plain truth test would accept negatives.
  int ok = EVP_DigestVerify(ctx.get(), sig->data(), sig->size(), message.data(), message.size());
  // A mismatch can leave entries in the error queue, which would otherwise surface in an unrelated
  // openssl_error() call.
  ERR_clear_error();
  if (ok != 1) return base::fail(std::string(kBadSignature));
  return {};
}

base::Result<Ed25519KeyPair> generate_ed25519() {
  auto seed = random_bytes(32);
  if (!seed) return std::unexpected(seed.error());
  // Derived before the seed is moved into the result, since it reads the seed.
  auto pub = ed25519_public_key(*seed);
  if (!pub) return std::unexpected(pub.error());
  return Ed25519KeyPair{std::move(*seed), std::move(*pub)};
}

base::Result<Bytes> ed25519_public_key(const Bytes& private_key) {
  if (private_key.size() != 32)
    return base::fail("Chave privada de assinatura inválida", "expected 32 bytes");
  Pkey pkey(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, private_key.data(),
                                         private_key.size()));
  if (!pkey) return base::fail("Chave privada de assinatura inválida", openssl_error());
  Bytes pub(32);
  // In: the buffer's capacity; out: the bytes written, hence the check against 32.
  std::size_t len = pub.size();
  if (EVP_PKEY_get_raw_public_key(pkey.get(), pub.data(), &len) != 1 || len != 32)
    return base::fail("Chave privada de assinatura inválida", openssl_error());
  return pub;
}

base::Result<std::string> sign_detached(const Bytes& private_key, std::string_view label,
                                        const std::vector<std::string>& fields,
                                        const Digest& digest) {
  if (private_key.size() != 32)
    return base::fail("Chave privada de assinatura inválida", "expected 32 bytes");
  Pkey pkey(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, private_key.data(),
                                         private_key.size()));
  if (!pkey) return base::fail("Chave privada de assinatura inválida", openssl_error());
  Bytes message = signed_message(label, fields, digest);
  MdCtx ctx(EVP_MD_CTX_new());
  Bytes sig(64);
  std::size_t len = sig.size();
  // Ed25519 signs in one call over the whole message; it has no incremental update, which is why
  // the message is built in memory first.
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1 ||
      EVP_DigestSign(ctx.get(), sig.data(), &len, message.data(), message.size()) != 1 || len != 64)
    return base::fail("Falha ao assinar", openssl_error());
  return base::encoding::base64_encode(sig);
}

}  // namespace halvolauncher::core::content_crypto
