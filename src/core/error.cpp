/*
 * Builds errors from a message and a flat list of causes, outermost first, and searches those
 * causes to tell whether a failed write has a known reason.
 */
#include "core/error.h"

#include <array>
#include <cerrno>
#include <system_error>

#include "core/write_failure.h"

namespace halvolauncher::core {

Error::Error(std::string message, const Error& cause) : message_(std::move(message)) {
  causes_.reserve(cause.causes_.size() + 1);
  // The wrapped error's own message goes ahead of its causes, so wrapping B, caused by C, in A
  // gives the chain "A: B: C"; a wholly empty error adds nothing.
  if (!cause.message_.empty() || !cause.causes_.empty()) causes_.push_back(cause.message_);
  causes_.insert(causes_.end(), cause.causes_.begin(), cause.causes_.end());
}

std::string Error::chain() const {
  std::string out = message_;
  for (const auto& c : causes_) {
    out += ": ";
    out += c;
  }
  return out;
}

Error& Error::caused_by(std::string cause) & {
  causes_.push_back(std::move(cause));
  return *this;
}

Error&& Error::caused_by(std::string cause) && {
  causes_.push_back(std::move(cause));
  return std::move(*this);
}

std::optional<std::string> write_failure_reason(const Error& error) {
  static constexpr std::string_view kDiskFull = "Espaço insuficiente em disco";
  static const std::array<int, 2> kFull{ENOSPC, EDQUOT};
  static const std::array<int, 5> kOther{EROFS, EACCES, EPERM, EIO, EFBIG};
  // A code is recognised by its system wording inside a cause, so a reason that stands only in the
  // top message is not found.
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
