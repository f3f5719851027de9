#pragma once

// The signed-in account as the owner of everything opened or started under it. The account
// begins at a sign-in and ends at a sign-out, a sign-out everywhere, a switch of account, the
// removal of its saved account or a session the backend refuses. Ending it ends each part of
// kAccountEndings in the table's order, in the way the table says: what is open closes, what is
// shown of the account empties, and every request started under it lands nothing.
//
// The scope owns the account's beginning as it owns its end. A part that loads something of the
// account starts it in the beginning it sets beside its ending (set_beginning): the entries of an
// account (a sign-in, the stored session at start-up and its check) store the account, then
// begin() runs every part's beginning in the table's order and the entry announces it. A sign-in
// announces "account began"
// (began) and every re-read of the account (the start's check, a profile, purchase or redeem
// refresh) announces "account changed" (changed), each with the configuration read once; every
// part that shows something of the account applies its own view of it in the callback it sets
// beside its ending (set_applying), in the table's order. Signed out there is nothing to apply:
// the endings have emptied every part.
//
// A request of the account is started with HandlerContext::start: it holds the
// account's ticket, does not start once the account has ended, and each post it makes reaches
// the UI thread only while its account still is the current one (ui::PostGuard). Each handler
// area sets the ending of its own parts (set_ending) when start-up registers its callbacks; a
// part without one is reported by unended() and logged when an account ends.
//
// Work that a request hands to another thread (a task it spawns, a continuation) stays the
// request's when it goes through carry(): there too its posts land only while the account lasts.
// A handler of what the account's connection pushes (the presence link's events) is bound to the
// account (bind()): it handles each event as a request of that account.
//
// Threads: tickets are taken and checked on any thread; set_ending and end on the UI thread.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/config/file.h"
#include "ui/post.h"

namespace halvolauncher {

struct HandlerContext;

// The parts of the account, one line of kAccountEndings each.
enum class AccountPart : std::size_t {
  requests,
  presence_link,
  top_bar,
  side_panel_chat,
  chat_window,
  friends_window,
  friends_rows,
  checkout_dialog,
  product_key_dialog,
  account_dialog,
  profile_page,
  inventory,
  inbox,
  wishlist,
  wallet,
  queued_toasts,
  standing_notices,
  achievements,
};

// How an account ended; each ends every part alike, the reason is logged.
enum class AccountEnd { sign_out, sign_out_everywhere, switch_account, removed, refused };
std::string_view name_of(AccountEnd why);

struct AccountEnding {
  AccountPart part;
  std::string_view name;
  std::string_view how;
  // What the part's beginning loads; empty for a part that loads nothing of its own.
  std::string_view loads = {};
};

// The table: every part of the account and how its end ends it, in the order of ending.
inline constexpr std::array kAccountEndings{
    AccountEnding{AccountPart::requests, "requests",
                  "the account's ticket moves on: a request in flight lands nothing, a queued "
                  "one does not start",
                  "the work the account still owes (its saves' uploads, its revokes) resumes"},
    AccountEnding{AccountPart::presence_link, "presence_link",
                  "the presence connection dropped (its channel closes)",
                  "the presence connection of the session started (told offline in offline mode)"},
    AccountEnding{AccountPart::top_bar, "top_bar",
                  "the top bar signed out: no names, e-mail or account id, the initial \"H\", no "
                  "avatar, the presence offline"},
    AccountEnding{AccountPart::side_panel_chat, "side_panel_chat",
                  "the side panel's conversation closed: its view back to the friends list, the "
                  "panel hidden, history and held sends dropped, the composer gone with the view"},
    AccountEnding{AccountPart::chat_window, "chat_window",
                  "the chat window destroyed with its conversation and composer"},
    AccountEnding{AccountPart::friends_window, "friends_window",
                  "the friends window hidden and emptied"},
    AccountEnding{AccountPart::friends_rows, "friends_rows",
                  "the friends snapshot, rows, blocked rows and counters emptied, the "
                  "conversations' read marks forgotten",
                  "the friends list synced"},
    AccountEnding{AccountPart::checkout_dialog, "checkout_dialog",
                  "the checkout dialog closed and its game forgotten"},
    AccountEnding{AccountPart::product_key_dialog, "product_key_dialog",
                  "the product-key dialog closed, its code, error and success text emptied"},
    AccountEnding{AccountPart::account_dialog, "account_dialog",
                  "the account dialog closed, idle, without a message"},
    AccountEnding{AccountPart::profile_page, "profile_page",
                  "the profile page emptied and made again, its comment and edit forms gone"},
    AccountEnding{AccountPart::inventory, "inventory",
                  "the inventory list and grid emptied, nothing selected", "the inventory loaded"},
    AccountEnding{AccountPart::inbox, "inbox",
                  "the notifications and notices panels closed and emptied, their counts 0",
                  "the inbox emptied and loaded again (online only)"},
    AccountEnding{AccountPart::wishlist, "wishlist",
                  "the wishlist decorations, rows and count of the account dropped",
                  "the store catalog loaded with the games the account owns"},
    AccountEnding{AccountPart::wallet, "wallet", "the wallet chip back to R$ 0,00"},
    AccountEnding{AccountPart::queued_toasts, "queued_toasts",
                  "the notice card and popup hidden, the kept and gated notices dropped"},
    AccountEnding{AccountPart::standing_notices, "standing_notices",
                  "the notices of work under way (a join's) stand no more, so that the next "
                  "account's notices show at once"},
    AccountEnding{AccountPart::achievements, "achievements",
                  "the library's achievements panel emptied, its counts 0"},
};
static_assert([] {
  for (std::size_t i = 0; i < kAccountEndings.size(); ++i)
    if (static_cast<std::size_t>(kAccountEndings[i].part) != i) return false;
  return true;
}());

// Which beginning of the account an entry runs: a sign-in (everything begins), the stored session
// at start-up before its check (what its token alone opens), that session once the check
// confirmed its user (what the confirmed user owns and lists), or kept through a check without a
// verdict (its lists).
enum class AccountStart { signed_in, stored, confirmed, kept };

// The account as a part's beginning starts it: the configuration stored (its `auth_token` set).
struct AccountBeginning {
  AccountStart start;
  const core::config::LauncherConfig& config;
  const std::string& token;

  // What the session opens with its token alone: the presence connection, the inventory.
  bool opens() const { return start == AccountStart::signed_in || start == AccountStart::stored; }
  // What needs the user confirmed: the owed work, the owned games in the store.
  bool confirms() const {
    return start == AccountStart::signed_in || start == AccountStart::confirmed;
  }
  // The lists the account reads once its session stands: the friends, the inbox.
  bool lists() const { return start != AccountStart::stored; }
  // The confirmed user (signed in or confirmed), null before the check.
  const core::auth::AuthUserInfo* user() const {
    return config.auth_user ? &*config.auth_user : nullptr;
  }
};

// How the account came to be announced: a sign-in, or a re-read of the signed-in account.
enum class AccountChange { began, changed };

// The account as a part applies it: the configuration read once (its `auth_user` is set) and
// whether it shows online (online and not in offline mode).
struct AccountView {
  AccountChange change;
  const core::config::LauncherConfig& config;
  const core::auth::AuthUserInfo& user;
  bool online;
};

// The account a request was started under.
struct AccountTicket {
  std::uint64_t generation = 0;
  bool operator==(const AccountTicket&) const = default;
};

class AccountScope : public std::enable_shared_from_this<AccountScope> {
 public:
  using Ending = std::function<void(const HandlerContext& ctx)>;
  using Applying = std::function<void(const HandlerContext& ctx, const AccountView& view)>;
  using Beginning = std::function<void(const HandlerContext& ctx, const AccountBeginning& start)>;

  // With the endings of the context's own parts set: the presence link (the context's slot), the
  // queued and the standing notices (the context's board); and the beginnings of its own: the
  // owed work (the games' service) and the presence link.
  AccountScope();

  // The current account's ticket. Any thread.
  AccountTicket ticket() const { return {generation_.load()}; }
  // Whether the ticket's account is still the current one. Any thread.
  bool current(AccountTicket ticket) const { return ticket.generation == generation_.load(); }

  // Sets how the part ends (replacing an earlier ending). The ending of `requests`, the
  // ticket's move, is the scope's own from its construction. UI thread.
  void set_ending(AccountPart part, Ending ending);
  // The part's ending; empty when none is set.
  Ending ending(AccountPart part) const;
  // The parts that no ending is set for, by their names.
  std::vector<std::string_view> unended() const;

  // Ends the current account: every part ends in the table's order, `requests` (the ticket
  // moving on) first. A part without an ending is logged. UI thread.
  void end(const HandlerContext& ctx, AccountEnd why);

  // Sets how the part shows the signed-in account (replacing an earlier one); parts that show
  // nothing of it before their own loads need none. UI thread.
  void set_applying(AccountPart part, Applying applying);
  Applying applying(AccountPart part) const;
  // Announces the account of `config` ("account began" or "account changed"): each part's
  // applying runs in the table's order with the one view. `online` as the caller knows it (the
  // view is offline in offline mode). A configuration without a signed-in user announces
  // nothing: what its account showed has ended with it. UI thread.
  void announce(const HandlerContext& ctx, AccountChange change,
                const core::config::LauncherConfig& config, bool online);

  // Sets how the part starts its loads when an account begins (replacing an earlier one). Any
  // thread before the first begin().
  void set_beginning(AccountPart part, Beginning beginning);
  Beginning beginning(AccountPart part) const;
  // The parts whose line loads (its `loads`) but that no beginning is set for, by their names.
  std::vector<std::string_view> unbegun() const;
  // Begins the account of `config` (stored in the state before: a part's load reads it there):
  // each part's beginning runs in the table's order on the calling thread (a sign-in's request,
  // the start-up's UI thread or its check's request); each starts its loads as requests of the
  // account. A configuration without a session begins nothing.
  void begin(const HandlerContext& ctx, AccountStart start,
             const core::config::LauncherConfig& config);

  // The ticket of the account request running on this thread (start); none outside
  // of one.
  static const AccountTicket* running_ticket();
  // On an account request: whether its account is still the current one; true on any other
  // thread. A request checks it (under the lock of the state it writes) before it writes its
  // answer into state the next account would see.
  static bool running_request_current();
  // The scope of the account request running on this thread; null outside of one (or when the
  // scope is not held by a std::shared_ptr).
  static std::shared_ptr<const AccountScope> running_scope();

  // fn bound to the account request running on the calling thread, if any: wherever it runs, it
  // runs as that request (running_ticket and running_request_current as there, its posts landing
  // only while the account is current), also once the account has ended, so that what it owes
  // (ending a flight, a standing notice) still happens while what it shows lands nothing.
  // Outside of a request, fn as it is.
  template <class F>
  static auto carry(F fn);
  // handler bound to the account of now (the one of the account request running on this thread,
  // if any): each call runs as a request of that account, nothing once it has ended. For the
  // handler of what an account's connection pushes (the presence link's events), whose thread
  // is no request's.
  template <class H>
  auto bind(H handler);

  // Marks the calling thread as running a request of `ticket` of this scope while it lives.
  class Running {
   public:
    Running(const AccountScope& scope, AccountTicket ticket);
    ~Running();
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

   private:
    const AccountScope& scope_;
    AccountTicket ticket_;
    const Running* outer_;
    friend class AccountScope;
  };

 private:
  std::atomic<std::uint64_t> generation_{1};
  mutable std::mutex mutex_;
  std::array<Ending, kAccountEndings.size()> endings_;
  std::array<Applying, kAccountEndings.size()> applyings_;
  std::array<Beginning, kAccountEndings.size()> beginnings_;
};

template <class F>
auto AccountScope::carry(F fn) {
  auto scope = running_scope();
  const AccountTicket ticket = scope ? *running_ticket() : AccountTicket{};
  return [scope = std::move(scope), ticket, fn = std::move(fn)]() mutable {
    if (!scope) return (void)fn();
    const Running running(*scope, ticket);
    const ui::PostGuard guard([scope, ticket] { return scope->current(ticket); });
    (void)fn();
  };
}

template <class H>
auto AccountScope::bind(H handler) {
  const auto* running = running_ticket();
  const AccountTicket at = running != nullptr ? *running : ticket();
  return [scope = shared_from_this(), at, handler = std::move(handler)](auto&&... args) mutable {
    if (!scope->current(at)) return;
    const Running running(*scope, at);
    const ui::PostGuard guard([scope, at] { return scope->current(at); });
    handler(std::forward<decltype(args)>(args)...);
  };
}

}  // namespace halvolauncher
