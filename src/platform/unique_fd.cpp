/*
 * Both functions update the stored value before ::close runs; resetting to the same number closes
 * nothing.
 */
#include "platform/unique_fd.h"

#include <unistd.h>

namespace halvolauncher::platform {

void UniqueFd::reset(int fd) noexcept {
  int old = std::exchange(fd_, fd);
  if (old >= 0 && old != fd) ::close(old);
}

int UniqueFd::close() noexcept {
  int old = release();
  return old >= 0 ? ::close(old) : 0;
}

}  // namespace halvolauncher::platform
