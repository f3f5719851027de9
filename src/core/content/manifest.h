#pragma once

// Acceptance of a fetched game manifest: signed by the publisher for this game and platform,
// UTF-8, a valid GameManifest, readable by this launcher version, a known chunking scheme, and
// only safe relative paths.

#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "core/content/records.h"

namespace halvolauncher::core::content {

inline constexpr std::string_view kUnsignedManifest =
    "Manifesto do jogo sem assinatura digital: download bloqueado por segurança";
inline constexpr std::string_view kRejectedManifest = "Manifesto do jogo rejeitado";
inline constexpr std::string_view kManifestNotUtf8 = "Manifesto em codificação inválida";
inline constexpr std::string_view kManifestUnparsable = "Falha ao analisar manifest.json";
inline constexpr std::string_view kUnsupportedChunking =
    "Formato de distribuição do jogo não suportado por esta versão do HalvoLauncher. Atualize o "
    "launcher.";

// The manifest of `bytes` when `signature` proves it, checked in that order.
base::Result<GameManifest> parse_verified_manifest(std::string_view game_id,
                                                   std::string_view platform,
                                                   std::string_view bytes,
                                                   const std::optional<std::string>& signature);
// The same against another public key (tests and tools).
base::Result<GameManifest> parse_verified_manifest_with_key(
    std::string_view public_key_hex, std::string_view game_id, std::string_view platform,
    std::string_view bytes, const std::optional<std::string>& signature);

// The running launcher's version ("0.3.19").
std::string_view launcher_version();

}  // namespace halvolauncher::core::content
