#pragma once

// The context that the friends and chat windows' callbacks hold. The friends state holds those
// windows and the services hold the friends state, so a callback holding either would keep its
// own window alive for good: both are held weakly (the services and the window slots through
// WindowContext).

#include <memory>
#include <optional>
#include <utility>

#include "app/handler_context.h"

namespace halvolauncher::handlers::friends {

class FriendsWindowContext {
 public:
  explicit FriendsWindowContext(const HandlerContext& ctx);
  // The full context; none once the friends state or the launcher's windows are gone.
  std::optional<HandlerContext> get() const;

 private:
  WindowContext ctx_;
  std::weak_ptr<FriendsState> friends_;
};

// A window callback that runs `fn` with the full context and the callback's arguments; nothing
// once the context is gone.
template <class F>
auto with_context(const FriendsWindowContext& context, F fn) {
  return [context, fn = std::move(fn)](auto&&... args) {
    if (auto ctx = context.get()) fn(*ctx, std::forward<decltype(args)>(args)...);
  };
}

}  // namespace halvolauncher::handlers::friends
