#include "context/account_scope.h"

#include <string>

#include "context/handler_context.h"
#include "context/notices.h"
#include "core/logging/logging.h"

namespace halvolauncher {
namespace {

constexpr core::logging::Logger kLogger{"halvolauncher::context"};

thread_local const AccountScope::Running* t_running = nullptr;

std::size_t index_of(AccountPart part) { return static_cast<std::size_t>(part); }

}  // namespace

std::string_view name_of(AccountEnd why) {
  switch (why) {
    case AccountEnd::sign_out:
      return "sign_out";
    case AccountEnd::sign_out_everywhere:
      return "sign_out_everywhere";
    case AccountEnd::switch_account:
      return "switch_account";
    case AccountEnd::removed:
      return "removed";
    case AccountEnd::refused:
      return "refused";
  }
  return "unknown";
}

AccountScope::AccountScope() {
  // The ticket moves on first: whatever the other endings do, no request of the ended account
  // lands after them.
  endings_[index_of(AccountPart::requests)] = [this](const HandlerContext&) {
    generation_.fetch_add(1);
  };
  endings_[index_of(AccountPart::presence_link)] = [](const HandlerContext& ctx) {
    if (ctx.presence_slot) ctx.presence_slot->clear();
  };
  endings_[index_of(AccountPart::queued_toasts)] = [](const HandlerContext& ctx) {
    if (!ctx.notices) return;
    SharedSlot<PendingInvite> invite;
    if (ctx.services) invite = ctx.areas->social->pending_invite;
    notices::end_account_notices(*ctx.notices, ctx.main_window, invite);
  };
  endings_[index_of(AccountPart::standing_notices)] = [](const HandlerContext& ctx) {
    if (ctx.notices) ctx.notices->end_standings();
  };
}

void AccountScope::set_ending(AccountPart part, Ending ending) {
  std::lock_guard lock(mutex_);
  endings_[index_of(part)] = std::move(ending);
}

AccountScope::Ending AccountScope::ending(AccountPart part) const {
  std::lock_guard lock(mutex_);
  return endings_[index_of(part)];
}

std::vector<std::string_view> AccountScope::unended() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string_view> out;
  for (const auto& line : kAccountEndings)
    if (!endings_[index_of(line.part)]) out.push_back(line.name);
  return out;
}

void AccountScope::end(const HandlerContext& ctx, AccountEnd why) {
  decltype(endings_) endings;
  {
    std::lock_guard lock(mutex_);
    endings = endings_;
  }
  kLogger.info("Account ended", {{"reason", name_of(why)}});
  for (const auto& line : kAccountEndings) {
    if (const auto& ending = endings[index_of(line.part)])
      ending(ctx);
    else
      kLogger.error("Account part without an ending", {{"part", line.name}});
  }
  kLogger.debug("Account state applied", {{"signed_in", false}});
}

void AccountScope::set_applying(AccountPart part, Applying applying) {
  std::lock_guard lock(mutex_);
  applyings_[index_of(part)] = std::move(applying);
}

AccountScope::Applying AccountScope::applying(AccountPart part) const {
  std::lock_guard lock(mutex_);
  return applyings_[index_of(part)];
}

void AccountScope::announce(const HandlerContext& ctx, AccountChange change,
                            const core::config::LauncherConfig& config, bool online) {
  if (!config.auth_user) return;
  decltype(applyings_) applyings;
  {
    std::lock_guard lock(mutex_);
    applyings = applyings_;
  }
  const AccountView view{change, config, *config.auth_user, online && !config.offline_mode};
  kLogger.info(change == AccountChange::began ? "Account began" : "Account changed");
  for (const auto& line : kAccountEndings)
    if (const auto& applying = applyings[index_of(line.part)]) applying(ctx, view);
  // What the window shows of the account, signed in (the end writes the signed-out line).
  kLogger.debug("Account state applied", {{"signed_in", true}, {"online", view.online}});
}

const AccountTicket* AccountScope::running_ticket() {
  return t_running != nullptr ? &t_running->ticket_ : nullptr;
}

std::shared_ptr<const AccountScope> AccountScope::running_scope() {
  return t_running != nullptr ? t_running->scope_.weak_from_this().lock() : nullptr;
}

bool AccountScope::running_request_current() {
  return t_running == nullptr || t_running->scope_.current(t_running->ticket_);
}

AccountScope::Running::Running(const AccountScope& scope, AccountTicket ticket)
    : scope_(scope), ticket_(ticket), outer_(t_running) {
  t_running = this;
}

AccountScope::Running::~Running() { t_running = outer_; }

}  // namespace halvolauncher
