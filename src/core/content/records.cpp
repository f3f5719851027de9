#include "core/content/records.h"

namespace halvolauncher::core::content {

base::Result<GameCatalog> read_catalog(std::string_view text) {
  return base::json::read<GameCatalog>(text);
}
base::Result<GameManifest> read_manifest(std::string_view text) {
  return base::json::read<GameManifest>(text);
}
base::Result<InstalledMarker> read_installed_marker(std::string_view text) {
  return base::json::read<InstalledMarker>(text);
}
base::Result<std::string> write_installed_marker_text(const InstalledMarker& marker) {
  return base::json::write_pretty(marker);
}

}  // namespace halvolauncher::core::content
