// The friend list sync and the friend actions against the local backend: the rows and counts of
// both windows, requests from both windows, answers, removal, blocks, the friend code, opening
// the friends window signed out, the search filter, the title-bar and profile buttons,
// invitations and joins.
#include <QClipboard>
#include <QGuiApplication>

#include "handlers/friends/actions.h"
#include "handlers/friends/state.h"
#include "handlers/friends/sync.h"
#include "lifecycle/lifecycle.h"
#include "self_update/self_update.h"
#include "social_fixture.h"
#include "ui/windows/side_panel_area.h"

namespace friends = halvolauncher::handlers::friends;
using namespace socialtest;

int main(int argc, char** argv) { return halvotest::ui::run_ui_tests(argc, argv); }

namespace {

// The cases share one pattern: sign in against the local backend, call a friends handler, then
// poll with settle_until until rows, counts or status texts show the outcome, since replies land
// after the call has returned. The window, the row models and the snapshot all live in
// ctx.areas->social->friends, so a case sees what its earlier calls left there.
class Friends : public Social {
 protected:
  // The FriendsWindow as the launcher keeps it (state only), shown as open.
  ui::FriendsWindow window() {
    // The window is built when the state holds none, so repeated calls give handles to the same
    // window and keep its rows and texts. Registering comes before the window is stored, so
    // whoever finds it in the state finds its callbacks connected.
    if (!ctx.areas->social->friends->friends_window) {
      auto w = ui::FriendsWindow::create_without_ui();
      friends::register_friends_window(ctx, w);
      friends::remember_created_window(*ctx.areas->social->friends.get(), w);
      ctx.areas->social->friends->friends_window = w;
    }
    // Runs on every call, so a window that was already in the state also has its models before a
    // case reads rows from it.
    friends::ensure_window_models(ctx, *ctx.areas->social->friends->friends_window);
    return *ctx.areas->social->friends->friends_window;
  }

  // Reads through the model the window state exposes rather than window_rows, so the result
  // reflects the search filter. The name is fetched by number, the fourth role counted from
  // Qt::UserRole + 1, and has to follow the model's role order: for a role the model does not
  // know, data() gives an invalid value that turns into an empty string.
  std::vector<std::string> window_names() {
    std::vector<std::string> out;
    auto* m = window().state().friends();
    for (int i = 0; i < m->rowCount(); ++i)
      out.push_back(m->index(i, 0).data(Qt::UserRole + 1 + 3).toString().toStdString());
    return out;
  }
};

// Alice has two friends, and neto's request makes a third row. The main window lists all three,
// while the friends window holds the two friends and the request shows up only in the pending
// count.
TEST_F(Friends, SyncFillsBothWindowsAndTheSnapshot) {
  sign_in("alice", "alice123");
  auto& bruno = other("bruno", "bruno123", "away");
  // Bruno's connection has to be up before the sync fetches the list, or he could still be listed
  // as offline and the online count below would be 0.
  ASSERT_TRUE(bruno.sink.wait_for<core::presence::incoming::PresenceUpdate>(5s));
  register_and_request("neto", "alice");
  auto w = window();
  // The wait below dereferences main_rows at once, so the main window's models have to exist
  // before the sync starts.
  friends::ensure_main_models(ctx, main->side_panel());
  EXPECT_FALSE(ctx.areas->social->friends->snapshot_loaded());
  friends::sync(ctx, token, w.as_weak());
  ASSERT_TRUE(settle_until([&] { return ctx.areas->social->friends->main_rows->size() == 3; }));
  // The friends window is waited for separately, so the case does not depend on both windows being
  // filled in the same step.
  EXPECT_TRUE(settle_until([&] { return w.state().friend_count() == 2; }));
  EXPECT_EQ(main->side_panel().state().friends_count(), 2);
  EXPECT_EQ(main->side_panel().state().pending_requests_count(), 1);
  EXPECT_FALSE(main->side_panel().state().friends_loading());
  EXPECT_EQ(ctx.areas->social->friends->window_rows->size(), 2u);
  // Away counts as online: one of the two friends is connected, which gives 1.
  EXPECT_EQ(w.state().online_friend_count(), 1);  // bruno away, carla offline
  EXPECT_FALSE(w.state().loading());
  EXPECT_TRUE(ctx.areas->social->friends->snapshot_loaded());
  EXPECT_TRUE(ctx.areas->social->friends->is_friend(kBruno));
  // The third row is neto's unanswered request: being listed in the main window does not make
  // somebody a friend.
  EXPECT_FALSE(
      ctx.areas->social->friends->is_friend(ctx.areas->social->friends->main_rows->at(2).user_id));
  // The search filter shows the rows whose names hold the text, ignoring case; the counts stay.
  const struct {
    const char* text;
    std::vector<std::string> shown;
  } searches[] = {{"", {"Bruno", ""}}, {"CARL", {""}}, {"bru", {"Bruno"}}, {"zzz", {}}};
  for (const auto& s : searches) {
    // The text is set on the window state, as typing would do. "CARL" leaves one row and "zzz"
    // none, while friend_count stays 2 because it counts friends and not visible rows.
    w.state().set_search_text(s.text);
    EXPECT_EQ(window_names().size(), s.shown.size()) << s.text;
    EXPECT_EQ(w.state().friend_count(), 2) << s.text;
  }
}

TEST_F(Friends, FailedListKeepsRowsAndClearsLoading) {
  sign_in("alice", "alice123");
  auto w = window();
  friends::sync(ctx, token, w.as_weak());
  // This case does not create the main models itself, so the pointer is tested before its size is
  // read.
  ASSERT_TRUE(settle_until([&] {
    return ctx.areas->social->friends->main_rows &&
           ctx.areas->social->friends->main_rows->size() == 2;
  }));
  // The fault is added after a first sync has succeeded, so there are two rows that the failing
  // one could lose.
  server.add_fault({{"path", "/api/friends"}, {"method", "GET"}, {"status", 500}});
  // Both flags are raised by hand; if they were already down, the wait below could pass before the
  // failed sync had done anything.
  main->side_panel().set_friends_loading(true);
  w.set_loading(true);
  halvotest::LogCapture log;
  friends::sync(ctx, token, w.as_weak());
  ASSERT_TRUE(settle_until(
      [&] { return !main->side_panel().state().friends_loading() && !w.state().loading(); }));
  EXPECT_EQ(ctx.areas->social->friends->main_rows->size(), 2u);
  // The log is read without a further wait, so the failure has to be logged by the time both
  // loading flags are down.
  EXPECT_NE(log.text().find("Falha ao sincronizar lista de amigos: "), std::string::npos);
}

// A sync started with the token of an account that has signed out since (still valid at the
// backend) lands nothing: no snapshot, no rows, no counts, signed out or signed in as another.
TEST_F(Friends, ASyncWithTheTokenOfASignedOutAccountLandsNothing) {
  sign_in("alice", "alice123");
  // A copy, so the syncs below keep using alice's token whatever signing out and signing in do to
  // the fixture's own.
  const std::string alice_token = token;
  auto w = window();
  friends::ensure_main_models(ctx, main->side_panel());
  // The order matters: the first pass signs alice out, and the second signs bruno in from that
  // state.
  for (const bool another : {false, true}) {
    SCOPED_TRACE(another ? "bruno signed in" : "signed out");
    if (another)
      sign_in("bruno", "bruno123");
    else
      sign_out();
    // Drops the requests made by signing in or out, so the empty list expected below speaks for
    // the sync alone.
    server.clear_requests();
    friends::sync(ctx, alice_token, w.as_weak());
    // No result is expected that could be waited for, so the posted UI work is run before checking
    // that nothing changed.
    EXPECT_TRUE(halvotest::ui::flush_posts());
    EXPECT_FALSE(ctx.areas->social->friends->snapshot_loaded());
    EXPECT_EQ(ctx.areas->social->friends->main_rows->size(), 0u);
    EXPECT_EQ(main->side_panel().state().friends_count(), 0);
    EXPECT_TRUE(server.requests().empty()) << server.requests().dump();
  }
}

TEST_F(Friends, RequestsFromBothWindowsAreTrimmedWithTheirStatusTexts) {
  sign_in("alice", "alice123");
  auto w = window();
  // From the main window: blanks around the code are dropped; a text of blanks sends nothing.
  friends::send_friend_request(ctx, friends::RequestOrigin::main_window, "   ");
  EXPECT_EQ(requests_to("POST", "/api/friends/request"), 0);
  friends::send_friend_request(ctx, friends::RequestOrigin::main_window, "  #1004 \t");
  // The progress text is there as soon as the call returns. The wait that follows takes any other
  // text as the sign that the answer has arrived, after which the request can be read from the
  // server's list.
  EXPECT_EQ(main->side_panel().state().friend_request_status().toStdString(),
            "Enviando pedido de amizade...");
  ASSERT_TRUE(settle_until([&] {
    return main->side_panel().state().friend_request_status().toStdString() !=
           "Enviando pedido de amizade...";
  }));
  auto sent = server.requests();
  std::string body;
  for (const auto& r : sent)
    if (r["path"] == "/api/friends/request") body = r["body"];
  // The recorded body is itself JSON text. Had no request matched, body would still be empty and
  // the parse would throw instead of comparing.
  EXPECT_EQ(json::parse(body)["target"], "#1004");
  // From the friends window: its own texts, and the backend's refusal as the status line.
  friends::send_friend_request(ctx, friends::RequestOrigin::friends_window, " @ninguem ");
  EXPECT_EQ(w.get_status_message(), "Enviando solicitação...");
  ASSERT_TRUE(settle_until([&] { return w.get_status_message() != "Enviando solicitação..."; }));
  EXPECT_FALSE(w.get_status_message().empty());
  // Signed out: nothing is sent and nothing shown.
  sign_out();
  // Requests were already sent from both windows, so the signed-out call is checked against this
  // count and not against zero.
  const int before = requests_to("POST", "/api/friends/request");
  // Removes the text left by the earlier request, so any text found afterwards would come from the
  // signed-out call.
  main->side_panel().set_friend_request_status("");
  friends::send_friend_request(ctx, friends::RequestOrigin::main_window, "bruno");
  EXPECT_EQ(requests_to("POST", "/api/friends/request"), before);
  EXPECT_EQ(main->side_panel().state().friend_request_status().toStdString(), "");
}

// The steps build on each other and cannot be reordered: two friends and one request become three
// friends on accept and two again on remove, then blocking carla takes the blocked list from 0 to
// 1 and unblocking brings it back to 0.
TEST_F(Friends, AnswerRemoveBlockAndUnblock) {
  sign_in("alice", "alice123");
  const auto neto = register_and_request("neto", "alice");
  friends::ensure_main_models(ctx, main->side_panel());
  friends::sync(ctx, token, std::nullopt);
  ASSERT_TRUE(settle_until([&] { return ctx.areas->social->friends->main_rows->size() == 3; }));
  // Held by value, because the syncs after each step change the rows while the accept and remove
  // steps still need this row's ids.
  const auto request = ctx.areas->social->friends->main_rows->at(2);
  ASSERT_EQ(request.friendship_status, "pending_incoming");
  const struct {
    const char* name;
    std::function<void()> act;
    std::function<bool()> synced;
  } steps[] = {
      {"accept", [&] { friends::respond_request(ctx, request.friendship_id, "accept"); },
       [&] { return main->side_panel().state().friends_count() == 3; }},
      {"remove", [&] { friends::remove_friend(ctx, request.user_id); },
       [&] { return main->side_panel().state().friends_count() == 2; }},
      {"block", [&] { friends::set_blocked(ctx, kCarla, false); },
       [&] { return ctx.areas->social->friends->blocked_rows->size() == 1; }},
      {"unblock", [&] { friends::set_blocked(ctx, kCarla, true); },
       [&] { return ctx.areas->social->friends->blocked_rows->size() == 0; }},
  };
  const char* texts[] = {"Pedido aceito", "Amizade removida", "carla foi bloqueado",
                         "Usuário desbloqueado."};
  int i = 0;
  for (const auto& s : steps) {
    // Without clearing, the previous step's text would satisfy the wait for a non-empty status and
    // be compared with this step's sentence.
    main->side_panel().set_friend_request_status("");
    s.act();
    EXPECT_TRUE(settle_until(s.synced)) << s.name;
    // The synced rows and the status text are awaited one after the other, so either may land
    // first.
    EXPECT_TRUE(settle_until([&] {
      return main->side_panel().state().friend_request_status().toStdString() != "";
    })) << s.name;
    // texts runs parallel to steps, with i advancing once per step; a step added to one needs its
    // sentence at the same position in the other.
    EXPECT_EQ(main->side_panel().state().friend_request_status().toStdString(), texts[i++])
        << s.name;
  }
  EXPECT_EQ(ctx.areas->social->friends->blocked_rows->size(), 0u);
  // An unblock that does not reach the backend shows its sentence and still syncs.
  server.add_fault({{"path", "/api/friends/block/*"}, {"drop", true}});
  // Taken before the failing unblock, so a higher count later proves that a new list request
  // followed it.
  const int syncs = requests_to("GET", "/api/friends");
  friends::set_blocked(ctx, kCarla, true);
  EXPECT_TRUE(settle_until([&] {
    return main->side_panel().state().friend_request_status().toStdString() ==
           "Não foi possível desbloquear o usuário";
  }));
  EXPECT_TRUE(settle_until([&] { return requests_to("GET", "/api/friends") > syncs; }));
  (void)neto;
}

TEST_F(Friends, FriendCodeOnTheClipboard) {
  const struct {
    const char* login;
    const char* password;
    bool drop_account_id;
    const char* code;
  } cases[] = {{"alice", "alice123", false, "#1001"}, {"bruno", "bruno123", true, "@bruno"}};
  for (const auto& c : cases) {
    sign_in(c.login, c.password);
    // Has to follow sign_in, which provides the auth_user edited here. Without an account id the
    // code falls back from the number form, as in "#1001", to the login form, "@bruno".
    if (c.drop_account_id)
      ctx.app_state->with([](hl::AppStateData& d) { d.config.auth_user->account_id.reset(); });
    friends::copy_friend_code(ctx);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), c.code);
    EXPECT_EQ(main->state().notice_title().toStdString(), "CÓDIGO COPIADO");
    EXPECT_EQ(
        main->state().notice_message().toStdString(),
        std::string("Seu Friend Code ") + c.code + " foi copiado para a área de transferência!");
    // Emptied so that the second check can only pass if the window's own button copies the code
    // again. That path reports in the window's status line, while the direct call shows the main
    // window's notice.
    QGuiApplication::clipboard()->clear();
    auto w = window();
    w.state().raise_copy_friend_code();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), c.code);
    EXPECT_EQ(w.get_status_message(), std::string("Código ") + c.code + " copiado!");
  }
}

TEST_F(Friends, OpeningSignedOutAndSignedIn) {
  // Signed out: the identity is cleared and no sync runs.
  friends::open_friends_window(ctx);
  ASSERT_TRUE(ctx.areas->social->friends->friends_window);
  auto w = *ctx.areas->social->friends->friends_window;
  EXPECT_EQ(w.get_status_message(), "Faça login para ver seus amigos.");
  EXPECT_FALSE(w.state().loading());
  EXPECT_FALSE(w.state().logged_in());
  EXPECT_EQ(w.state().user_initial(), "U");
  EXPECT_EQ(requests_to("GET", "/api/friends"), 0);
  EXPECT_TRUE(ctx.areas->social->friends->open_window().has_value());
  // Signed in: identity, presence copied from the main window, a sync; the same instance.
  sign_in("alice", "alice123");
  // Set before opening, because opening copies both values; the friends window must then show
  // "offline" for the chosen and the effective status.
  main->set_presence_status("offline");
  main->set_presence_choice("offline");
  friends::open_friends_window(ctx);
  // Window handles are copied around, so identity is checked on the object behind them: reopening
  // reuses the window instead of building a second one.
  EXPECT_EQ(ctx.areas->social->friends->friends_window->impl(), w.impl());
  EXPECT_TRUE(w.state().logged_in());
  EXPECT_EQ(w.state().display_name(), "Alice Ramos");
  EXPECT_EQ(w.state().user_initial(), "A");
  EXPECT_EQ(w.state().friend_code(), 1001);
  EXPECT_EQ(w.get_persona_status(), "offline");
  EXPECT_EQ(w.get_effective_status(), "offline");
  EXPECT_EQ(w.get_status_message(), "");
  EXPECT_TRUE(w.state().loading());
  EXPECT_TRUE(settle_until([&] { return !w.state().loading() && w.state().friend_count() == 2; }));
  // Closing hides it and forgets the open handle.
  w.state().raise_close();
  EXPECT_FALSE(ctx.areas->social->friends->open_window().has_value());
}

// The title bar's launcher button and a row's profile button bring the launcher back through
// the lifecycle's restore (the hidden main window shown again, the due update check run); the
// profile then opens on page 3 with that user's id as it came. Minimise minimises the window.
TEST_F(Friends, LauncherProfileAndMinimiseButtons) {
  // This case checks real visibility and window states, so the fixture's main window is replaced
  // by one created with its UI. ctx.main_window has to point to it before the updater and the
  // lifecycle below take their copies.
  auto shown_main = ui::MainWindow::create();
  ASSERT_TRUE(shown_main.has_value()) << shown_main.error().chain();
  main.emplace(std::move(*shown_main));
  ctx.main_window = main->as_weak();
  sign_in("alice", "alice123");
  // The update checks go to the devserver, which counts them.
  auto update_checks = [&] {
    int n = 0;
    for (const auto& request : server.requests())
      if (request["path"] == "/launcher/version.json") ++n;
    return n;
  };
  auto life = std::make_shared<hl::lifecycle::Lifecycle>();
  auto updates =
      hl::self_update::SelfUpdate::create({ctx.main_window, life, ctx.notices, &runtime});
  hl::core::self_update::UpdateSource source;
  source.base_url = server.base_url();
  source.loopback = true;
  // The source is set before the lifecycle starts and before any button is pressed, so the checks
  // reach the local server where update_checks counts them.
  updates->set_source(source);
  hl::lifecycle::LifecycleContext lc;
  lc.main_window = ctx.main_window;
  lc.app_state = ctx.app_state;
  lc.presence_slot = ctx.presence_slot;
  lc.self_update = updates;
  lc.services = services;
  life->init(lc);
  ctx.lifecycle = life;
  std::vector<std::string> profiles;
  // Page and visibility are recorded at the moment the profile is opened, not afterwards. The
  // entry "id/com?barra page 3 shown" therefore proves that the window was restored and the page
  // switched first.
  main->on_open_profile([&](const std::string& id) {
    profiles.push_back(id + " page " + std::to_string(main->get_current_page()) +
                       (main->window()->isVisible() ? " shown" : " hidden"));
  });

  auto created = ui::FriendsWindow::create();
  ASSERT_TRUE(created.has_value()) << created.error().chain();
  auto w = *created;
  friends::register_friends_window(ctx, w);
  w.show();
  ASSERT_TRUE(halvotest::ui::show_and_expose(w.window()));
  struct Case {
    const char* button;
    std::function<void()> press;
    std::vector<std::string> profiles;
  };
  const std::string odd_id = "id/com?barra";
  const Case cases[] = {
      {"launcher", [&] { w.state().raise_open_launcher(); }, {}},
      {"profile",
       [&] { w.state().raise_view_profile(QString::fromStdString(odd_id)); },
       {odd_id + " page 3 shown"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    // Each button starts from a hidden window on page 1, so the visible window and page 3 can only
    // come from the press.
    main->window()->hide();
    main->set_current_page(1);
    profiles.clear();
    const int checks_before = update_checks();
    // Makes the update check due again; otherwise the check run for the first button could keep
    // the second from running one.
    life->set_last_update_check_age_for_testing(std::nullopt);
    c.press();
    EXPECT_TRUE(main->window()->isVisible());
    // Visibility is expected as soon as the press returns, but the check travels over HTTP and is
    // waited for. Exactly one more than before is expected.
    EXPECT_TRUE(halvotest::ui::wait_until([&] { return update_checks() == checks_before + 1; }));
    EXPECT_EQ(profiles, c.profiles);
  }
  // Checked before the button is raised, so the minimised state below is known to come from it.
  EXPECT_FALSE(w.window()->windowStates() & Qt::WindowMinimized);
  w.state().raise_minimize();
  EXPECT_TRUE(w.window()->windowStates() & Qt::WindowMinimized);
  w.hide();
}

// The three stages add one condition at a time: nothing hosted, then hosting without a connection,
// then both. The bridge set in the second stage still serves the third.
TEST_F(Friends, InvitationsNeedAGameAndAConnection) {
  sign_in("alice", "alice123");
  halvotest::LogCapture log;
  // Neither a running game nor a hosted one: a warning only.
  friends::invite_friend(ctx, "bruno");
  EXPECT_NE(log.text().find("Cannot invite: not hosting any game"), std::string::npos);
  EXPECT_FALSE(main->get_notice_visible());
  // Hosting "stonewake" without a presence connection: nothing sent, no notice.
  auto bridge = std::make_shared<TestBridge>();
  bridge->hosting = "stonewake";
  services->bridge = bridge;
  friends::invite_friend(ctx, "bruno");
  EXPECT_FALSE(main->get_notice_visible());
  // With the connection: bruno receives the invitation, the notice confirms it.
  auto& bruno = other("bruno", "bruno123");
  // Bruno must be connected before the invitation goes out, since his sink is where it is expected
  // to arrive.
  ASSERT_TRUE(bruno.sink.wait_for<core::presence::incoming::PresenceUpdate>(5s));
  start_presence();
  // Starting presence does not mean being connected yet. The slot may still be empty, so both
  // levels are tested before the unchecked cast to CorePresence.
  ASSERT_TRUE(settle_until([&] {
    auto h = ctx.presence_slot->get();
    return h && *h && static_cast<hl::main::CorePresence&>(**h).handle().connected();
  }));
  friends::invite_friend(ctx, "bruno");
  auto invite = bruno.sink.wait_for<core::presence::incoming::GameInvite>(5s);
  ASSERT_TRUE(invite);
  EXPECT_EQ(invite->game_id, "stonewake");
  EXPECT_EQ(invite->game_name, "Stonewake");
  // The connect string carries the inviting player's id, not the receiver's.
  EXPECT_EQ(invite->connect_string, "p2p:" + kAlice);
  EXPECT_EQ(main->state().notice_title().toStdString(), "CONVITE ENVIADO");
  EXPECT_EQ(main->state().notice_message().toStdString(), "Convite enviado para bruno!");
  EXPECT_EQ(main->state().notice_detail().toStdString(), "Partida de Stonewake");
}

TEST_F(Friends, JoinsNeedAnInstalledCatalogGameAndTheBridge) {
  sign_in("alice", "alice123");
  friends::ensure_main_models(ctx, main->side_panel());
  friends::sync(ctx, token, std::nullopt);
  // The snapshot has to be loaded first, because the failure notice names the friend: Bruno is
  // found in it, while "stranger" is not and appears as "Amigo".
  ASSERT_TRUE(settle_until([&] { return ctx.areas->social->friends->snapshot_loaded(); }));
  // Joins title and message into one string, so each wait needs both to match. The names differ
  // between the two joins, so the first notice cannot satisfy the second wait.
  const auto notice = [&] {
    return main->state().notice_title().toStdString() + "|" +
           main->state().notice_message().toStdString();
  };
  // Not installed (also the default game of an empty id): the failure notice at once.
  friends::join_hosted_game(ctx, kBruno, halvolauncher::core::GameId(""));
  EXPECT_TRUE(settle_until([&] {
    return notice() ==
           "ERRO AO CONECTAR|Não foi possível conectar ao mundo de Bruno: Jogo não instalado";
  })) << notice();
  friends::join_hosted_game(ctx, "stranger", halvolauncher::core::GameId("../x"));
  EXPECT_TRUE(settle_until([&] {
    return notice() ==
           "ERRO AO CONECTAR|Não foi possível conectar ao mundo de Amigo: Jogo não instalado";
  })) << notice();
  // A refused join leaves the launcher on the page it was on.
  EXPECT_EQ(main->state().current_page(), 1);
}

}  // namespace
