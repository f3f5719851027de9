#pragma once

// Texts for how long a game was played, from a number of whole seconds. Pure functions.

#include <cstdint>
#include <string>

namespace halvolauncher::core::launch::playtime {

// The short form (game page, a profile's recent games): "Nunca" for 0 or less, "< 1 min" below a
// minute, "N min" below an hour, then hours with one decimal and a decimal comma, "1,5 h".
std::string short_text(std::int64_t seconds);

// The long form of the library list: "Nunca jogado" for 0, "< 1 min jogado" below a minute,
// "N min jogados" below an hour, then hours with one decimal and a decimal point, "1.5 h jogadas".
// (config::playtime_text looks the game's seconds up in the configuration and calls this.)
std::string long_text(std::uint64_t seconds);

}  // namespace halvolauncher::core::launch::playtime
