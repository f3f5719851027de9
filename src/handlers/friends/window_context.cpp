#include "handlers/friends/window_context.h"

namespace halvolauncher::handlers::friends {
namespace {

HandlerContext without_friends(HandlerContext ctx) {
  ctx.friends = nullptr;
  return ctx;
}

}  // namespace

FriendsWindowContext::FriendsWindowContext(const HandlerContext& ctx)
    : ctx_(without_friends(ctx)), friends_(ctx.friends) {}

std::optional<HandlerContext> FriendsWindowContext::get() const {
  auto friends = friends_.lock();
  if (!friends) return std::nullopt;
  auto ctx = ctx_.get();
  if (!ctx) return std::nullopt;
  ctx->friends = std::move(friends);
  return ctx;
}

}  // namespace halvolauncher::handlers::friends
