/*
 * Supplies game entries, either a built-in pair or those read from JSON text, and finds an entry's
 * manifest under platform::keys::kContent. Both lookups use that one key, so has_platform_entry is
 * true exactly when platform_manifest_url returns an address. Nothing is kept between calls; the
 * caller passes the base address each time.
 */
#include "core/content/catalog.h"

#include "base/json.h"
#include "platform/keys.h"

namespace halvolauncher::core::content {

content::GameCatalog builtin_catalog() {
  using content::GameEntry;
  using content::GamePlatformInfo;
  // With only a "windows" entry, a build whose key is "linux" gets no manifest address for this
  // game.
  GameEntry mirehold{
      "the-mirehold",
      1001,
      "The Mirehold",
      "Explore catacumbas misteriosas e enfrente criaturas antigas neste survival horror "
      "desenvolvido na Unreal Engine.",
      std::nullopt,
      {{"windows", GamePlatformInfo{"the-mirehold/manifest-windows.json"}}}};
  GameEntry stonewake{
      "stonewake",
      1002,
      "Stonewake",
      "Um mundo procedural de exploração, sobrevivência e construção cooperativa para Linux, "
      "Windows e macOS.",
      std::nullopt,
      {{"windows", GamePlatformInfo{"stonewake/manifest-windows.json"}},
       {"linux", GamePlatformInfo{"stonewake/manifest-linux.json"}},
       {"macos", GamePlatformInfo{"stonewake/manifest-macos.json"}}}};
  return content::GameCatalog{{std::move(mirehold), std::move(stonewake)}};
}

base::Result<content::GameCatalog> parse_catalog(std::string_view body) {
  auto catalog = base::json::read<content::GameCatalog>(body);
  if (!catalog) return base::fail(std::string(kCatalogParseFailedText), catalog.error());
  return catalog;
}

std::optional<std::string> platform_manifest_url(const content::GameEntry& entry,
                                                 std::string_view base_url) {
  auto it = entry.platforms.find(platform::keys::kContent);
  if (it == entry.platforms.end()) return std::nullopt;
  const std::string& manifest = it->second.manifest;
  if (manifest.starts_with("http://") || manifest.starts_with("https://")) return manifest;
  std::string url(base_url);
  // A base ending in "/games" and "stonewake/manifest-linux.json" join as
  // "/games/stonewake/manifest-linux.json". An empty base gets the slash too, so the result then
  // starts with "/".
  if (!url.ends_with('/')) url += '/';
  return url + manifest;
}

bool has_platform_entry(const content::GameEntry& entry) {
  return entry.platforms.contains(platform::keys::kContent);
}

}  // namespace halvolauncher::core::content
