#pragma once

// The friends list of the signed-in account and its windows.

#include <memory>
#include <string>

#include "ui/post.h"

namespace halvolauncher::ui {
class MainWindow;
}

namespace halvolauncher {

class FriendsService {
 public:
  virtual ~FriendsService() = default;
  // Blocking pool, after a valid session: the friends list of the stored session.
  virtual void friends_sync(const std::string& api_url, ui::Weak<ui::MainWindow> main) = 0;
  // UI thread.
  virtual void hide_friends_windows() = 0;
};

// The stand-in a context holds until start-up wires the friends in (each member logs once that it
// ran unwired and does nothing), and whether `service` is that stand-in itself.
std::shared_ptr<FriendsService> unwired_friends();
bool is_unwired(const FriendsService& service);

}  // namespace halvolauncher
