/*
 * Turns fetched bytes into a GameManifest through a chain of checks that stops at the first
 * failure, each with its own message. The signature is checked over the raw bytes before anything
 * parses them; the launcher version, chunking scheme and paths can only be judged on the parsed
 * result. The entry without a key argument runs the same chain with the publisher's key.
 */
#include "core/content/manifest.h"

#include "base/text.h"
#include "core/content/fastcdc.h"
#include "core/content/paths.h"
#include "core/content/version_compare.h"
#include "core/content_crypto/signature.h"
#include "version.h"

namespace halvolauncher::core::content {

std::string_view launcher_version() { return halvolauncher::kVersion; }

base::Result<GameManifest> parse_verified_manifest_with_key(
    std::string_view public_key_hex, std::string_view game_id, std::string_view platform,
    std::string_view bytes, const std::optional<std::string>& signature) {
  if (!signature) return base::fail(std::string(kUnsignedManifest));
  auto digest = content_crypto::sha256(content_crypto::as_bytes(bytes));
  // The game id and platform go into the verification with the digest of the exact bytes received,
  // so these must not be reformatted or re-encoded beforehand.
  if (auto s = content_crypto::verify_signature_with_key(
          public_key_hex, content_crypto::manifest_label(),
          {std::string(game_id), std::string(platform)}, digest, *signature);
      !s)
    return base::fail(std::string(kRejectedManifest), s.error());
  if (!base::text::is_valid_utf8(bytes)) return base::fail(std::string(kManifestNotUtf8));
  auto manifest = read_manifest(bytes);
  if (!manifest) return base::fail(std::string(kManifestUnparsable), manifest.error());
  // Tested before the chunking scheme, so a launcher too old for both gets the message that names
  // the version it needs.
  if (manifest->min_launcher_version &&
      version_is_older(launcher_version(), *manifest->min_launcher_version))
    return base::fail("Esta versão do jogo exige o HalvoLauncher " +
                      *manifest->min_launcher_version +
                      " ou mais recente. Atualize o launcher (botão Atualizar) e tente novamente.");
  // A manifest that names no scheme is accepted; one that does must match the text exactly.
  if (manifest->chunking && *manifest->chunking != content::kChunkingScheme)
    return base::fail(std::string(kUnsupportedChunking));
  if (auto s = check_manifest_paths(*manifest); !s) return std::unexpected(s.error());
  return manifest;
}

base::Result<GameManifest> parse_verified_manifest(std::string_view game_id,
                                                   std::string_view platform,
                                                   std::string_view bytes,
                                                   const std::optional<std::string>& signature) {
  return parse_verified_manifest_with_key(content_crypto::publisher_public_key_hex(), game_id,
                                          platform, bytes, signature);
}

}  // namespace halvolauncher::core::content
