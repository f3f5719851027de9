#pragma once

// The Brazilian Portuguese labels of the store page's slugs and codes: genres, features (with
// their icon names and white 24 x 24 SVG icons), languages and age-rating descriptors. Matching
// is exact (case and every byte count); an unlisted slug is shown as it came. Pure and
// thread-safe; listed labels are constant texts.

#include <string>
#include <string_view>

namespace halvolauncher::core::store {

// Views into either a constant table text or the argument: copy them before the argument dies.
std::string_view genre_label(std::string_view slug);
std::string_view language_label(std::string_view code);
std::string_view age_descriptor_label(std::string_view key);

struct FeatureLabel {
  std::string_view label;
  std::string_view icon;  // icon name: "zap", "user", "users", "store", "trophy", "gamepad",
                          // "refresh" or "check"
};
FeatureLabel feature_label(std::string_view key);

// The SVG document of an icon name (view box 24 x 24, white); an unlisted name gives "check".
std::string_view feature_icon_svg(std::string_view icon);

}  // namespace halvolauncher::core::store
