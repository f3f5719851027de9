// The signed-in account as the owner of what is opened and started under it, with the launcher's
// services and windows wired as start-up wires them, shown offscreen against the devserver: alice
// opens or starts every part of the account, her account ends in each of the five ways ("Trocar
// Conta", "Encerrar sessão", "Sair de todos os dispositivos", her saved account removed, a session
// the backend refuses), and nothing of hers stays shown, is sent or is charged once bruno signs
// in; each part without its ending shows its fault under each of the five; a window kept for the
// process shows the account of now whichever way it is opened.
#include "context/account_scope.h"

#include <QDesktopServices>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <atomic>
#include <chrono>
#include <functional>
#include <latch>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/launcher_services.h"
#include "app/social_wiring.h"
#include "context/backend.h"
#include "context/notices.h"
#include "core/presence/connection.h"
#include "core/runtime.h"
#include "handlers/achievements/panel.h"
#include "handlers/auth/account_dialog.h"
#include "handlers/auth/login_window.h"
#include "handlers/avatar/avatar.h"
#include "handlers/frame/web_page.h"
#include "handlers/friends/actions.h"
#include "handlers/friends/chat.h"
#include "handlers/friends/invites.h"
#include "handlers/friends/state.h"
#include "handlers/inbox/cache.h"
#include "handlers/inbox/inbox.h"
#include "handlers/inventory/inventory.h"
#include "handlers/profile/profile.h"
#include "handlers/profile/profile_fill.h"
#include "handlers/store/decorations.h"
#include "handlers/store/openers.h"
#include "support/devserver.h"
#include "support/keyring.h"
#include "support/temp_home.h"
#include "support/ui/harness.h"
#include "support/ui/url_recorder.h"
#include "ui/navigation.h"
#include "ui/windows/account_area.h"
#include "ui/windows/inbox_area.h"
#include "ui/windows/library_area.h"
#include "ui/windows/main_window.h"
#include "ui/windows/profile_area.h"
#include "ui/windows/side_panel_area.h"
#include "ui/windows/store_area.h"
#include "ui/windows/toast_window.h"

namespace hl = halvolauncher;
namespace auth = halvolauncher::handlers::auth;
namespace friends = halvolauncher::handlers::friends;
namespace h = halvotest::ui;
using nlohmann::json;

int main(int argc, char** argv) { return h::run_ui_tests(argc, argv); }

namespace {

constexpr const char* kAlice = "3f0c2a8e-1b7d-4c55-9e21-0a6b1d2c3e41";
constexpr const char* kBruno = "7a1d9b40-5e2f-4a8c-b3d6-1c2e3f4a5b62";
constexpr const char* kCarla = "c2e4f6a8-0b1d-4e3f-8a5c-7d9e1f2a3b83";
constexpr const char* kGame = "turbo-kart-zero";
// A game alice owns and bruno does not.
constexpr const char* kAlicesGame = "pixel-harvest";
constexpr const char* kDraft = "rascunho de alice";

// The launcher as start-up builds it: the services, the main window and the popup with their
// QML, every area's callbacks (and with them the endings of the account's parts), the login
// window, and the run's backend client reporting refused sessions.
class Launcher {
 public:
  Launcher() {
    hl::core::config::LauncherConfig cfg;
    cfg.api_url = server.base_url();
    cfg.own_save_path = home.root() / "config.json";
    ctx.app_state = hl::make_app_state(cfg, {}, hl::core::GameId(kGame));
    ctx.runtime = runtime.get();
    ctx.backend =
        hl::make_shared_backend(server.base_url(), auth::refused_session_reporter(refused_login));
  }
  ~Launcher() {
    if (built.login) built.login->window->clear();
    server.clear_faults();
    runtime->shutdown(std::chrono::seconds(5));
  }

  void start() {
    auto window = hl::ui::MainWindow::create();
    ASSERT_TRUE(window.has_value()) << window.error().chain();
    main = *window;
    auto popup = hl::ui::ToastWindow::create();
    ASSERT_TRUE(popup.has_value()) << popup.error().chain();
    toast = *popup;
    ctx.main_window = main->as_weak();
    ctx.notices->set_toast_window(toast->as_weak());
    built = hl::main::make_launcher_services(ctx, *runtime);
    refused_login->set(built.login);
    hl::main::register_social_callbacks(*main, ctx);
    // The notice's accept button, as the main window's wiring sets it.
    main->on_accept_game_invite(
        [c = ctx, w = main->as_weak()] { friends::accept_game_invite(w, c); });
    auth::register_callbacks(main->account(), *built.login);
    const hl::handlers::profile::ProfileFill fill =
        [pictures = ctx.services->pictures, weak = main->as_weak()](
            const hl::ui::ProfileArea& page, const hl::core::community::FullProfileData& profile) {
          hl::handlers::profile::fill_profile_page(page, weak, profile, *pictures);
        };
    main->on_open_profile([c = ctx, fill](const std::string& id) {
      hl::handlers::profile::open_profile(c, fill, id);
    });
    hl::handlers::profile::register_callbacks(main->profile(), ctx, fill);
    hl::handlers::inventory::register_callbacks(main->profile(), ctx, built.inventory);
    hl::handlers::avatar::register_callbacks(main->profile(), ctx);
    hl::handlers::store::register_callbacks(main->store(), ctx);
    auth::show_login_window(*built.login);
    ASSERT_TRUE(h::show_and_expose(main->window()));
  }

  void sign_in(const std::string& user, const std::string& password) {
    auth::login(*built.login, user, password);
    ASSERT_TRUE(wait([&] { return main->state().logged_in() && !login().get_busy(); }));
    ASSERT_TRUE(h::show_and_expose(main->window()));
  }
  hl::ui::LoginWindow login() const { return *built.login->window->get(); }
  std::string user_id() const {
    return ctx.app_state->with([](hl::AppStateData& d) {
      return d.config.auth_user ? d.config.auth_user->id : std::string();
    });
  }
  std::string token() const {
    return ctx.app_state->with(
        [](hl::AppStateData& d) { return d.config.auth_token.value_or(""); });
  }
  friends::FriendsState& social() const { return *ctx.areas->social->friends.get(); }
  QQuickItem* item(const char* name) const {
    return h::find_item(main->window(), QString::fromUtf8(name));
  }
  static bool wait(const std::function<bool()>& done) { return h::wait_until(done, 15000); }
  std::vector<json> requests_to(const std::string& method, const std::string& prefix) const {
    std::vector<json> out;
    for (const auto& r : server.requests())
      if (r.value("method", "") == method && r.value("path", "").starts_with(prefix))
        out.push_back(r);
    return out;
  }
  bool presence_of(const std::string& id) const {
    return json::parse(server.call("GET", "/__devserver/presence").body).contains(id);
  }
  // Everything posted and spawned meanwhile has run.
  void settle_work() {
    ASSERT_TRUE(h::wait_for_work(*runtime));
    ASSERT_TRUE(h::flush_posts());
  }

  halvotest::TempHome home;
  halvotest::DevServer server;
  std::unique_ptr<hl::core::runtime::Runtime> runtime =
      std::make_unique<hl::core::runtime::Runtime>();
  std::shared_ptr<hl::Slot<std::weak_ptr<auth::LoginContext>>> refused_login =
      std::make_shared<hl::Slot<std::weak_ptr<auth::LoginContext>>>();
  hl::HandlerContext ctx;
  hl::main::LauncherServices built;
  std::optional<hl::ui::MainWindow> main;
  std::optional<hl::ui::ToastWindow> toast;
};

// One part of the account: how alice opens or starts it, what must hold once her account has
// ended, and what must hold once bruno is signed in (an empty text when it holds, else what is
// wrong).
struct Part {
  hl::AccountPart part;
  std::function<void(Launcher&)> open;
  std::function<std::string(Launcher&)> ended;
  std::function<std::string(Launcher&)> next = [](Launcher&) { return std::string(); };
};

std::string unless(bool holds, const std::string& what) { return holds ? std::string() : what; }

// The profile page item, and a profile request that alice starts and that the devserver holds.
QPointer<QQuickItem> g_profile_page;
// The standing of alice's join, still under way when her account ends.
std::optional<hl::notices::Standing> g_join;
constexpr const char* kHeldPath = "/api/users/me";
// The achievements of the game selected when alice loads them (she has unlocked some, bruno
// none), answered only after her account has ended.
std::string g_achievements_path;

std::vector<Part> parts() {
  using hl::AccountPart;
  return {
      {AccountPart::requests,
       [](Launcher& l) {
         // A re-read of the account that only answers after the account has ended.
         l.server.add_fault({{"path", kHeldPath}, {"method", "GET"}, {"times", 1}, {"hold", true}});
         l.ctx.services->store->spawn_account_refresh();
         ASSERT_TRUE(l.wait([&] { return !l.requests_to("GET", kHeldPath).empty(); }));
         // And a load of her own profile page.
         const std::string profile = std::string("/api/users/profile/") + kAlice;
         l.server.add_fault({{"path", profile}, {"method", "GET"}, {"times", 1}, {"hold", true}});
         l.main->profile().state().raise_reload_profile();
         ASSERT_TRUE(l.wait([&] { return !l.requests_to("GET", profile).empty(); }));
         // The store page of a game she owns, with her owned games.
         const std::string page = std::string("/api/store/game/") + kAlicesGame;
         l.server.add_fault({{"path", page}, {"method", "GET"}, {"times", 1}, {"hold", true}});
         l.main->store().state().raise_open_store_game(kAlicesGame);
         ASSERT_TRUE(l.wait([&] { return !l.requests_to("GET", page).empty(); }));
         // The achievements of her selected game.
         const auto game =
             l.ctx.app_state->with([](hl::AppStateData& d) { return d.selected_game_id.str(); });
         g_achievements_path = "/api/apps/" + game + "/achievements";
         l.server.add_fault(
             {{"path", g_achievements_path}, {"method", "GET"}, {"times", 1}, {"hold", true}});
         const std::size_t asked = l.requests_to("GET", g_achievements_path).size();
         hl::handlers::achievements::reload_for_selected_game(l.ctx);
         ASSERT_TRUE(
             l.wait([&] { return l.requests_to("GET", g_achievements_path).size() > asked; }));
       },
       [](Launcher&) { return std::string(); },
       [](Launcher& l) {
         // Bruno's view of the store page that alice left open (his catalog) lands before her
         // late answers are let go, so that a late answer that landed would be what it shows.
         const bool brunos_page = l.wait([&] {
           const auto page = l.main->store().get_store_game();
           return page.value("id").toString() == QString::fromUtf8(kAlicesGame) &&
                  !page.value("owned").toBool() && !l.main->store().state().store_game_owned();
         });
         l.server.clear_faults();
         l.settle_work();
         if (!brunos_page) return std::string("bruno is shown alice's store page as his");
         const auto user = l.ctx.app_state->with([](hl::AppStateData& d) {
           return d.config.auth_user ? d.config.auth_user->username : std::string();
         });
         if (user != "bruno" || l.main->state().user_name() != QStringLiteral("bruno"))
           return "alice's late answer became the signed-in user: " + user;
         if (l.main->profile().get_profile_user_id() != kBruno)
           return std::string("alice's late profile answer filled bruno's profile page");
         const auto page = l.main->store().get_store_game();
         if (page.value("id").toString() == QString::fromUtf8(kAlicesGame) &&
             page.value("owned").toBool())
           return std::string("alice's late store page shows her game as bruno's");
         return unless(l.main->library().state().achievements_unlocked() == 0,
                       "alice's late achievements are shown to bruno");
       }},
      {AccountPart::presence_link,
       [](Launcher& l) { ASSERT_TRUE(l.wait([&] { return l.presence_of(kAlice); })); },
       [](Launcher& l) {
         return unless(
             !l.ctx.presence_slot->has_value() && l.wait([&] { return !l.presence_of(kAlice); }),
             "alice's presence connection is still open");
       }},
      {AccountPart::top_bar,
       [](Launcher& l) {
         ASSERT_EQ(l.main->state().user_name(), QStringLiteral("alice"));
         ASSERT_NE(l.main->state().presence_choice(), QStringLiteral("offline"));
       },
       [](Launcher& l) {
         const auto& s = l.main->state();
         return unless(s.user_name().isEmpty() && s.user_display_name().isEmpty() &&
                           s.user_email().isEmpty() && s.user_account_id() == 0 &&
                           s.user_initial() == QStringLiteral("H") &&
                           s.presence_status() == QStringLiteral("offline") &&
                           s.presence_choice() == QStringLiteral("offline"),
                       "the top bar still shows alice");
       }},
      {AccountPart::side_panel_chat,
       [](Launcher& l) {
         l.main->side_panel().state().raise_open_chat(kBruno);
         ASSERT_TRUE(l.wait([&] {
           return l.main->side_panel().get_chat_friend_id() == kBruno &&
                  !l.main->side_panel().state().chat_loading() && l.item("chat_message_field");
         }));
         l.main->window()->requestActivate();
         ASSERT_TRUE(QTest::qWaitForWindowActive(l.main->window()));
         auto* field = l.item("chat_message_field");
         ASSERT_TRUE(l.wait([&] { return field->isVisible() && field->width() > 0; }));
         // A plain click: the conversation may still be laying out its rows.
         QTest::mouseClick(
             l.main->window(), Qt::LeftButton, Qt::NoModifier,
             field->mapToScene(QPointF(field->width() / 2, field->height() / 2)).toPoint());
         for (const char c : std::string(kDraft)) QTest::keyClick(l.main->window(), c);
         ASSERT_TRUE(l.wait(
             [&] { return field->property("text").toString() == QString::fromUtf8(kDraft); }));
       },
       [](Launcher& l) {
         const auto panel = l.main->side_panel();
         return unless(
             panel.side_panel_view_is(hl::ui::SidePanelView::Friends) &&
                 !panel.get_friends_panel_visible() && panel.get_chat_friend_id().empty() &&
                 l.social().panel_messages->rows().empty() && !l.item("chat_message_field"),
             "the side panel still holds alice's conversation");
       },
       [](Launcher& l) {
         // Whatever the panel shows bruno when he opens it, "Enviar" sends nothing of alice's.
         l.server.clear_requests();
         l.main->side_panel().set_friends_panel_visible(true);
         // The panel shows its view (friends or a conversation) once its loader has made it.
         (void)l.wait([&] { return l.item("friends_panel") || l.item("chat_send_button"); });
         // A plain click: a conversation left in place may keep laying itself out.
         if (auto* send = l.item("chat_send_button"))
           QTest::mouseClick(
               l.main->window(), Qt::LeftButton, Qt::NoModifier,
               send->mapToScene(QPointF(send->width() / 2, send->height() / 2)).toPoint());
         l.settle_work();
         for (const auto& r : l.requests_to("POST", "/api/chat/"))
           if (r.value("body", "").find(kDraft) != std::string::npos)
             return std::string("alice's draft was sent as bruno");
         const bool shown =
             l.item("chat_message_field") &&
             l.item("chat_message_field")->property("text").toString() == QString::fromUtf8(kDraft);
         l.main->side_panel().set_friends_panel_visible(false);
         return unless(!shown, "bruno is shown alice's draft");
       }},
      {AccountPart::chat_window,
       [](Launcher& l) {
         friends::open_chat_window(l.ctx, kBruno);
         ASSERT_TRUE(l.social().chat_window.has_value());
         ASSERT_TRUE(l.wait([&] { return !l.social().chat_window->get_loading_history(); }));
       },
       [](Launcher& l) {
         return unless(!l.social().chat_window && !l.social().active_chat(),
                       "alice's chat window is still there");
       }},
      {AccountPart::friends_window,
       [](Launcher& l) {
         friends::open_friends_window(l.ctx);
         ASSERT_TRUE(l.social().friends_window.has_value());
         ASSERT_TRUE(l.wait([&] { return l.social().friends_window->state().friend_count() > 0; }));
       },
       [](Launcher& l) {
         const auto& w = *l.social().friends_window;
         return unless(!w.window()->isVisible() && w.state().friend_count() == 0 &&
                           w.state().display_name().isEmpty(),
                       "alice's friends window is still shown or filled");
       }},
      {AccountPart::friends_rows,
       [](Launcher& l) {
         ASSERT_TRUE(l.wait([&] { return l.main->side_panel().state().friends_count() > 0; }));
       },
       [](Launcher& l) {
         return unless(l.main->side_panel().state().friends_count() == 0 &&
                           l.social().main_rows->rows().empty() && !l.social().snapshot_loaded(),
                       "alice's friends rows are still shown");
       }},
      {AccountPart::checkout_dialog,
       [](Launcher& l) {
         l.main->store().state().raise_open_checkout(kGame);
         ASSERT_TRUE(l.wait([&] {
           return l.main->store().state().checkout_title() == QStringLiteral("Turbo Kart Zero") &&
                  l.item("checkout_confirm");
         }));
       },
       [](Launcher& l) {
         return unless(!l.main->store().get_checkout_visible() && !l.item("checkout_confirm"),
                       "alice's checkout dialog is still open");
       },
       [](Launcher& l) {
         l.server.clear_requests();
         h::process_events();
         if (auto* confirm = l.item("checkout_confirm")) h::click(confirm);
         l.settle_work();
         return unless(l.requests_to("POST", "/api/users/me/games").empty(),
                       "alice's checkout bought as bruno");
       }},
      {AccountPart::product_key_dialog,
       [](Launcher& l) {
         l.main->store().state().raise_open_redeem_dialog();
         l.main->store().set_redeem_code_text("ALICE-CODE-0001");
         ASSERT_TRUE(l.main->store().get_redeem_dialog_visible());
       },
       [](Launcher& l) {
         return unless(!l.main->store().get_redeem_dialog_visible() &&
                           l.main->store().get_redeem_code_text().empty(),
                       "alice's product-key dialog is still open");
       }},
      {AccountPart::account_dialog,
       [](Launcher& l) { l.main->account().invoke_open_account_dialog(); },
       [](Launcher& l) {
         return unless(!l.main->account().state().account_dialog_visible(),
                       "alice's account dialog is still open");
       }},
      {AccountPart::profile_page,
       [](Launcher& l) {
         hl::ui::show_page(*l.main, hl::ui::Page::Profile);
         ASSERT_TRUE(l.wait([&] { return l.main->profile().get_profile_user_id() == kAlice; }));
         ASSERT_TRUE(l.wait([&] {
           auto* loader = l.item("profile_page");
           return loader && loader->property("item").value<QQuickItem*>();
         }));
         g_profile_page = l.item("profile_page")->property("item").value<QQuickItem*>();
       },
       [](Launcher& l) {
         auto* loader = l.item("profile_page");
         const bool made_again =
             loader && loader->property("item").value<QQuickItem*>() != g_profile_page.data();
         return unless(made_again && l.main->profile().get_profile_user_id().empty(),
                       "alice's profile page and its forms are still there");
       }},
      {AccountPart::inventory,
       [](Launcher& l) {
         ASSERT_TRUE(l.wait([&] { return l.main->profile().state().inventory_count() > 0; }));
         l.main->profile().state().raise_claim_starter_pack();
         ASSERT_TRUE(l.wait([&] {
           return !l.main->profile().state().starter_pack_message().isEmpty() &&
                  l.main->profile().state().starter_pack_message() !=
                      QString::fromUtf8(hl::handlers::inventory::kClaimRunning.data());
         }));
       },
       [](Launcher& l) {
         const auto& page = l.main->profile().state();
         return unless(page.inventory_count() == 0 && page.starter_pack_message().isEmpty() &&
                           !page.inventory_item_selected(),
                       "alice's inventory is still shown");
       }},
      {AccountPart::inbox,
       [](Launcher& l) {
         hl::core::inbox::NotificationItem note;
         note.id = "n-alice";
         note.kind = "purchase";
         note.title = "Compra de alice";
         hl::handlers::inbox::push_notification(l.ctx, note);
         l.main->window()->setProperty("open_menu", static_cast<int>(hl::ui::Menu::notifications));
         ASSERT_EQ(hl::ui::open_menu(*l.main), hl::ui::Menu::notifications);
       },
       [](Launcher& l) {
         return unless(hl::ui::open_menu(*l.main) == hl::ui::Menu::none &&
                           l.main->inbox().state().notifications_unread() == 0,
                       "alice's notifications panel is still open or counted");
       }},
      {AccountPart::wishlist,
       [](Launcher& l) {
         l.main->store().state().raise_toggle_wishlist(kGame);
         ASSERT_TRUE(l.wait([&] { return l.main->store().get_wishlist_count() == 1; }));
       },
       [](Launcher& l) {
         return unless(l.main->store().get_wishlist_count() == 0 &&
                           !hl::handlers::store::decorations(*l.ctx.areas->store->decorations.get())
                                .and_then([](const auto& kept) {
                                  return kept.wishlist.empty() && kept.user_id != kAlice
                                             ? std::nullopt
                                             : std::optional<bool>(true);
                                }),
                       "alice's wishlist is still shown");
       }},
      {AccountPart::wallet,
       [](Launcher& l) { ASSERT_NE(l.main->state().wallet_text(), QStringLiteral("R$ 0,00")); },
       [](Launcher& l) {
         return unless(l.main->state().wallet_text() == QStringLiteral("R$ 0,00") &&
                           l.main->state().wallet_balance_cents() == 0,
                       "alice's wallet is still shown");
       }},
      {AccountPart::queued_toasts,
       [](Launcher& l) {
         hl::notices::show_notification(*l.ctx.notices, *l.main, "AVISO DE ALICE", "só dela", "",
                                        hl::notices::NoticeKind::System, "!");
         ASSERT_TRUE(l.main->get_notice_visible());
       },
       [](Launcher& l) {
         return unless(!l.main->get_notice_visible() &&
                           (!l.toast || !l.toast->window() || !l.toast->window()->isVisible()),
                       "alice's notice is still shown");
       }},
      {AccountPart::standing_notices,
       [](Launcher& l) {
         // A join of alice's, its negotiation still under way.
         g_join = hl::notices::show_standing_notification(
             *l.ctx.notices, l.main->as_weak(), "ENTRANDO NO JOGO",
             "Conectando ao mundo de bruno...", "Negociando conexão P2P...",
             hl::notices::NoticeKind::Friend, "🎮");
         ASSERT_TRUE(l.ctx.notices->standing());
       },
       [](Launcher& l) { return unless(!l.ctx.notices->standing(), "alice's join still stands"); },
       [](Launcher& l) {
         // Bruno's own notice shows at once, not kept behind alice's join; her join's task ending
         // now takes nothing of his.
         hl::notices::show_notification(*l.ctx.notices, *l.main, "AVISO DE BRUNO", "só dele", "",
                                        hl::notices::NoticeKind::System, "!");
         const auto bruno_shown = [&] {
           return l.main->get_notice_visible() &&
                  l.main->state().notice_title() == QStringLiteral("AVISO DE BRUNO");
         };
         const bool shown = bruno_shown();
         g_join.reset();
         const bool still = bruno_shown();
         l.main->set_notice_visible(false);
         return unless(shown && still, "bruno's notice is kept behind alice's join");
       }},
      {AccountPart::achievements,
       [](Launcher& l) {
         // She has unlocked some of her selected game's achievements.
         hl::handlers::achievements::reload_for_selected_game(l.ctx);
         ASSERT_TRUE(l.wait([&] { return l.main->library().state().achievements_unlocked() > 0; }));
       },
       [](Launcher& l) {
         const auto& library = l.main->library().state();
         return unless(library.achievements_unlocked() == 0 && library.achievements_total() == 0,
                       "alice's achievements are still shown");
       }},
  };
}

// The ways an account ends, each as the user (or the backend) brings it about.
struct Ending {
  const char* name;
  std::function<void(Launcher&)> end;
};

std::vector<Ending> endings() {
  return {
      {"Trocar Conta", [](Launcher& l) { l.main->account().state().raise_switch_account(); }},
      {"Encerrar sessão", [](Launcher& l) { l.main->account().state().raise_sign_out(); }},
      {"Sair de todos os dispositivos",
       [](Launcher& l) { l.main->account().state().raise_sign_out_all_devices(); }},
      {"Conta salva removida",
       [](Launcher& l) {
         // Her saved account is removed from the login window's list while it is the session.
         auth::show_login_window(*l.built.login);
         l.login().state().raise_remove_saved_account(kAlice);
         ASSERT_TRUE(l.wait([&] { return !l.main->state().logged_in(); }));
       }},
      {"401",
       [](Launcher& l) {
         // The session is revoked elsewhere; the next request of the account is refused.
         const std::string token = l.token();
         ASSERT_EQ(l.server.call("POST", "/api/auth/logout", "", {"Authorization: Bearer " + token})
                       .status,
                   200);
         l.main->profile().state().raise_reload_profile();
         ASSERT_TRUE(l.wait([&] { return !l.main->state().logged_in(); }));
         EXPECT_EQ(l.login().state().error_message().toStdString(), auth::kSessionExpired);
       }},
  };
}

class AccountScope : public ::testing::Test, public Launcher {
 protected:
  void SetUp() override {
    HALVO_REQUIRE_KEYRING();
    start();
  }
};

TEST_F(AccountScope, EveryPartOfTheTableHasItsEndingAndEveryLoadItsBeginning) {
  EXPECT_EQ(ctx.account_scope->unended(), std::vector<std::string_view>{});
  EXPECT_EQ(ctx.account_scope->unbegun(), std::vector<std::string_view>{});
  // A beginning belongs to a line that says what it loads: none starts unlisted work.
  for (const auto& line : hl::kAccountEndings)
    EXPECT_EQ(static_cast<bool>(ctx.account_scope->beginning(line.part)), !line.loads.empty())
        << line.name;
}

TEST_F(AccountScope, NothingOfAnEndedAccountIsShownSentOrChargedUnderTheNext) {
  const auto table = parts();
  ASSERT_EQ(table.size(), hl::kAccountEndings.size());
  for (const auto& ending : endings()) {
    SCOPED_TRACE(ending.name);
    sign_in("alice", "alice123");
    ASSERT_EQ(user_id(), kAlice);
    for (const auto& p : table) {
      SCOPED_TRACE(hl::kAccountEndings[static_cast<std::size_t>(p.part)].name);
      p.open(*this);
      ASSERT_FALSE(HasFatalFailure());
    }
    ending.end(*this);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(main->state().logged_in());
    for (const auto& p : table) {
      SCOPED_TRACE(hl::kAccountEndings[static_cast<std::size_t>(p.part)].name);
      EXPECT_EQ(p.ended(*this), "");
    }
    sign_in("bruno", "bruno123");
    ASSERT_EQ(user_id(), kBruno);
    for (const auto& p : table) {
      SCOPED_TRACE(hl::kAccountEndings[static_cast<std::size_t>(p.part)].name);
      EXPECT_EQ(p.next(*this), "");
    }
    // Back to the start for the next way of ending: bruno switches out, no saved accounts.
    main->account().state().raise_switch_account();
    settle_work();
    for (const auto& account :
         ctx.app_state->with([](hl::AppStateData& d) { return d.config.saved_accounts; }))
      auth::remove_saved_account(*built.login, account.user.id);
    server.clear_requests();
  }
}

// Each line of the table matters, under each way of ending: with its ending taken away, what
// alice opened stays open or shown once her account has ended, or what she started lands under
// bruno, and its case fails.
class EachEnding : public AccountScope, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(EachEnding, EachPartShowsItsFaultWithoutItsEnding) {
  const auto ending = endings()[GetParam()];
  SCOPED_TRACE(ending.name);
  for (const auto& p : parts()) {
    SCOPED_TRACE(hl::kAccountEndings[static_cast<std::size_t>(p.part)].name);
    const auto kept = ctx.account_scope->ending(p.part);
    ctx.account_scope->set_ending(p.part, {});
    sign_in("alice", "alice123");
    p.open(*this);
    ASSERT_FALSE(HasFatalFailure());
    ending.end(*this);
    ASSERT_FALSE(HasFatalFailure());
    std::string fault = p.ended(*this);
    if (fault.empty()) {
      // What shows only under the next account (a late answer, a held send).
      sign_in("bruno", "bruno123");
      fault = p.next(*this);
    }
    EXPECT_NE(fault, "");
    // With every line again, what this case left of alice's ends before the next part.
    ctx.account_scope->set_ending(p.part, kept);
    server.clear_faults();
    ctx.account_scope->end(ctx, hl::AccountEnd::switch_account);
    main->account().state().raise_switch_account();
    settle_work();
    for (const auto& account :
         ctx.app_state->with([](hl::AppStateData& d) { return d.config.saved_accounts; }))
      auth::remove_saved_account(*built.login, account.user.id);
    server.clear_requests();
  }
}

std::string ending_name(const ::testing::TestParamInfo<std::size_t>& info) {
  static const char* const kNames[] = {"Switch", "SignOut", "SignOutEverywhere",
                                       "RemovedSavedAccount", "Refused"};
  return kNames[info.param];
}
INSTANTIATE_TEST_SUITE_P(AccountScope, EachEnding, ::testing::Range<std::size_t>(0, 5),
                         ending_name);

// A refused session ends the account wherever the backend refuses it: every call of the account
// (the friends actions and lists, the chat, reports, the profile, inventory, store, inbox and
// support calls) and the presence link's (re)connection, each refused once while every other call
// of the session still works.
TEST_F(AccountScope, ASessionRefusedAnywhereEndsTheAccount) {
  struct Refusal {
    const char* name;
    json fault;
    std::function<void(Launcher&)> ask;
  };
  const std::string bruno_path = std::string("/api/friends/") + kBruno;
  const std::string bruno_chat = std::string("/api/chat/") + kBruno;
  // The support page is caught here: nothing opens a browser.
  halvotest::ui::UrlRecorder catcher;
  QDesktopServices::setUrlHandler("https", &catcher, "open");
  const std::vector<Refusal> refusals = {
      {"Adicionar amigo",
       {{"path", "/api/friends/request"}, {"method", "POST"}},
       [](Launcher& l) { l.main->side_panel().state().raise_send_friend_request("carla"); }},
      {"Responder pedido",
       {{"path", "/api/friends/respond"}, {"method", "POST"}},
       [](Launcher& l) {
         l.main->side_panel().state().raise_respond_friend_request("f-alice-carla", "accept");
       }},
      {"Remover amigo",
       {{"path", bruno_path}, {"method", "DELETE"}},
       [](Launcher& l) { l.main->side_panel().state().raise_remove_friend(kBruno); }},
      {"Bloquear",
       {{"path", "/api/friends/block"}, {"method", "POST"}},
       [](Launcher& l) { l.main->side_panel().state().raise_block_user(kBruno); }},
      {"Desbloquear",
       {{"path", std::string("/api/friends/block/") + kCarla}, {"method", "DELETE"}},
       [](Launcher& l) { l.main->side_panel().state().raise_unblock_user(kCarla); }},
      {"Conversa",
       {{"path", bruno_chat}, {"method", "GET"}},
       [](Launcher& l) { l.main->side_panel().state().raise_open_chat(kBruno); }},
      {"Enviar mensagem",
       {{"path", bruno_chat}, {"method", "POST"}},
       [](Launcher& l) {
         l.main->side_panel().state().raise_open_chat(kBruno);
         ASSERT_TRUE(l.wait([&] { return !l.main->side_panel().state().chat_loading(); }));
         l.main->side_panel().state().raise_send_chat_message(kBruno, "oi");
       }},
      {"Denunciar",
       {{"path", "/api/reports"}, {"method", "POST"}},
       [](Launcher& l) { l.main->profile().state().raise_report_profile("user", kBruno, "spam"); }},
      {"Pacote inicial",
       {{"path", "/api/inventory/claim-starter"}, {"method", "POST"}},
       [](Launcher& l) { l.main->profile().state().raise_claim_starter_pack(); }},
      {"Lista de desejos",
       {{"path", std::string("/api/users/me/wishlist/") + kGame}, {"method", "PUT"}},
       [](Launcher& l) { l.main->store().state().raise_toggle_wishlist(kGame); }},
      {"Suporte",
       {{"path", "/api/auth/sso/code"}, {"method", "POST"}},
       [](Launcher& l) { hl::handlers::frame::open_web_page(l.ctx, "/support"); }},
      {"Amigos",
       {{"path", "/api/friends"}, {"method", "GET"}},
       [](Launcher& l) { friends::open_friends_window(l.ctx); }},
      {"Inventário",
       {{"path", "/api/inventory/me"}, {"method", "GET"}},
       [](Launcher& l) {
         // As a sign-in loads it.
         l.ctx.start([ctx = l.ctx, token = l.token(), api = l.server.base_url()] {
           ctx.services->inventory->load_inventory(*hl::backend_client(ctx, api), token,
                                                   ctx.main_window);
         });
       }},
      {"Salvar perfil",
       {{"path", "/api/users/profile"}, {"method", "PUT"}},
       [](Launcher& l) {
         l.main->profile().state().raise_save_profile("Alice", "bio", "Brasil", "");
       }},
      {"Comentar",
       {{"path", std::string("/api/users/") + kAlice + "/comments"}, {"method", "POST"}},
       [](Launcher& l) {
         hl::ui::show_page(*l.main, hl::ui::Page::Profile);
         ASSERT_TRUE(l.wait([&] { return l.main->profile().get_profile_user_id() == kAlice; }));
         l.main->profile().state().raise_post_profile_comment("oi");
       }},
      {"Remover avatar",
       {{"path", "/api/users/me/avatar"}, {"method", "DELETE"}},
       [](Launcher& l) { l.main->profile().state().raise_remove_avatar(); }},
      {"Comprar",
       {{"path", "/api/users/me/games"}, {"method", "POST"}},
       [](Launcher& l) {
         l.main->store().state().raise_open_checkout(kGame);
         l.main->store().state().raise_acquire_game(kGame);
       }},
      {"Resgatar código",
       {{"path", "/api/redeem"}, {"method", "POST"}},
       [](Launcher& l) {
         l.main->store().state().raise_open_redeem_dialog();
         l.main->store().state().raise_redeem_code("TXDES-2345A-BCDEF");
       }},
      {"Notificações",
       {{"path", "/api/notifications"}, {"method", "GET"}},
       [](Launcher& l) { hl::handlers::inbox::spawn_refresh(l.ctx); }},
      {"Limpar notificações",
       {{"path", "/api/notifications"}, {"method", "DELETE"}},
       [](Launcher& l) { l.main->inbox().state().raise_clear_notifications(); }},
      {"Lista de bloqueados",
       {{"path", "/api/friends/blocked"}, {"method", "GET"}},
       [](Launcher& l) { friends::open_friends_window(l.ctx); }},
      {"Presença",
       {{"path", "/ws"}, {"method", "GET"}},
       [](Launcher& l) {
         // The link comes up again after its drop, and its session is refused there.
         ASSERT_EQ(
             l.server.call("POST", "/__devserver/presence/drop", json{{"user_id", kAlice}}.dump())
                 .status,
             204);
       }},
  };
  for (const auto& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    sign_in("alice", "alice123");
    ASSERT_TRUE(wait([&] { return presence_of(kAlice); }));
    settle_work();
    json fault = refusal.fault;
    fault["status"] = 401;
    fault["times"] = 1;
    server.add_fault(fault);
    refusal.ask(*this);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(wait([&] { return !main->state().logged_in(); }));
    EXPECT_EQ(login().state().error_message().toStdString(), auth::kSessionExpired);
    server.clear_faults();
    settle_work();
    for (const auto& account :
         ctx.app_state->with([](hl::AppStateData& d) { return d.config.saved_accounts; }))
      auth::remove_saved_account(*built.login, account.user.id);
  }
  QDesktopServices::unsetUrlHandler("https");
  EXPECT_TRUE(catcher.urls.empty()) << "a refused session's page opened: " << catcher.urls[0];
}

// The friends window is kept for the process: opened by alice from the bottom bar, emptied when
// her account ends, and shown again after bruno signs in by "RESPONDER" on a chat notice, it is
// filled for bruno (his name, his friends) with the conversation the notice names open, as every
// other way in shows it.
TEST_F(AccountScope, AReplyShowsTheKeptFriendsWindowFilledForTheAccountOfNow) {
  sign_in("alice", "alice123");
  main->side_panel().state().raise_open_friends_window();
  ASSERT_TRUE(wait([&] {
    return social().friends_window && social().friends_window->state().friend_count() > 0;
  }));
  main->account().state().raise_sign_out();
  ASSERT_FALSE(main->state().logged_in());
  sign_in("bruno", "bruno123");
  ASSERT_TRUE(wait([&] { return presence_of(kBruno); }));
  const std::string carla = server.login("carla", "carla123");
  ASSERT_EQ(
      server
          .call("POST", std::string("/api/chat/") + kBruno, json{{"content", "oi bruno"}}.dump(),
                {"Authorization: Bearer " + carla, "Content-Type: application/json"})
          .status,
      201);
  ASSERT_TRUE(wait([&] {
    return main->get_notice_visible() && main->notice_kind_is(hl::notices::NoticeKind::Chat);
  }));
  // "RESPONDER" on the popup.
  ASSERT_TRUE(toast.has_value());
  friends::on_toast_accept(*toast, main->as_weak());
  const auto& w = *social().friends_window;
  EXPECT_TRUE(wait([&] {
    return w.window()->isVisible() && w.state().username() == QStringLiteral("bruno") &&
           w.state().logged_in() && w.state().friend_count() > 0;
  }));
  EXPECT_TRUE(wait([&] {
    return social().chat_window && social().chat_window->get_friend_id() == kCarla &&
           social().chat_window->window()->isVisible();
  }));
}

// Work that an account's request hands to another thread (a task it spawns through the context,
// a continuation it queues on the runtime) is still that request's: what it posts once the
// account has ended lands nothing, while the same work of the next account lands.
TEST_F(AccountScope, WhatARequestHandsToAnotherThreadLandsOnlyWhileItsAccountLasts) {
  std::latch handed(1), ended(1);
  std::atomic<int> posted{0};
  bool task_landed = false, continuation_landed = false;
  ctx.start([&] {
    ctx.start_process_work([&] {
      ended.wait();
      hl::ui::post([&] { task_landed = true; });
      ++posted;
    });
    (void)runtime->spawn_blocking(hl::AccountScope::carry([&] {
      ended.wait();
      hl::ui::post([&] { continuation_landed = true; });
      ++posted;
    }));
    handed.count_down();
  });
  handed.wait();
  ctx.account_scope->end(ctx, hl::AccountEnd::switch_account);
  ended.count_down();
  ASSERT_TRUE(wait([&] { return posted == 2; }));
  settle_work();
  EXPECT_FALSE(task_landed);
  EXPECT_FALSE(continuation_landed);

  bool next_landed = false;
  ctx.start([&] {
    (void)runtime->spawn_blocking(hl::AccountScope::carry(
        [&] { ctx.start_process_work([&] { hl::ui::post([&] { next_landed = true; }); }); }));
  });
  EXPECT_TRUE(wait([&] { return next_landed; }));
}

// What the presence link pushes is handled on its socket task, no request's thread: a notice its
// handler posted just before the account ended lands nothing, while a link of the next account
// delivers its own.
TEST_F(AccountScope, WhatThePresenceLinkPushedLandsOnlyWhileItsAccountLasts) {
  sign_in("alice", "alice123");
  // Her session stays valid after a switch of account: the next link signs in with it too.
  const std::string session = token();
  const auto sockets = [&] {
    return json::parse(server.call("GET", "/__devserver/presence").body).value(kAlice, 0);
  };
  struct Seen {
    std::atomic<bool> handled{false};
    bool landed = false;
  };
  const auto link = [&](Seen& seen) {
    return hl::core::presence::start(
        *runtime, server.base_url(), session, "online",
        ctx.account_scope->bind([&seen](hl::core::presence::WsServerNotification n) {
          const auto* pushed = std::get_if<hl::core::presence::incoming::Notification>(&n);
          if (pushed == nullptr || pushed->notification.title != "AVISO TARDIO") return;
          hl::ui::post([&seen] { seen.landed = true; });
          seen.handled = true;
        }));
  };
  const auto notify = [&] {
    ASSERT_EQ(
        server.call("POST", "/__devserver/notify",
                    json{{"user_id", kAlice}, {"kind", "system"}, {"title", "AVISO TARDIO"}}.dump())
                .status /
            100,
        2);
  };
  Seen alice_seen;
  const int before = sockets();
  auto alice_link = link(alice_seen);
  ASSERT_TRUE(wait([&] { return sockets() > before; }));
  notify();
  // The UI thread runs nothing meanwhile: the handler's post waits in the queue.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (!alice_seen.handled && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  ASSERT_TRUE(alice_seen.handled);
  main->account().state().raise_switch_account();
  settle_work();
  EXPECT_FALSE(alice_seen.landed);

  Seen next_seen;
  auto next_link = link(next_seen);
  ASSERT_TRUE(wait([&] { return sockets() > 1; }));
  notify();
  EXPECT_TRUE(wait([&] { return next_seen.landed; }));
}

}  // namespace
