#pragma once

// The cause of a failed write, for the user's text.

#include <optional>
#include <string>

#include "base/error.h"

namespace halvolauncher::core {

// Why a write failed, in the user's words, when the error's chain holds a reason a write fails
// for: "Espaço insuficiente em disco" for a full disk or quota, else the system's own words for a
// read-only, refused, faulty or too-large write. None for any other error.
std::optional<std::string> write_failure_reason(const base::Error& error);

}  // namespace halvolauncher::core
