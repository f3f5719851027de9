#pragma once

// The error value of every fallible call: a user-facing sentence in Brazilian Portuguese plus
// the chain of lower-level causes (HTTP client, JSON reader, file system), outermost first.
// Windows, notices and status lines show message(); log lines show chain().

#include <expected>
#include <string>
#include <utility>
#include <vector>

namespace halvolauncher::base {

class Error {
 public:
  Error() = default;
  explicit Error(std::string message) : message_(std::move(message)) {}
  Error(std::string message, std::string cause) : message_(std::move(message)) {
    if (!cause.empty()) causes_.push_back(std::move(cause));
  }
  // A new sentence over a lower error: the lower error's sentence and causes become causes.
  Error(std::string message, const Error& cause);

  // The plain rendering: the sentence alone.
  const std::string& message() const { return message_; }
  // The chained rendering: the sentence and each cause, joined by ": ".
  std::string chain() const;
  const std::vector<std::string>& causes() const { return causes_; }

  // Appends one more (innermost) cause.
  Error& caused_by(std::string cause) &;
  Error&& caused_by(std::string cause) &&;

  bool operator==(const Error&) const = default;

 private:
  std::string message_;
  std::vector<std::string> causes_;
};

template <class T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

inline std::unexpected<Error> fail(std::string message) {
  return std::unexpected(Error(std::move(message)));
}
inline std::unexpected<Error> fail(std::string message, std::string cause) {
  return std::unexpected(Error(std::move(message), std::move(cause)));
}
inline std::unexpected<Error> fail(std::string message, const Error& cause) {
  return std::unexpected(Error(std::move(message), cause));
}
inline std::unexpected<Error> fail(Error error) { return std::unexpected(std::move(error)); }

}  // namespace halvolauncher::base
