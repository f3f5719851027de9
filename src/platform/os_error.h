#pragma once

// Errors of failed file-system calls in the words the user reads: the step that failed and its
// cause. A full disk reads "Espaço insuficiente em disco"; any other cause is the system's own
// text. The system's text always stays in the chain (the log line).

#include <string>
#include <string_view>
#include <system_error>

#include "base/error.h"

namespace halvolauncher::platform {

// The user's words for a full disk (or an exceeded quota).
inline constexpr std::string_view kDiskFullText = "Espaço insuficiente em disco";

// "Espaço insuficiente em disco" for a full disk (or an exceeded quota), else the system's text.
std::string failure_reason(const std::error_code& ec);

// `what` + ": " + failure_reason(ec) as the sentence; the system's text as its cause when the
// reason is not already that text.
base::Error os_error(std::string what, const std::error_code& ec);
// The same for an errno value.
base::Error os_error(std::string what, int err);

}  // namespace halvolauncher::platform
