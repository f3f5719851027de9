#include "core/content/marker.h"

#include "base/text.h"
#include "core/byte_io.h"
#include "core/content/records.h"
#include "core/content_crypto/digest.h"
#include "core/logging/logging.h"

namespace halvolauncher::core::content {

namespace {
constexpr logging::Logger kLog{"halvolauncher::core::content"};
}  // namespace

void write_installed_marker(const std::filesystem::path& game, std::string_view version) {
  auto text = write_installed_marker_text(InstalledMarker{std::string(version)});
  if (!text) return;
  // Opened without following links: a link at the marker's name (dangling or not) or a game
  // folder that is itself a link is refused, never written through.
  auto out =
      byte_io::FileWriter::open_beneath(game, kInstalledMarkerName, byte_io::OpenMode::Truncate, 1);
  if (!out) {
    kLog.warn("Installed marker not written", {{"error", out.error().chain()}});
    return;
  }
  (void)(*out)->write(reinterpret_cast<const std::uint8_t*>(text->data()), text->size());
  (void)(*out)->close();
}

std::optional<std::string> read_installed_version(const std::filesystem::path& game) {
  auto bytes = byte_io::read_whole_file(game / kInstalledMarkerName, kInstalledMarkerMaxBytes);
  if (!bytes) return std::nullopt;
  std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  if (!base::text::is_valid_utf8(text)) return std::nullopt;
  auto marker = read_installed_marker(text);
  if (!marker) return std::nullopt;
  return marker->version;
}

}  // namespace halvolauncher::core::content
