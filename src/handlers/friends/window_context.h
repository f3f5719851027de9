#pragma once

// The context that the friends and chat windows' callbacks hold. The friends state holds those
// windows and the services hold the friends state, so a callback holding them would keep its own
// window alive for good: it holds the services, and with them the friends state and the window
// slots, weakly (through WindowContext).

#include <memory>
#include <optional>
#include <utility>

#include "context/handler_context.h"

namespace halvolauncher::handlers::friends {

class FriendsWindowContext {
 public:
  explicit FriendsWindowContext(const HandlerContext& ctx);
  // The full context; none once the services (with the friends state) are gone.
  std::optional<HandlerContext> get() const;

 private:
  WindowContext ctx_;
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
