#include "core/launch/playtime.h"

#include "base/text.h"

namespace halvolauncher::core::launch::playtime {

namespace {
// Hours with one decimal, rounded, from the double quotient (as the product shows them).
std::string hours(double seconds, char separator) {
  return base::text::format_fixed(seconds / 3600.0, 1, separator);
}
}  // namespace

std::string short_text(std::int64_t seconds) {
  if (seconds <= 0) return "Nunca";
  if (seconds < 60) return "< 1 min";
  if (seconds < 3600) return std::to_string(seconds / 60) + " min";
  return hours(static_cast<double>(seconds), ',') + " h";
}

std::string long_text(std::uint64_t seconds) {
  if (seconds == 0) return "Nunca jogado";
  if (seconds < 60) return "< 1 min jogado";
  if (seconds < 3600) return std::to_string(seconds / 60) + " min jogados";
  return hours(static_cast<double>(seconds), '.') + " h jogadas";
}

}  // namespace halvolauncher::core::launch::playtime
