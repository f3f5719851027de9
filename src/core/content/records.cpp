#include "core/content/records.h"

namespace halvolauncher::core::content {

Result<GameCatalog> read_catalog(std::string_view text) { return json::read<GameCatalog>(text); }
Result<GameManifest> read_manifest(std::string_view text) { return json::read<GameManifest>(text); }
Result<InstalledMarker> read_installed_marker(std::string_view text) {
  return json::read<InstalledMarker>(text);
}
Result<std::string> write_installed_marker_text(const InstalledMarker& marker) {
  return json::write_pretty(marker);
}

}  // namespace halvolauncher::core::content
