#pragma once

// The overlay's profile windows, one per user: their opening, and each one's profile, friends
// in common and comments filled from what the launcher sent. UI thread.

#include <functional>
#include <map>
#include <string>

#include "halvo_sdk/client.h"
#include "halvo_sdk/records.h"
#include "overlay_host/actions.h"
#include "overlay_host/surfaces.h"

namespace halvolauncher::overlay_host {

class ProfileFiller {
 public:
  // `profiles` (by user): the host's copies of the launcher's answers.
  ProfileFiller(Surfaces& surfaces, const halvo_sdk::SdkClient& client, SharedQueue queue,
                const std::map<std::string, halvo_sdk::SdkProfile>& profiles)
      : surfaces_(surfaces), client_(client), queue_(std::move(queue)), profiles_(profiles) {}

  // Raises the user's open profile window, or opens one (unless the kind's limit is reached),
  // filled from the held profile, and asks the launcher for the profile; `after_push` runs
  // after each queued action.
  void open_profile(const std::string& user_id, std::function<void()> after_push);
  static void fill_profile(const ui::ProfileWindow& w, const halvo_sdk::SdkProfile& p);
  // Fills every open profile window of that user from the held profile; the game gets the
  // window's title again the first time it carries the real name.
  void fill_profile_windows(const std::string& user_id);

 private:
  Surfaces& surfaces_;
  const halvo_sdk::SdkClient& client_;
  SharedQueue queue_;
  const std::map<std::string, halvo_sdk::SdkProfile>& profiles_;
};

}  // namespace halvolauncher::overlay_host
