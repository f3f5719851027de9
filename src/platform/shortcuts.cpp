/*
 * Locates the shortcut folders through dirs and writes shortcuts through desktop_entry, adding
 * only the launcher's own entry fields and the file mode.
 */
#include "platform/shortcuts.h"

#include "platform/desktop_entry.h"
#include "platform/dirs.h"

namespace halvolauncher::platform::shortcuts {

namespace fs = std::filesystem;

std::optional<fs::path> desktop_folder() { return dirs::desktop(); }

std::optional<fs::path> known_desktop_folder() { return dirs::known_desktop(); }

std::optional<fs::path> menu_folder() {
  auto data = dirs::local_data();
  if (!data) return std::nullopt;
  // Only the path is built; nothing here checks that the folder exists.
  return *data / "applications";
}

base::Status create(const fs::path& shortcut_file, const fs::path& target, bool executable_file) {
  desktop_entry::Entry entry{.name = "HalvoLauncher",
                             .comment = kDescription,
                             .program = target,
                             .args = {},
                             .categories = "Game;",
                             .autostart = false};
  // The flag changes the permissions alone; the entry's contents are the same either way.
  return desktop_entry::write(shortcut_file, entry, executable_file ? 0755 : 0644);
}

}  // namespace halvolauncher::platform::shortcuts
