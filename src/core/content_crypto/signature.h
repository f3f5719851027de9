#pragma once

// Detached Ed25519 signatures of published content (game manifests, launcher packages).
// The signed message binds the build's domain tag, a purpose label and context fields to the
// SHA-256 digest of the content:
//   tag 0x00 label 0x00 (field 0x00)* digest[32]
// The publisher key, the domain tag and the labels are build settings shared with the signer.

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "core/content_crypto/digest.h"

namespace halvolauncher::core::content_crypto {

// The built-in publisher public key (64 hexadecimal digits).
std::string_view publisher_public_key_hex();
// The domain tag that opens every signed message.
std::string_view domain_tag();
// Purpose label of game manifests.
std::string_view manifest_label();
// Purpose label of launcher update packages.
std::string_view launcher_update_label();

inline constexpr std::string_view kBadPublicKey = "Chave pública de assinatura inválida";
inline constexpr std::string_view kBadSignatureFormat = "Assinatura em formato inválido";
inline constexpr std::string_view kBadSignature =
    "Assinatura digital inválida: o arquivo não foi publicado pela Halvo Studios ou foi alterado";

// The exact bytes that Ed25519 signs.
Bytes signed_message(std::string_view label, const std::vector<std::string>& fields,
                     const Digest& digest);

// Checks `signature` (base64 of 64 bytes; surrounding white space ignored) against the built-in
// publisher key. Pure: no I/O, no state.
base::Status verify_signature(std::string_view label, const std::vector<std::string>& fields,
                              const Digest& digest, std::string_view signature);
// The same check against another key (tests, the signing tools' self-check).
base::Status verify_signature_with_key(std::string_view public_key_hex, std::string_view label,
                                       const std::vector<std::string>& fields, const Digest& digest,
                                       std::string_view signature);

// The signing side (contentpack, devserver, tests). A private key is its 32-byte seed.
struct Ed25519KeyPair {
  Bytes private_key;
  Bytes public_key;
};
base::Result<Ed25519KeyPair> generate_ed25519();
base::Result<Bytes> ed25519_public_key(const Bytes& private_key);
// The base64 detached signature over signed_message(label, fields, digest).
base::Result<std::string> sign_detached(const Bytes& private_key, std::string_view label,
                                        const std::vector<std::string>& fields,
                                        const Digest& digest);

}  // namespace halvolauncher::core::content_crypto
