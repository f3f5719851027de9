#pragma once

// A reply whose line would pass the longest line a game reads (halvo_sdk::kMaxLineBytes; the
// game drops a connection that sends a longer one) keeps as many entries of its lists as fit in
// one line. A chat history keeps its newest messages (the end a chat window shows); every other
// list keeps its first entries in the order it came in. A reply with several lists (a profile's
// mutual friends, friends and comments; the stats and the achievements of a stats answer) keeps
// the same number of first entries of each, the most that fit. Pure; any thread.

#include <cstddef>
#include <optional>
#include <string_view>

#include "halvo_sdk/server_message.h"

namespace halvolauncher::sdk_server {

// What fit_to_line left of a reply's lists.
struct ListCut {
  std::string_view reply;  // the reply's tag ("friends", "profile", ...)
  std::size_t kept = 0;    // entries kept, over all the reply's lists
  std::size_t total = 0;   // entries it had
};

// Cuts the lists of `message` so that its line fits in one SDK line; the cut when one was made.
// A reply whose other fields alone pass the line keeps no entries (and still does not fit).
std::optional<ListCut> fit_to_line(halvo_sdk::ServerMessage& message);

}  // namespace halvolauncher::sdk_server
