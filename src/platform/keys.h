#pragma once

// The keys by which catalogs, manifests and the launcher update feed name this build's platform.

namespace halvolauncher::platform::keys {

// Content platform key: the key of the catalog's `platforms` map, of manifest URLs, of the
// signature context and of "INDISPONÍVEL (<key>)".
inline constexpr const char* kContent = "linux";
// The manifest field that names the game's executable on this platform.
inline constexpr const char* kExecField = "exec_linux";
// The launcher's own update key in the version manifest.
inline constexpr const char* kLauncherUpdate = "linux_x86_64";

}  // namespace halvolauncher::platform::keys
