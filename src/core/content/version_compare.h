#pragma once

// Dotted version comparison shared by manifests and the launcher's own update.

#include <string_view>

namespace halvolauncher::core::content {

// True when `a` is older than `b`. Each text: white space trimmed, leading "v"s removed, split at
// "."; each piece cut at its first "-" and read as an unsigned 32-bit number (optional "+"; empty,
// non-numeric or too large = 0); the first three numbers compared, missing ones 0.
bool version_is_older(std::string_view a, std::string_view b);

}  // namespace halvolauncher::core::content
