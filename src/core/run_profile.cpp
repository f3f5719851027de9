/*
 * Filters an environment value down to a short ASCII name and keeps the result in a function-local
 * static, so later changes to the variable have no effect.
 */
#include "core/run_profile.h"

#include "base/env.h"

namespace halvolauncher::core::run_profile {

std::optional<std::string> sanitize(std::string_view raw) {
  constexpr size_t kMaxLen = 32;
  std::string name;
  for (char c : raw) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '_' || c == '-';
    if (!keep) continue;
    name.push_back(c);
    // Only kept characters count towards the limit; "a b!" gives "ab".
    if (name.size() == kMaxLen) break;
  }
  if (name.empty()) return std::nullopt;
  return name;
}

const std::optional<std::string>& active() {
  static const std::optional<std::string> name = []() -> std::optional<std::string> {
    auto raw = base::env::text("HALVOLAUNCHER_PROFILE");
    if (!raw) return std::nullopt;
    return sanitize(*raw);
  }();
  return name;
}

}  // namespace halvolauncher::core::run_profile
