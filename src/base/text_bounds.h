#pragma once

// The bounds of the texts from outside (the presence channel, backend lists) that the windows
// show, one per place, in characters (code points): a text is cut to its place's bound on a
// character boundary before it reaches the UI thread, so that no text item ever lays out more
// than its place shows. A record read from outside declares its texts' bounds once, in its field
// table (`.max_chars(kName)`, base/json.h), and the reader cuts them, so that every view of the
// record gets them. Pure; any thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/text.h"

namespace halvolauncher::base::text_bounds {

// A user's display name or user name: a row's or a notice's name line, the chat header and its
// window title.
inline constexpr std::size_t kName = 128;
// A game's name or title in a row, an invitation or a notice.
inline constexpr std::size_t kGameName = 128;
// A rich presence text (what the SDK side keeps of a game's own text).
inline constexpr std::size_t kRichPresence = 128;
// A notice's title: one line of the notice card and of the popup.
inline constexpr std::size_t kNoticeTitle = 200;
// A notice's message and its detail, which the card and the popup wrap on a few lines.
inline constexpr std::size_t kNoticeText = 400;
// A chat message: what one bubble lays out within a frame, the backend's own limit on a sent
// message.
inline constexpr std::size_t kChatMessage = 2000;
// A profile's bio and a comment on a profile, which their cards wrap on a few lines.
inline constexpr std::size_t kProfileText = 1000;
// An inbox row's title and body, in the store and the panels.
inline constexpr std::size_t kInboxTitle = 200;
inline constexpr std::size_t kInboxBody = 1000;
// A picture's address, kept for its load.
inline constexpr std::size_t kUrl = 2048;
// An avatar letter or a notice's icon: one character, or one emoji with its joiners and
// selectors.
inline constexpr std::size_t kLetter = 8;
// An identifier, a kind, a level, a time stamp or a letter kept beside a shown text: never
// shown whole, bounded so that a stored copy stays small.
inline constexpr std::size_t kKey = 256;

// The text cut to `max` characters.
inline std::string cut(std::string_view text, std::size_t max) {
  return std::string(base::text::character_prefix(text, max));
}
// The same in place; cheap when the text is within the bound.
inline void cut_in_place(std::string& text, std::size_t max) {
  const auto kept = base::text::character_prefix(text, max).size();
  if (kept < text.size()) {
    text.resize(kept);
    text.shrink_to_fit();
  }
}
inline void cut_in_place(std::optional<std::string>& text, std::size_t max) {
  if (text) cut_in_place(*text, max);
}

}  // namespace halvolauncher::base::text_bounds
