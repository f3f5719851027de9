#include "handlers/friends/window_context.h"

namespace halvolauncher::handlers::friends {

FriendsWindowContext::FriendsWindowContext(const HandlerContext& ctx) : ctx_(ctx) {}

std::optional<HandlerContext> FriendsWindowContext::get() const { return ctx_.get(); }

}  // namespace halvolauncher::handlers::friends
