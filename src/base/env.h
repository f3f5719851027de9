#pragma once

// Reading the launcher's environment switches and path variables.

#include <optional>
#include <string>
#include <string_view>

namespace halvolauncher::base::env {

// The variable's value when it is set and valid UTF-8; nullopt otherwise (unset, or bytes that
// are not text, which the launcher ignores like an unset variable).
std::optional<std::string> text(const char* name);

// A switch: set with any value, even empty or not valid text.
bool is_set(const char* name);

}  // namespace halvolauncher::base::env
