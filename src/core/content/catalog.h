#pragma once

// The game catalog as the configuration knows it: the catalog built into the program (shown
// before "catalog.json" has been fetched), the reading of a fetched "catalog.json", and where a
// game's manifest for this build's platform lies. Pure functions, any thread.

#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "core/content/records.h"

namespace halvolauncher::core::content {

inline constexpr std::string_view kCatalogParseFailedText = "Falha ao analisar catalog.json";

// The maker's two games, built afresh on every call.
content::GameCatalog builtin_catalog();
// Reads a fetched catalog.json body; the error shows kCatalogParseFailedText over the reader's.
base::Result<content::GameCatalog> parse_catalog(std::string_view body);
// The game's manifest address for this build's platform (the "linux" entry): an absolute
// http(s) address as it stands, otherwise the base address, one "/" when the base does not end
// in one, then the relative path. None when the game has no entry for this platform.
std::optional<std::string> platform_manifest_url(const content::GameEntry& entry,
                                                 std::string_view base_url);
// Whether the game has an entry for this build's platform.
bool has_platform_entry(const content::GameEntry& entry);

}  // namespace halvolauncher::core::content
