// The friends snapshot, the presence filter and the social toasts, with their rule tables.
#include "handlers/friends/rows.h"

#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

#include "context/app_state.h"
#include "context/handler_context.h"
#include "context/notices.h"
#include "core/config/file.h"
#include "core/social/friends.h"
#include "handlers/friends/presence_routing.h"
#include "handlers/friends/state.h"
#include "handlers/friends/toasts.h"
#include "support/ui/harness.h"
#include "ui/friend_rows.h"
#include "ui/windows/friends_window.h"
#include "ui/windows/main_window.h"
#include "ui/windows/side_panel_area.h"
#include "ui/windows/store_area.h"

namespace hl = halvolauncher;
namespace ui = halvolauncher::ui;
namespace friends = halvolauncher::handlers::friends;
namespace incoming = halvolauncher::core::presence::incoming;
using halvolauncher::core::social::friends::FriendEntry;

// The tests create windows, so the program starts through the UI harness instead of gtest's stock
// main.
int main(int argc, char** argv) { return halvotest::ui::run_ui_tests(argc, argv); }

namespace {

// Builds an entry from the five fields the rules here look at; the rest of FriendEntry keeps its
// defaults. The friendship is "accepted" unless a test passes another, so a four-argument entry is
// a friend.
FriendEntry entry(std::string id, std::string display, std::string user, std::string status,
                  std::string friendship = "accepted") {
  FriendEntry e;
  e.user_id = std::move(id);
  e.display_name = std::move(display);
  e.username = std::move(user);
  e.status = std::move(status);
  e.friendship_status = std::move(friendship);
  return e;
}

// The snapshot answers by user id alone, taken as a plain string: "id/1?" is found as written,
// while a username, a display name or an empty id matches nobody.
TEST(FriendsSnapshot, PresenceMatchesIdsOnly) {
  friends::FriendsState s;
  // A state that has had no sync is told apart from one with a list, a difference the presence
  // filter depends on.
  EXPECT_FALSE(s.snapshot_loaded());
  // Two friends with the same display name: only the id decides.
  s.replace_snapshot({entry("id/1?", "Twin", "twin1", "online"),
                      entry("id2", "Twin", "twin2", "online"),
                      entry("p", "Pat", "pat", "online", "pending_outgoing")});
  EXPECT_TRUE(s.snapshot_loaded());
  EXPECT_TRUE(s.is_friend("id/1?"));
  // "p" is in the list, but a request still waiting for its answer does not make a friend.
  EXPECT_FALSE(s.is_friend("p"));
  EXPECT_FALSE(s.is_friend(""));
  EXPECT_FALSE(s.is_friend("twin1"));
  // The call returns the entry as it was before the change, so a caller can still compare the old
  // status with the new one: "online" comes back while the list already says "in_game".
  auto prev = s.apply_presence("id2", "in_game", "stonewake", "Hospedando");
  ASSERT_TRUE(prev);
  EXPECT_EQ(prev->status, "online");
  EXPECT_EQ(s.find("id2")->status, "in_game");
  EXPECT_EQ(s.find("id/1?")->status, "online");
  // With no entry to change, the call returns nothing. The second call passes the display name
  // both friends share, which must not select either of them.
  EXPECT_FALSE(s.apply_presence("", "away", std::nullopt, std::nullopt));
  EXPECT_FALSE(s.apply_presence("Twin", "away", std::nullopt, std::nullopt));
}

// The snapshot's lookups go through its index by user id: after every change (a sync's list with
// a user twice, a pushed relation that adds a user or turns a request into a friend, a later
// sync, the sign-out) each user is found as the list now stands, and only an accepted entry is a
// friend.
TEST(FriendsSnapshot, EveryChangeKeepsTheLookupsByIdTrue) {
  friends::FriendsState s;
  // An id whose entries are ["pending", "accepted"]: the second one makes him a friend, and a
  // presence reaches both.
  s.replace_snapshot({entry("twice", "Twin", "twin", "offline", "pending_incoming"),
                      entry("a", "Ana", "ana", "online"), entry("twice", "Twin", "twin", "away")});
  // What one user must look like after a step: whether he counts as a friend, and the status of
  // the entry that find returns for him.
  struct Case {
    const char* id;
    bool is_friend;
    const char* status;  // "" when not found
  };
  // Runs both lookups for each user, so that an index updated for one and not for the other shows
  // up. The trace names the step, as the same ids return in several of them.
  const auto check = [&](const char* step, const std::vector<Case>& cases) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(step) + ": " + c.id);
      EXPECT_EQ(s.is_friend(c.id), c.is_friend);
      const auto found = s.find(c.id);
      EXPECT_EQ(found ? found->status : "", c.status);
    }
  };
  // The two lookups differ for "twice": is_friend is true through his second, accepted entry,
  // while find returns his first one, which is pending and "offline".
  check("sync", {{"twice", true, "offline"}, {"a", true, "online"}, {"new", false, ""}});
  ASSERT_TRUE(s.apply_presence("twice", "in_game", "stonewake", std::nullopt));
  // Reads the list itself, because find returns one entry per id and would not show whether the
  // second "twice" was changed too.
  const auto statuses = [&](const std::string& id) {
    std::vector<std::string> out;
    for (const auto& e : s.snapshot())
      if (e.user_id == id) out.push_back(e.status);
    return out;
  };
  EXPECT_EQ(statuses("twice"), (std::vector<std::string>{"in_game", "in_game"}));
  // A request from a new user is added: found, not a friend, until his acceptance comes.
  ASSERT_TRUE(s.apply_relation(entry("new", "Novo", "novo", "offline", "pending_incoming")));
  check("request", {{"new", false, "offline"}, {"twice", true, "in_game"}});
  // He is put online before his acceptance arrives. The acceptance below carries "offline", yet he
  // must stay "online": a relation for a listed user changes the friendship and leaves the
  // presence already known.
  ASSERT_TRUE(s.apply_presence("new", "online", std::nullopt, std::nullopt));
  ASSERT_TRUE(s.apply_relation(entry("new", "Novo", "novo", "offline", "accepted")));
  check("accepted", {{"new", true, "online"}});
  // A pushed relation of a user the list holds twice changes his first entry.
  ASSERT_TRUE(s.apply_relation(entry("twice", "Twin", "twin", "offline", "accepted")));
  // The same rule on a repeated user: the relation said "offline", and the "in_game" set by the
  // earlier presence stays.
  check("twice accepted", {{"twice", true, "in_game"}});
  // The next sync's list no longer holds "a" nor "new": neither is found, nor a friend.
  s.replace_snapshot({entry("b", "Bia", "bia", "online", "pending_outgoing"),
                      entry("twice", "Twin", "twin", "offline", "pending_incoming")});
  // "twice" had an accepted entry in the old list and has only a pending one now, so is_friend
  // must turn false; an index that kept anything from the list before would still call him a
  // friend. "b" is found without being a friend.
  check(
      "next sync",
      {{"a", false, ""}, {"new", false, ""}, {"b", false, "online"}, {"twice", false, "offline"}});
  EXPECT_FALSE(s.apply_presence("a", "online", std::nullopt, std::nullopt));
  s.clear_snapshot();
  check("sign-out", {{"b", false, ""}, {"twice", false, ""}});
  // Once the snapshot is cleared a pushed relation is refused, though the same kind of push added
  // "new" while a list was loaded. A late push therefore cannot start a list for an account that
  // has signed out.
  EXPECT_FALSE(s.apply_relation(entry("c", "Caio", "caio", "offline")));
  EXPECT_FALSE(s.apply_presence("b", "online", std::nullopt, std::nullopt));
}

// The rows of the side panel and of the friends window, found by user id whatever changed them
// last: a sync's snapshot, pushed relations (a row replaced, rows added), presence and unread
// counts on rows added by a push, and the account's end; the counters follow each change.
TEST(FriendRows, EveryChangeFindsItsRowsAndTheCountersFollow) {
  auto main = ui::MainWindow::create_without_ui();
  auto created = ui::FriendsWindow::create();
  ASSERT_TRUE(created.has_value()) << created.error().chain();
  hl::HandlerContext ctx;
  // The context holds the main window by a weak handle, so the local `main` has to live as long as
  // the calls that use the context.
  ctx.main_window = main.as_weak();
  ctx.app_state = hl::make_app_state(hl::core::config::default_config(), {}, hl::core::GameId());
  auto& s = *ctx.areas->social->friends;
  // The window moves into the friends state, which owns it from here on. The reference below is
  // taken after the move, from its final place.
  s.friends_window.emplace(std::move(*created));
  const ui::FriendsWindow& window = *s.friends_window;
  friends::remember_created_window(s, window);
  s.set_open_window(window.as_weak());
  const auto panel = ui::SidePanelArea::of(ctx.main_window);
  ASSERT_TRUE(panel);
  // Returns a copy of the first row with that id, so the result does not change with later
  // updates; ask again after each step. It is empty when there is no such row, so the checks use
  // -> only for ids that must be there.
  const auto row = [](const ui::RowModel<ui::FriendItem>& model, const std::string& id) {
    for (const auto& r : model.rows())
      if (r.user_id == id) return std::optional<ui::FriendItem>(r);
    return std::optional<ui::FriendItem>();
  };
  // In order: the panel's friends, the panel's pending requests, the window's friends, the
  // window's friends online. The expected lists below follow this order.
  const auto counts = [&] {
    return std::vector<int>{panel->state().friends_count(), panel->state().pending_requests_count(),
                            window.state().friend_count(), window.state().online_friend_count()};
  };
  // Two friends, one of them online, and one incoming request, which belongs to the panel's rows
  // and not to the window's accepted ones.
  const std::vector<FriendEntry> list = {entry("a", "Ana", "ana", "online"),
                                         entry("b", "Bia", "bia", "offline"),
                                         entry("c", "Caio", "caio", "offline", "pending_incoming")};
  auto rows = ui::collect_friend_items(list, {});
  // The friend and pending counts are passed in (2 and 1); the online count is not, and has to
  // come from the rows: Ana alone, so 1.
  friends::apply_snapshot(ctx, window.as_weak(), rows, ui::collect_accepted_items(rows), 2, 1);
  EXPECT_EQ(counts(), (std::vector<int>{2, 1, 2, 1}));

  // Caio's request accepted (his row replaced) and Davi's acceptance (a row added to both).
  friends::apply_relations(ctx, {{"c", entry("c", "Caio", "caio", "offline")},
                                 {"d", entry("d", "Davi", "davi", "online")}});
  // Friends go from 2 to 4 with Caio and Davi, the pending request is used up (1 to 0), and Ana
  // and Davi make 2 online.
  EXPECT_EQ(counts(), (std::vector<int>{4, 0, 4, 2}));
  // The two models reach 4 by different ways: the panel had three rows and gains Davi, while the
  // window had only Ana and Bia and gains both Caio and Davi.
  ASSERT_EQ(s.main_rows->size(), 4u);
  ASSERT_EQ(s.window_rows->size(), 4u);

  // Presence and unread counts on the rows a push added, and on the replaced one.
  friends::apply_presence_rows(ctx, {{"d", {"offline", std::nullopt, std::nullopt}},
                                     {"c", {"in_game", "stonewake", "Explorando"}},
                                     {"zz", {"online", std::nullopt, std::nullopt}}});
  // Both models must show each change, and Ana, who is not in the batch, keeps her status. The
  // unknown "zz" is in the batch to show that a presence adds no row.
  for (const auto* model : {s.main_rows.get(), s.window_rows.get()}) {
    EXPECT_EQ(row(*model, "d")->status, "offline");
    EXPECT_EQ(row(*model, "c")->status, "in_game");
    EXPECT_EQ(row(*model, "c")->rich_presence, "Explorando");
    EXPECT_EQ(row(*model, "a")->status, "online");
  }
  // The online count is still 2, by one step down and one up: Davi went offline and Caio entered a
  // game, and "in_game" counts as online.
  EXPECT_EQ(counts(), (std::vector<int>{4, 0, 4, 2}));
  friends::add_unread_rows(ctx, "d", 2);
  EXPECT_EQ(row(*s.main_rows, "d")->unread_count, 2);
  EXPECT_EQ(row(*s.window_rows, "d")->unread_count, 2);
  // A relation that comes again keeps the row's unread count.
  friends::apply_relations(ctx, {{"d", entry("d", "Davi Souza", "davi", "offline")}});
  EXPECT_EQ(row(*s.window_rows, "d")->unread_count, 2);
  // The name is taken from the pushed entry even though the unread count is kept from the row, so
  // replacing a row has to merge the two.
  EXPECT_EQ(row(*s.window_rows, "d")->display_name, "Davi Souza");
  friends::clear_unread_rows(ctx, "d");
  EXPECT_EQ(row(*s.main_rows, "d")->unread_count, 0);
  EXPECT_EQ(row(*s.window_rows, "d")->unread_count, 0);

  // A new snapshot with fewer rows: the index follows it.
  rows = ui::collect_friend_items({entry("b", "Bia", "bia", "online")}, {});
  friends::apply_snapshot(ctx, window.as_weak(), rows, ui::collect_accepted_items(rows), 1, 0);
  // Bia is the only one left and now online, which gives 1 friend, 0 pending and 1 online.
  EXPECT_EQ(counts(), (std::vector<int>{1, 0, 1, 1}));
  // "a" had a row before this snapshot and has none now. A position remembered from the old rows
  // would put her "away" on another user's row or bring her back.
  friends::apply_presence_rows(ctx, {{"a", {"away", std::nullopt, std::nullopt}},
                                     {"b", {"offline", std::nullopt, std::nullopt}}});
  EXPECT_EQ(s.main_rows->size(), 1u);
  EXPECT_EQ(row(*s.main_rows, "b")->status, "offline");
  EXPECT_EQ(counts(), (std::vector<int>{1, 0, 1, 0}));

  // The account's end: no row, every counter zero; a late presence finds nothing.
  friends::end_account_rows(ctx);
  EXPECT_EQ(counts(), (std::vector<int>{0, 0, 0, 0}));
  friends::apply_presence_rows(ctx, {{"b", {"online", std::nullopt, std::nullopt}}});
  EXPECT_EQ(s.main_rows->size(), 0u);
  EXPECT_EQ(counts(), (std::vector<int>{0, 0, 0, 0}));
}

// A sync's rows diffed against the rows the sync before posted land as the same rows, index and
// counters as the whole rows would, whatever pushes changed between the two syncs: rows added,
// removed, moved, renamed, with presence, relations and unread counts pushed meanwhile.
TEST(FriendRows, DiffedSyncLandsAsTheWholeRows) {
  using List = std::vector<FriendEntry>;
  // One pair of syncs: the list the first one posts, the list the second one posts, and how the
  // second is expected to land.
  struct Case {
    const char* name;
    List before;
    List after;
    bool diffed;  // whether the second sync lands as changes
  };
  const auto a = entry("a", "Ana", "ana", "online");
  const auto b = entry("b", "Bia", "bia", "offline");
  const auto c = entry("c", "Caio", "caio", "offline", "pending_incoming");
  const auto d = entry("d", "Davi", "davi", "in_game");
  const auto e = entry("e", "Edu", "edu", "online", "pending_outgoing");
  // The same user under another display name, so one row changes in place in both models.
  auto b2 = b;
  b2.display_name = "Bia Lima";
  // Accepting the request changes a row in the panel's list but adds one to the window's, which
  // holds accepted friends only.
  auto c2 = c;
  c2.friendship_status = "accepted";
  // The last two cases cannot land as changes: "moved" keeps the four users in another order, and
  // {a, b, a} repeats an id, so rows cannot be paired by user. "from none" is still diffed,
  // because the first sync posted an empty list, which is a base, unlike having none.
  const std::vector<Case> cases = {
      {"same rows", {a, b, c, d}, {a, b, c, d}, true},
      {"one changed", {a, b, c, d}, {a, b2, c, d}, true},
      {"request accepted", {a, b, c, d}, {a, b, c2, d}, true},
      {"added at the front, middle and end", {b, d}, {a, b, c, d, e}, true},
      {"removed at the front, middle and end", {a, b, c, d, e}, {b, d}, true},
      {"added and removed", {a, b, c}, {b, d, c, e}, true},
      {"emptied", {a, b, c}, {}, true},
      {"from none", {}, {a, c}, true},
      {"moved", {a, b, c, d}, {d, a, b, c}, false},
      {"a user twice", {a, b}, {a, b, a}, false},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    // One complete set of window, context and friends state. Each case builds two, so that the
    // same steps can run with and without diffing and share nothing.
    struct Side {
      ui::MainWindow main = ui::MainWindow::create_without_ui();
      hl::HandlerContext ctx;
      std::optional<ui::Weak<ui::FriendsWindow>> window;
    };
    // Fills a Side in place, since its context points weakly at its own main window. It reports
    // failure as a bool because gtest's ASSERT macros return void and cannot be used in a lambda
    // that returns a value; the caller asserts the result.
    const auto make = [](Side& side) {
      auto created = ui::FriendsWindow::create();
      if (!created) return false;
      side.ctx.main_window = side.main.as_weak();
      side.ctx.app_state =
          hl::make_app_state(hl::core::config::default_config(), {}, hl::core::GameId());
      auto& s = *side.ctx.areas->social->friends;
      s.friends_window.emplace(std::move(*created));
      friends::remember_created_window(s, *s.friends_window);
      s.set_open_window(s.friends_window->as_weak());
      side.window = s.friends_window->as_weak();
      return true;
    };
    Side whole, diffed;
    ASSERT_TRUE(make(whole));
    ASSERT_TRUE(make(diffed));
    // The rows are shared and const, the form in which the state keeps them as the base of the
    // next diff: what was posted must stay as it was while the visible rows go on changing.
    const auto shared = [](const List& list) {
      return std::make_shared<const std::vector<ui::FriendItem>>(
          ui::collect_friend_items(list, {}));
    };
    // Counts entries, not distinct users: {a, b, a} gives 3 accepted. Both sides are passed the
    // same numbers, so the comparison still holds.
    const auto counts = [](const List& list, const char* status) {
      return static_cast<int>(std::count_if(list.begin(), list.end(), [&](const FriendEntry& x) {
        return x.friendship_status == status;
      }));
    };
    // A sync of `list`, diffed against the rows the sync before posted when `diff`.
    const auto sync = [&](Side& side, const List& list, bool diff) {
      const auto& s = *side.ctx.areas->social->friends;
      const auto rows = shared(list);
      // A null base makes the result carry the whole rows. Otherwise the new rows are compared
      // with main_base, which the sync before left in the state.
      auto main = friends::diff_rows(diff ? s.main_base : nullptr, rows);
      // The window's accepted rows have a base of their own, as one list can change where the
      // other does not: a new pending request touches the panel's rows only.
      auto listed = friends::diff_rows(
          diff ? s.window_base : nullptr,
          std::make_shared<const std::vector<ui::FriendItem>>(ui::collect_accepted_items(*rows)));
      // Makes sure the case takes the path it is meant for. Without this a diff that fell back to
      // whole rows each time would pass the comparison below and test nothing.
      if (diff) {
        EXPECT_EQ(main.base != nullptr, tc.diffed);
      }
      friends::apply_synced_rows(side.ctx, side.window, std::move(main), std::move(listed),
                                 counts(list, "accepted"), counts(list, "pending_incoming"));
    };
    // Makes the visible rows differ from the base. In "same rows" the lists are equal and the diff
    // finds no change, yet "a" is now away and "f" has been added, and the second sync must still
    // end where the whole rows do.
    const auto push = [](Side& side) {
      friends::apply_presence_rows(side.ctx, {{"a", {"away", std::nullopt, std::nullopt}},
                                              {"d", {"online", std::nullopt, std::nullopt}}});
      // "f" is in none of the lists, so a sync has to deal with a row it never posted. "b" is
      // added here when the list lacks her, as in "from none", which is why her unread count comes
      // after this call.
      friends::apply_relations(side.ctx, {{"f", entry("f", "Fabi", "fabi", "online")},
                                          {"b", entry("b", "Bia", "bia", "online")}});
      friends::add_unread_rows(side.ctx, "b", 3);
      friends::add_unread_rows(side.ctx, "c", 1);
    };
    // Flattens what a side shows into strings: the panel's rows, the window's rows, each after a
    // "|" mark, then the four counters. One comparison then covers order, contents and counts, and
    // a failure prints both sides in full.
    const auto shown = [](const Side& side) {
      const auto& s = *side.ctx.areas->social->friends;
      const auto panel = ui::SidePanelArea::of(side.ctx.main_window);
      std::vector<std::string> out;
      for (const auto* model : {s.main_rows.get(), s.window_rows.get()}) {
        out.push_back("|");
        for (const auto& r : model->rows())
          out.push_back(r.user_id + ":" + r.display_name + ":" + r.status + ":" +
                        r.friendship_status + ":" + std::to_string(r.unread_count));
      }
      out.push_back(std::to_string(panel->state().friends_count()) + "/" +
                    std::to_string(panel->state().pending_requests_count()) + "/" +
                    std::to_string(side.window->upgrade()->state().friend_count()) + "/" +
                    std::to_string(side.window->upgrade()->state().online_friend_count()));
      return out;
    };
    // Both sides start without a base, so they are equal until the second sync and any difference
    // comes from the diff alone.
    sync(whole, tc.before, false);
    sync(diffed, tc.before, false);
    push(whole);
    push(diffed);
    // The whole rows land without a base; the diffed ones against the rows posted before.
    sync(whole, tc.after, false);
    sync(diffed, tc.after, true);
    EXPECT_EQ(shown(diffed), shown(whole));
    // The index follows: a push after the sync finds every row of its user.
    push(whole);
    // If the diffed side's index pointed at old positions, this push would change or add other
    // rows than on the whole side, even though the rows themselves matched a moment ago.
    push(diffed);
    EXPECT_EQ(shown(diffed), shown(whole));
  }
}

TEST(PresenceFilter, KindsAndSenders) {
  // This state stays without a snapshot, so nobody counts as a friend in it.
  friends::FriendsState before;  // no sync yet
  friends::FriendsState s;
  // "f" is the one friend. "r" is in the list with an open request, which must not be enough for
  // his invitations to pass.
  s.replace_snapshot({entry("f", "Fran", "fran", "online"),
                      entry("r", "Rui", "rui", "online", "pending_incoming")});
  const std::string own = "me";
  incoming::GameInvite invite{"f", "fran", "g", "Jogo", "p2p:f", ""};
  // Copies the template invitation and replaces its sender and address, the two values the invite
  // rules look at.
  auto invite_from = [&](std::string from, std::string connect) {
    auto i = invite;
    i.from_user_id = std::move(from);
    i.connect_string = std::move(connect);
    return hl::core::presence::WsServerNotification(i);
  };
  // The sender is checked before the address: a stranger with an empty address gives "game
  // invite", not the invalid address text. For a friend, an address that is empty, starts with a
  // dash, holds a space or a slash, or has 256 bytes is refused; 255 bytes and a bracketed IPv6
  // address with a port pass.
  const struct {
    const char* name;
    hl::core::presence::WsServerNotification n;
    // Nothing when the notification passes, otherwise the label of what was held back. The user's
    // own presence and direct messages pass although "me" is not in the list, while the user's own
    // typing does not.
    std::optional<std::string> with_friends;
    // The same without a sync: what needs a friend as its sender is held back, and the user's own
    // presence and messages, friend requests, acceptances, errors and pongs still pass, as they do
    // not depend on the list.
    std::optional<std::string> before_sync;
  } cases[] = {
      {"invite friend", invite_from("f", "p2p:f"), std::nullopt, "game invite"},
      {"invite stranger", invite_from("x", "p2p:x"), "game invite", "game invite"},
      {"invite request only", invite_from("r", "p2p:r"), "game invite", "game invite"},
      {"invite stranger bad address", invite_from("x", ""), "game invite", "game invite"},
      {"invite empty address", invite_from("f", ""), "game invite with invalid address",
       "game invite"},
      {"invite leading dash", invite_from("f", "-x"), "game invite with invalid address",
       "game invite"},
      {"invite space", invite_from("f", "a b"), "game invite with invalid address", "game invite"},
      {"invite slash", invite_from("f", "a/b"), "game invite with invalid address", "game invite"},
      {"invite 256 bytes", invite_from("f", std::string(256, 'a')),
       "game invite with invalid address", "game invite"},
      {"invite 255 bytes", invite_from("f", std::string(255, 'a')), std::nullopt, "game invite"},
      {"invite ipv6", invite_from("f", "[::1]:7777"), std::nullopt, "game invite"},
      {"presence friend", incoming::PresenceUpdate{"f", "fran", "away", {}, {}}, std::nullopt,
       "presence"},
      {"presence own", incoming::PresenceUpdate{"me", "eu", "away", {}, {}}, std::nullopt,
       std::nullopt},
      {"presence stranger", incoming::PresenceUpdate{"x", "fran", "away", {}, {}}, "presence",
       "presence"},
      {"dm friend", incoming::DirectMessage{"m", "f", "fran", "Fran", "F", "me", "oi", ""},
       std::nullopt, "direct message"},
      {"dm own", incoming::DirectMessage{"m", "me", "eu", "Eu", "E", "f", "oi", ""}, std::nullopt,
       std::nullopt},
      {"dm stranger", incoming::DirectMessage{"m", "x", "x", "X", "X", "me", "oi", ""},
       "direct message", "direct message"},
      {"typing friend", incoming::UserTyping{"f", true}, std::nullopt, "typing"},
      {"typing own", incoming::UserTyping{"me", true}, "typing", "typing"},
      {"p2p friend", incoming::P2pSignal{"f", "", "s", nullptr}, std::nullopt, "p2p signal"},
      {"p2p stranger", incoming::P2pSignal{"x", "", "s", nullptr}, "p2p signal", "p2p signal"},
      {"request", incoming::FriendRequestReceived{"1", "x", "x", "X", {}, "", ""}, std::nullopt,
       std::nullopt},
      {"accepted", incoming::FriendRequestAccepted{"1", "x", "x", "X", {}, "", ""}, std::nullopt,
       std::nullopt},
      {"error", incoming::Error{"boom"}, std::nullopt, std::nullopt},
      {"pong", incoming::Pong{}, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(friends::filter_notification(c.n, own, s), c.with_friends) << c.name;
    EXPECT_EQ(friends::filter_notification(c.n, own, before), c.before_sync) << c.name;
  }
  // Signed out: nothing counts as the user's own.
  EXPECT_EQ(friends::filter_notification(incoming::PresenceUpdate{"", "", "away", {}, {}}, "", s),
            "presence");
}

// A toast is due when the new status is "in_game" and either the old status was another one or the
// game changed. Going from "g" to no game counts as a change; the same game again does not.
// Without an old status there is nothing to compare, so no toast.
TEST(SocialToasts, StartedPlaying) {
  const std::optional<std::string> none;
  const struct {
    // The status and game before the push; an empty status stands for a user the snapshot does not
    // hold.
    std::optional<std::string> prev_status, prev_game;
    const char* status;
    std::optional<std::string> game;
    bool toast;
  } cases[] = {
      {"online", none, "in_game", none, true},   {"online", none, "in_game", "g", true},
      {"in_game", none, "in_game", none, false}, {"in_game", none, "in_game", "g", true},
      {"in_game", "g", "in_game", "g", false},   {"in_game", "g", "in_game", "h", true},
      {"in_game", "g", "in_game", none, true},   {"online", none, "away", none, false},
      {none, none, "in_game", "g", false},  // not in the snapshot
  };
  for (const auto& c : cases)
    EXPECT_EQ(friends::started_playing(c.prev_status, c.prev_game, c.status, c.game), c.toast)
        << c.prev_status.value_or("-") << " " << c.prev_game.value_or("-") << " -> " << c.status
        << " " << c.game.value_or("-");
}

// Puts the visible notice on one line: kind tag, title, message, detail, icon, then the two button
// labels or "-" without buttons. A hidden notice gives "none", whatever texts it still holds.
std::string notice(const ui::MainWindow& m) {
  if (!m.get_notice_visible()) return "none";
  const auto& s = m.state();
  return (QString::fromStdString(std::string(halvolauncher::notices::tag_of(
              static_cast<halvolauncher::notices::NoticeKind>(s.notice_kind())))) +
          "|" + s.notice_title() + "|" + s.notice_message() + "|" + s.notice_detail() + "|" +
          s.notice_icon() + "|" +
          (s.notice_has_actions() ? s.notice_accept_label() + "/" + s.notice_decline_label()
                                  : QString("-")))
      .toStdString();
}

// The cases run in table order on one window, one board and one invitation slot, so a case that
// changes any of them has to put it back for the next.
TEST(SocialToasts, EveryEventWithItsTexts) {
  auto main = ui::MainWindow::create_without_ui();
  const auto handle = main.as_weak();
  hl::notices::NoticeBoard board;
  const auto invite_slot = std::make_shared<hl::Slot<hl::PendingInvite>>();
  // For a profile comment the item's title becomes the toast's message, its body the detail, and
  // the icon is the actor's initial, "B".
  hl::core::inbox::NotificationItem comment{
      "n1", "profile_comment", "Novo comentário", "Legal!", "bruno", {}, false};
  // A purchase has a fixed heading and shows the item's body as its message; the item's own title
  // is not used. The icon is "$".
  hl::core::inbox::NotificationItem purchase{
      "n2", "purchase", "Compra concluída", "Stonewake", std::nullopt, {}, false};
  // The kind is "comment", not "profile_comment", and gets no toast: a kind the toasts do not know
  // is passed over in silence.
  hl::core::inbox::NotificationItem other{"n3", "comment", "x", "y", std::nullopt, {}, false};
  hl::core::inbox::AnnouncementItem announcement{"a1",      "Manutenção", "Hoje às 22h",
                                                 "warning", std::nullopt, {}};
  const struct {
    const char* name;
    std::function<void()> show;
    // The whole line that `notice` must give after `show`, or "none" when the call must show
    // nothing.
    const char* expected;
  } cases[] = {
      {"invite",
       [&] {
         // The icon is the sender's initial in upper case: "alice" gives "A".
         friends::show_game_invite_toast(
             board, handle, {"f", "alice", "g", "Stonewake", "p2p:f", ""}, invite_slot);
       },
       "invite|CONVITE DE JOGO|alice convidou você para jogar Stonewake!|Clique em Aceitar para "
       "entrar na partida.|A|ACEITAR/RECUSAR"},
      {"invite no name",
       [&] {
         // With no name to take an initial from, the icon falls back to "H".
         friends::show_game_invite_toast(board, handle, {"f", "", "g", "Stonewake", "p2p:f", ""},
                                         invite_slot);
       },
       "invite|CONVITE DE JOGO| convidou você para jogar Stonewake!|Clique em Aceitar para entrar "
       "na partida.|H|ACEITAR/RECUSAR"},
      {"playing",
       [&] {
         // With no known title the text says "um jogo", and with no rich presence the detail stays
         // empty.
         friends::show_friend_playing_toast(board, handle, "bruno", std::nullopt, std::nullopt);
       },
       "friend|AMIGO JOGANDO|bruno começou a jogar um jogo!||B|-"},
      {"playing title",
       [&] {
         friends::show_friend_playing_toast(board, handle, "bruno", "Stonewake Saga", "Fase 2");
       },
       "friend|AMIGO JOGANDO|bruno começou a jogar Stonewake Saga!|Fase 2|B|-"},
      {"request",
       [&] {
         friends::show_friend_request_toast(board, handle,
                                            {"1", "u", "carla", "Carla", std::nullopt, "", ""});
       },
       "friend|PEDIDO DE AMIZADE|Carla (@carla)|Abra a Lista de Amigos no topo para aceitar ou "
       "recusar.|C|-"},
      {"request code",
       [&] {
         // The code is added to the message only when the request has one, and the username is
         // shown even when it equals the display name.
         friends::show_friend_request_toast(board, handle,
                                            {"1", "u", "carla", "carla", 10002, "", ""});
       },
       "friend|PEDIDO DE AMIZADE|carla (@carla) (#10002)|Abra a Lista de Amigos no topo para "
       "aceitar ou recusar.|C|-"},
      {"accepted",
       [&] {
         friends::show_friend_accepted_toast(board, handle, {"1", "u", "davi", "Davi", 7, "", ""});
       },
       "friend|AMIZADE ACEITA!|Davi agora é seu amigo! (#7)|Conecte-se com @davi para jogar "
       "cooperativo.|D|-"},
      {"dm",
       [&] {
         // The sender's name takes the place of a fixed heading. The icon "a" stays in lower case,
         // unlike the initials of the toasts above.
         friends::show_direct_message_toast(board, handle,
                                            {"m", "f", "ana", "Ana", "a", "me", "oi!", ""});
       },
       "chat|Ana|oi!|Nova mensagem direta recebida|a|RESPONDER/FECHAR"},
      {"error", [&] { friends::show_platform_error_toast(board, handle, "Sessão encerrada"); },
       "system|AVISO DA PLATAFORMA|Sessão encerrada||!|-"},
      {"comment", [&] { friends::show_notification_toast(board, handle, comment); },
       "friend|NOVO COMENTÁRIO|Novo comentário|Legal!|B|-"},
      {"purchase", [&] { friends::show_notification_toast(board, handle, purchase); },
       "system|COMPRA CONCLUÍDA|Stonewake||$|-"},
      {"other kind", [&] { friends::show_notification_toast(board, handle, other); }, "none"},
      {"purchase during checkout",
       [&] {
         // While the checkout is open a purchase must show no toast. The flag is lowered again
         // before the notice is read, so "none" also means that closing the checkout brings no
         // held toast, and the cases after this one find the store as before.
         main.store().set_checkout_visible(true);
         friends::show_notification_toast(board, handle, purchase);
         main.store().set_checkout_visible(false);
       },
       "none"},
      {"announcement", [&] { friends::show_announcement_toast(board, handle, announcement); },
       "system|AVISO DA HALVO|Manutenção|Hoje às 22h|!|-"},
      {"send failed",
       [&] { friends::show_send_failed_toast(board, handle, "Falha ao enviar mensagem"); },
       "error|ERRO NO ENVIO|Não foi possível entregar a mensagem.|Falha ao enviar mensagem|!|-"},
  };
  for (const auto& c : cases) {
    // Hides the notice of the case before; otherwise a case that expects "none" would read the
    // earlier toast.
    main.set_notice_visible(false);
    c.show();
    EXPECT_EQ(notice(main), c.expected) << c.name;
  }
}

}  // namespace
