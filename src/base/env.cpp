#include "base/env.h"

#include <cstdlib>

#include "base/text.h"

namespace halvolauncher::base::env {

std::optional<std::string> text(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  std::string value(v);
  if (!text::is_valid_utf8(value)) return std::nullopt;
  return value;
}

bool is_set(const char* name) { return std::getenv(name) != nullptr; }

}  // namespace halvolauncher::base::env
