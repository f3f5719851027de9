#pragma once

// The friends' service: the sync of the stored session's friends list and the hiding of the
// friends' windows, on the context while the services live (it holds them weakly).

#include <string>

#include "context/handler_context.h"

namespace halvolauncher::handlers::friends {

class FriendsWork final : public FriendsService {
 public:
  explicit FriendsWork(const HandlerContext& ctx) : ctx_(ctx) {}
  void friends_sync(const std::string& api_url, ui::Weak<ui::MainWindow> main) override;
  void hide_friends_windows() override;

 private:
  WindowContext ctx_;
};

}  // namespace halvolauncher::handlers::friends
