#pragma once

// The side-by-side test profile: a name from HALVOLAUNCHER_PROFILE that separates the
// configuration, the logs and the instance pipe of a second launcher run by the same user.

#include <optional>
#include <string>
#include <string_view>

namespace halvolauncher::core::run_profile {

// The profile name made from a raw value: its ASCII letters, digits, "_" and "-", in order, at
// most the first 32 of them; nullopt when none is left.
std::optional<std::string> sanitize(std::string_view raw);

// The active profile: sanitize(HALVOLAUNCHER_PROFILE), decided once per process at the first
// call (thread-safe) and kept; an unset or non-UTF-8 variable gives none.
const std::optional<std::string>& active();

}  // namespace halvolauncher::core::run_profile
