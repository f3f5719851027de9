/*
 * Builds the sentence a user reads from a failed step and its error code; the errno overload goes
 * through the error_code one.
 */
#include "platform/os_error.h"

#include <cerrno>

namespace halvolauncher::platform {

std::string failure_reason(const std::error_code& ec) {
  if (ec == std::errc::no_space_on_device || ec.value() == EDQUOT)
    return std::string(kDiskFullText);
  return ec.message();
}

base::Error os_error(std::string what, const std::error_code& ec) {
  std::string reason = failure_reason(ec);
  std::string system = ec.message();
  base::Error e(std::move(what) + ": " + reason);
  // A cause is added just when the texts differ, avoiding repetition.
  if (reason != system) e.caused_by(std::move(system));
  return e;
}

base::Error os_error(std::string what, int err) {
  return os_error(std::move(what), std::error_code(err, std::generic_category()));
}

}  // namespace halvolauncher::platform
