#include "core/write_failure.h"

#include <array>
#include <cerrno>
#include <system_error>

namespace halvolauncher::core {

std::optional<std::string> write_failure_reason(const Error& error) {
  static constexpr std::string_view kDiskFull = "Espaço insuficiente em disco";
  static const std::array<int, 2> kFull{ENOSPC, EDQUOT};
  static const std::array<int, 5> kOther{EROFS, EACCES, EPERM, EIO, EFBIG};
  auto names = [&](int code) {
    const std::string words = std::generic_category().message(code);
    for (const auto& cause : error.causes())
      if (cause.find(words) != std::string::npos) return true;
    return false;
  };
  for (const auto& cause : error.causes())
    if (cause.find(kDiskFull) != std::string::npos) return std::string(kDiskFull);
  for (int code : kFull)
    if (names(code)) return std::string(kDiskFull);
  for (int code : kOther)
    if (names(code)) return std::generic_category().message(code);
  return std::nullopt;
}

}  // namespace halvolauncher::core
