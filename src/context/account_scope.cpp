/*
 * Keeps up to three callbacks for each part of the account (how it begins, shows the account and
 * ends) and runs them by walking kAccountEndings, so the table alone fixes their order. The
 * setters store under mutex_; begin(), announce() and end() copy the whole array under that lock
 * and call the copies after releasing it, so a callback may use the setters and getters without
 * deadlocking. A request is tied to its account by the generation number in its ticket, which the
 * ending of `requests` moves on. A thread-local chain of Running marks tells which ticket the
 * calling thread works for.
 */
#include "context/account_scope.h"

#include <string>

#include "context/handler_context.h"
#include "context/notices.h"
#include "context/services/services.h"
#include "core/logging/logging.h"

namespace halvolauncher {
namespace {

constexpr core::logging::Logger kLogger{"halvolauncher::context"};

// The innermost Running alive on this thread, not owned here; null outside of a request.
thread_local const AccountScope::Running* t_running = nullptr;

// Valid as an index because the header's static_assert ties each part's value to its row in the
// table, and the three arrays have the table's size.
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
  // Reached only by a value outside the enumerators. Without a default case, a compiler can warn
  // when a new reason is not handled above.
  return "unknown";
}

// Fills the arrays without taking mutex_: no other thread can reach the scope before its
// constructor returns.
AccountScope::AccountScope() {
  // The ticket moves on first: whatever the other endings do, no request of the ended account
  // lands after them.
  endings_[index_of(AccountPart::requests)] = [this](const HandlerContext&) {
    // A ticket taken at generation 1 stops being current when this makes it 2, and stays so, since
    // nothing lowers the counter.
    generation_.fetch_add(1);
  };
  endings_[index_of(AccountPart::presence_link)] = [](const HandlerContext& ctx) {
    if (ctx.presence_slot) ctx.presence_slot->clear();
  };
  endings_[index_of(AccountPart::queued_toasts)] = [](const HandlerContext& ctx) {
    if (!ctx.notices) return;
    // Stays null without services; ctx.areas is read only when they are there.
    SharedSlot<PendingInvite> invite;
    if (ctx.services) invite = ctx.areas->social->pending_invite;
    notices::end_account_notices(*ctx.notices, ctx.main_window, invite);
  };
  // What the account owes from an earlier session resumes once its user is confirmed; the
  // account is stored by then, so the games' service keeps its session among the kept ones.
  beginnings_[index_of(AccountPart::requests)] = [](const HandlerContext& ctx,
                                                    const AccountBeginning& start) {
    // Points into start.config, so it holds for this call only. A `stored` or `kept` start goes no
    // further than the next line.
    const auto* user = start.user();
    if (!start.confirms() || !ctx.services || user == nullptr) return;
    ctx.services->games->account_started(start.config.api_url, start.token, user->id);
  };
  // The session's presence connection, before the account is announced: the top bar and the
  // friends show its status.
  beginnings_[index_of(AccountPart::presence_link)] = [](const HandlerContext& ctx,
                                                         const AccountBeginning& start) {
    if (!start.opens() || !ctx.services || !ctx.presence_slot) return;
    const auto& config = start.config;
    auto handle =
        ctx.services->presence->presence_start(config.api_url, start.token, config.persona_status);
    // Has to come before the handle is moved into the slot, which leaves this one empty-handed.
    if (handle && config.offline_mode) handle->send_disconnect(true);
    // When the start gives no handle, the slot is emptied, so that an earlier session's connection
    // does not remain in it as this one's.
    if (handle)
      ctx.presence_slot->set(std::move(handle));
    else
      ctx.presence_slot->clear();
  };
  endings_[index_of(AccountPart::standing_notices)] = [](const HandlerContext& ctx) {
    if (ctx.notices) ctx.notices->end_standings();
  };
}

void AccountScope::set_ending(AccountPart part, Ending ending) {
  std::lock_guard lock(mutex_);
  endings_[index_of(part)] = std::move(ending);
}

// Returns a copy, which the caller can test or run without the lock and which a later set_ending
// does not change.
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
  // An ending replaced while the loop runs takes effect at the next end(), as this copy is already
  // fixed.
  decltype(endings_) endings;
  {
    std::lock_guard lock(mutex_);
    endings = endings_;
  }
  kLogger.info("Account ended", {{"reason", name_of(why)}});
  for (const auto& line : kAccountEndings) {
    // Calling an empty std::function throws std::bad_function_call, which would leave the later
    // parts standing; testing first lets the loop log the gap and go on.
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
  // Holds references into config, so an applying that keeps something past its call must copy it.
  // With online true and offline_mode true, the view's online is false.
  const AccountView view{change, config, *config.auth_user, online && !config.offline_mode};
  kLogger.info(change == AccountChange::began ? "Account began" : "Account changed");
  // A part without an applying is passed over silently, since having none is allowed.
  for (const auto& line : kAccountEndings)
    if (const auto& applying = applyings[index_of(line.part)]) applying(ctx, view);
  // What the window shows of the account, signed in (the end writes the signed-out line).
  kLogger.debug("Account state applied", {{"signed_in", true}, {"online", view.online}});
}

void AccountScope::set_beginning(AccountPart part, Beginning beginning) {
  std::lock_guard lock(mutex_);
  beginnings_[index_of(part)] = std::move(beginning);
}

AccountScope::Beginning AccountScope::beginning(AccountPart part) const {
  std::lock_guard lock(mutex_);
  return beginnings_[index_of(part)];
}

std::vector<std::string_view> AccountScope::unbegun() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string_view> out;
  // `wallet` has no `loads` text and is not listed; `inventory` has one and is listed until
  // set_beginning gives it a callback.
  for (const auto& line : kAccountEndings)
    if (!line.loads.empty() && !beginnings_[index_of(line.part)]) out.push_back(line.name);
  return out;
}

void AccountScope::begin(const HandlerContext& ctx, AccountStart start,
                         const core::config::LauncherConfig& config) {
  if (!config.auth_token) return;
  decltype(beginnings_) beginnings;
  {
    std::lock_guard lock(mutex_);
    beginnings = beginnings_;
  }
  // AccountBeginning refers to this string, so it must outlive the loop; a beginning whose work
  // goes on after its call needs a copy of its own.
  const std::string token = *config.auth_token;
  const AccountBeginning beginning{start, config, token};
  for (const auto& line : kAccountEndings) {
    if (const auto& begins = beginnings[index_of(line.part)])
      begins(ctx, beginning);
    else if (!line.loads.empty())
      kLogger.error("Account part without a beginning", {{"part", line.name}});
  }
}

// The pointer reaches into the live Running and dangles once that ends, so a caller that needs the
// ticket later copies it, as carry() and bind() do.
const AccountTicket* AccountScope::running_ticket() {
  return t_running != nullptr ? &t_running->ticket_ : nullptr;
}

// Locking the weak reference gives null when no shared_ptr owns the scope, where
// shared_from_this() would throw. carry() then runs its function unmarked.
std::shared_ptr<const AccountScope> AccountScope::running_scope() {
  return t_running != nullptr ? t_running->scope_.weak_from_this().lock() : nullptr;
}

bool AccountScope::running_request_current() {
  return t_running == nullptr || t_running->scope_.current(t_running->ticket_);
}

// outer_ takes the old mark before the body overwrites it. With B made inside A, the thread's mark
// is B, then A again when B ends, then null. Marks must therefore end on their own thread, in
// reverse order.
AccountScope::Running::Running(const AccountScope& scope, AccountTicket ticket)
    : scope_(scope), ticket_(ticket), outer_(t_running) {
  t_running = this;
}

AccountScope::Running::~Running() { t_running = outer_; }

}  // namespace halvolauncher
