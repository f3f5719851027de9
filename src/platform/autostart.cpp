#include "platform/autostart.h"

#include <system_error>

#include "platform/desktop_entry.h"
#include "platform/dirs.h"

namespace halvolauncher::platform::autostart {

namespace fs = std::filesystem;

std::optional<fs::path> entry_path() {
  auto config = dirs::roaming_data();
  if (!config) return std::nullopt;
  return *config / "autostart" / kEntryFileName;
}

base::Status enable(const fs::path& executable) {
  auto path = entry_path();
  if (!path) return base::fail("the user's config folder is unknown");
  std::error_code ec;
  fs::create_directories(path->parent_path(), ec);
  if (ec) return base::fail("cannot create " + path->parent_path().string(), ec.message());
  desktop_entry::Entry entry{.name = "HalvoLauncher",
                             .comment = "HalvoLauncher - Halvo Studios",
                             .program = executable,
                             .args = {kSilentArgument},
                             .categories = "",
                             .autostart = true};
  return desktop_entry::write(*path, entry, 0644);
}

base::Status disable() {
  auto path = entry_path();
  if (!path) return base::fail("the user's config folder is unknown");
  std::error_code ec;
  fs::remove(*path, ec);
  if (ec) return base::fail("cannot remove " + path->string(), ec.message());
  return {};
}

}  // namespace halvolauncher::platform::autostart
