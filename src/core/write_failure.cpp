#include "core/write_failure.h"

#include <cerrno>
#include <system_error>

#include "platform/os_error.h"

namespace halvolauncher::core {

std::optional<std::string> write_failure_reason(const base::Error& error) {
  for (const auto& cause : error.causes())
    if (cause.find(platform::kDiskFullText) != std::string::npos)
      return std::string(platform::kDiskFullText);
  // A full disk or quota first, then the other reasons a write fails for, each named in the
  // chain by the system's own words.
  for (int code : {ENOSPC, EDQUOT, EROFS, EACCES, EPERM, EIO, EFBIG}) {
    const std::error_code ec(code, std::generic_category());
    const std::string words = ec.message();
    for (const auto& cause : error.causes())
      if (cause.find(words) != std::string::npos) return platform::failure_reason(ec);
  }
  return std::nullopt;
}

}  // namespace halvolauncher::core
