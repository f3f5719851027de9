#pragma once

// How long ago something happened, as the short Brazilian Portuguese texts shown next to
// comments, messages, notifications and recently played games. Pure functions; "now" is the
// system clock. Elapsed time is in whole seconds (truncated), negative for future instants,
// and every division drops the remainder.

#include <chrono>
#include <string>
#include <string_view>

#include "base/text.h"

namespace halvolauncher::base::relative_time {

// "agora" below 60 s (future instants included); "há N min" below an hour; "há N h" below a
// day; "ontem" below two days; "há N dias" below a week; then the instant's day and month in
// the local time zone, "dd/mm". Callers building a list take `now` once for the whole list.
std::string format_relative(const text::Timestamp& instant,
                            std::chrono::system_clock::time_point now);

// For a time stamp text: the text itself, unchanged, when it is not RFC 3339; otherwise "agora"
// up to 59 s (future included), "há N min", "há N h", and from a day on "há N d". Takes now
// from the system clock.
std::string format_relative_text(std::string_view timestamp);
// The same against a given now (what the one above calls; for lists and tests).
std::string format_relative_text(std::string_view timestamp,
                                 std::chrono::system_clock::time_point now);

// The age text of profile comments: like format_relative_text up to 29 days ("há N d"); from
// 30 days on the time stamp's calendar date in its own UTC offset, "dd/mm/yyyy"; a text that is
// not RFC 3339 is returned unchanged.
std::string format_comment_time(std::string_view timestamp,
                                std::chrono::system_clock::time_point now);

}  // namespace halvolauncher::base::relative_time
