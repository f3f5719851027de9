#include "core/content/records.h"

namespace halvolauncher::core::content {

base::Result<GameCatalog> read_catalog(std::string_view text) {
  return base::json::read<GameCatalog>(text);
}
// The files are read one by one as the text is parsed: the document never holds them all.
base::Result<GameManifest> read_manifest(std::string_view text) {
  return base::json::read_streamed<GameManifest>(text, &GameManifest::files);
}
base::Result<InstalledMarker> read_installed_marker(std::string_view text) {
  return base::json::read<InstalledMarker>(text);
}
base::Result<std::string> write_installed_marker_text(const InstalledMarker& marker) {
  return base::json::write_pretty(marker);
}

}  // namespace halvolauncher::core::content
