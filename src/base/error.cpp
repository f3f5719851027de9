#include "base/error.h"

namespace halvolauncher::base {

Error::Error(std::string message, const Error& cause) : message_(std::move(message)) {
  causes_.reserve(cause.causes_.size() + 1);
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

}  // namespace halvolauncher::base
