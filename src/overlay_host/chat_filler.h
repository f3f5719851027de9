#pragma once

// The overlay's chat windows, one per friend: their opening, and each one's friend, messages
// and typing state filled from what the launcher sent. UI thread.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "halvo_sdk/client.h"
#include "halvo_sdk/records.h"
#include "overlay_host/actions.h"
#include "overlay_host/surfaces.h"

namespace halvolauncher::overlay_host {

class ChatFiller {
 public:
  // `friends`, `histories` (by friend) and `typing` (by friend): the host's copies of what the
  // launcher sent.
  ChatFiller(Surfaces& surfaces, const halvo_sdk::SdkClient& client, SharedQueue queue,
             const std::vector<halvo_sdk::SdkFriend>& friends,
             const std::map<std::string, std::vector<halvo_sdk::SdkChatMessage>>& histories,
             const std::map<std::string, bool>& typing)
      : surfaces_(surfaces),
        client_(client),
        queue_(std::move(queue)),
        friends_(friends),
        histories_(histories),
        typing_(typing) {}

  // Raises the friend's open chat window, or opens one (unless the kind's limit is reached)
  // and asks the launcher for the history; `after_push` runs after each queued action.
  void open_chat(const std::string& user_id, std::function<void()> after_push);
  // Fills every open chat window of that friend.
  void fill_chat_windows(const std::string& user_id);
  // Tells the friend's open chat windows that `text` was not delivered, and why: the reason over
  // the composer, the text back in an empty composer. An empty `reason` clears what was said.
  void show_not_delivered(const std::string& user_id, const std::string& text,
                          std::string_view reason);

 private:
  const halvo_sdk::SdkFriend* find_friend(const std::string& user_id) const;

  Surfaces& surfaces_;
  const halvo_sdk::SdkClient& client_;
  SharedQueue queue_;
  const std::vector<halvo_sdk::SdkFriend>& friends_;
  const std::map<std::string, std::vector<halvo_sdk::SdkChatMessage>>& histories_;
  const std::map<std::string, bool>& typing_;
};

}  // namespace halvolauncher::overlay_host
