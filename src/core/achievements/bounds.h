#pragma once

// The bounds of the achievements records' texts (base/text_bounds.h), declared once beside the
// records and applied by their readers (the achievements call, the stored answer), so that every
// view of them (the library's achievement cards, the notices) gets them: a name as a card's or a
// notice's name line, a description as the notice's text. A text is cut on a character boundary.
// Pure; any thread.

#include "base/text_bounds.h"
#include "core/achievements/records.h"
#include "core/achievements/stored.h"

namespace halvolauncher::core::achievements {

inline void bound_texts(AchievementView& a) {
  using namespace base::text_bounds;
  cut_in_place(a.api_name, kKey);
  cut_in_place(a.display_name, kName);
  cut_in_place(a.description, kNoticeText);
  cut_in_place(a.icon_url, kUrl);
  cut_in_place(a.icon_locked_url, kUrl);
  cut_in_place(a.unlocked_at, kKey);
}

inline void bound_texts(GameAchievements& g) {
  for (auto& a : g.achievements) bound_texts(a);
}

inline void bound_texts(UnlockedAchievement& a) {
  using namespace base::text_bounds;
  cut_in_place(a.api_name, kKey);
  cut_in_place(a.display_name, kName);
  cut_in_place(a.description, kNoticeText);
  cut_in_place(a.icon_url, kUrl);
}

inline void bound_texts(Stored& s) {
  for (auto& a : s.unlocked) bound_texts(a);
}

}  // namespace halvolauncher::core::achievements
