#pragma once

// Safety of the relative paths that come from manifests (file paths, chunk and object names).
// Refused: empty text, absolute paths, drive or root names, "." and ".." components, empty
// components and control characters. "\" is read as "/". A joined path passes through no
// symbolic link below its base folder (the base itself may be reached through links).

#include <filesystem>
#include <string>
#include <string_view>

#include "base/error.h"
#include "core/content/records.h"

namespace halvolauncher::core::content {

// The checked path with "/" separators, or "Caminho inválido no manifesto: " + text.
base::Result<std::string> normalise_relative_path(std::string_view text);

// `base` joined with the checked `rel`; "Link simbólico recusado: " + the link's path when a
// component below `base` is a link (dangling or not), its target in the chain.
base::Result<std::filesystem::path> safe_join(const std::filesystem::path& base,
                                              std::string_view rel);

// Checks every path, download path and chunk name of a manifest.
base::Status check_manifest_paths(const GameManifest& manifest);

}  // namespace halvolauncher::core::content
