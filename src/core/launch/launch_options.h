#pragma once

// A game's launch-options line: "NAME=value ... wrapper args %command% game args".
// Assignments in front of the "%command%" marker become environment variables, the other words
// in front of it the wrapper command that starts the game, the words behind it extra game
// arguments. Without the marker every word is a game argument.
//
// Pure functions (apart from one warning log line for a reserved variable); any thread.
// Errors are Portuguese texts meant to be shown as they are.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"

namespace halvolauncher::core::launch::launch_options {

inline constexpr std::string_view kCommandMarker = "%command%";
inline constexpr std::string_view kUnclosedSingleQuote = "aspas simples sem fechamento";
inline constexpr std::string_view kUnclosedDoubleQuote = "aspas duplas sem fechamento";
inline constexpr std::string_view kRepeatedMarkerSuffix = " aparece mais de uma vez";
// Names with this prefix belong to the session's own variables and are dropped.
inline constexpr std::string_view kReservedPrefix = "HALVO_";

using EnvPair = std::pair<std::string, std::string>;

struct ParsedLaunchOptions {
  std::vector<EnvPair> launch_envs;
  std::vector<std::string> wrapper;
  std::vector<std::string> launch_args;

  bool operator==(const ParsedLaunchOptions&) const = default;
};

// Shell-like word splitting: Unicode white space separates; single quotes keep everything;
// double quotes keep everything except \" \$ \\ \` escapes; a backslash outside quotes takes
// the next character literally.
base::Result<std::vector<std::string>> split_command_line(std::string_view line);

base::Result<ParsedLaunchOptions> parse(std::string_view line);

}  // namespace halvolauncher::core::launch::launch_options
