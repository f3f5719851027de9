#pragma once

// Content fixtures: deterministic bytes and manifest entries that describe them (FastCDC chunks).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/content/records.h"
#include "core/content_api.h"
#include "core/content_crypto/hce1.h"
#include "core/downloader/plan.h"

namespace halvotest {

using Bytes = std::vector<std::uint8_t>;

// Pseudo-random bytes from a seed (incompressible).
Bytes noise_bytes(std::size_t n, std::uint64_t seed);
// Compressible text-like bytes.
Bytes text_bytes(std::size_t n, std::uint64_t seed);

// A manifest entry for `data` at `path`; with `chunked`, its FastCDC chunks named
// "chunks/<sha256>" (+ ".zst" when `zst`).
halvolauncher::core::content::ManifestFile manifest_entry(const std::string& path,
                                                          const Bytes& data, bool chunked,
                                                          bool zst = false);

// The demo game's content key (v1), as the backend hands it out.
halvolauncher::core::content_crypto::ContentKey demo_content_key(
    const halvolauncher::core::content_api::ContentApiClient& client);
// The demo game's verified linux manifest; throws when it cannot be fetched or verified.
halvolauncher::core::content::GameManifest demo_manifest(
    const halvolauncher::core::content_api::ContentApiClient& client);
// A URL signer of the demo game on linux for every object of `plan`.
std::shared_ptr<halvolauncher::core::content_api::UrlSigner> demo_url_signer(
    const halvolauncher::core::content_api::ContentApiClient& client,
    const std::vector<halvolauncher::core::downloader::PlannedFile>& plan);

void write_bytes(const std::filesystem::path& p, const Bytes& data);
Bytes read_bytes(const std::filesystem::path& p);

}  // namespace halvotest
