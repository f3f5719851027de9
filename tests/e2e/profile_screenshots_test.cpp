// The main window on the profile page (page 3) under a real X server when one is available
// (xvfb-run), else offscreen: screenshots of each look of the page in test-artifacts/, filled
// through the window's members and, in the live set, by the real handlers from the devserver.
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "app/main_wiring.h"
#include "context/app_state.h"
#include "context/backend.h"
#include "context/handler_context.h"
#include "core/runtime.h"
#include "handlers/auth/account_state.h"
#include "handlers/images/images.h"
#include "handlers/inventory/inventory.h"
#include "handlers/profile/profile.h"
#include "handlers/profile/profile_fill.h"
#include "support/devserver.h"
#include "support/keyring.h"
#include "support/temp_dir.h"
#include "support/temp_home.h"
#include "support/ui/harness.h"
#include "support/ui/rows.h"
#include "ui/friend_item.h"
#include "ui/inventory_item_view.h"
#include "ui/profile_rows.h"
#include "ui/row_model.h"
#include "ui/windows/main_window.h"
#include "ui/windows/profile_area.h"

namespace hl = halvolauncher;
namespace ui = halvolauncher::ui;
namespace h = halvotest::ui;

// Pictures the profile page in two ways: with values set by hand, and with values that the real
// handlers load from a devserver. The first fixture connects no handlers, so its tests fill
// members, open the page and click within it. The second builds a handler context with a runtime,
// a backend, a picture cache and an inventory, registers the callbacks and then acts by raising
// the window's signals or clicking. Its loads finish asynchronously, so a test waits for the
// expected members, then for the runtime's work, then for animations, before it takes a picture.
int main(int argc, char** argv) { return h::run_screenshot_tests(argc, argv); }

namespace {

using halvotest::ui::rows;

class ProfileScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    auto w = ui::MainWindow::create();
    ASSERT_TRUE(w.has_value()) << w.error().chain();
    win.emplace(std::move(*w));
    win->show();
    win->window()->resize(1280, 900);
    ASSERT_TRUE(h::show_and_expose(win->window()));
    // The window system may apply a resize later, so the test waits for the real size; otherwise
    // pictures could come out in the old one.
    h::wait_for_size(win->window(), QSize(1280, 900));
    h::hover_away(win->window(), {5, 5});
  }
  QQuickItem* item(const char* name) { return h::find_item(win->window(), name); }
  // Fills the account members of the window and the matching ones of the profile area, which are
  // separate. Lists and inventory stay empty, so a test can picture the bare page first.
  void signed_in() {
    win->set_logged_in(true);
    win->set_user_name("alice");
    win->set_user_display_name("Alice Ramos");
    win->set_user_initial("A");
    win->set_user_account_id(1001);
    win->set_presence_status("online");
    win->profile().set_profile_user_id("id-alice");
    win->profile().set_profile_user_name("alice");
    win->profile().set_profile_bio("Exploradora de mundos abertos.");
    win->profile().set_profile_country("Brasil");
    win->profile().set_profile_playtime_text("12,5 h");
  }
  // One comment, two friends and one mutual friend. The counts are members of their own and don't
  // follow from the rows, so a row added here needs its count changed too.
  void lists() {
    ui::ProfileCommentItem c;
    c.id = "c1";
    c.author_id = "id-bruno";
    c.author_username = "bruno";
    c.author_display_name = "Bruno Lima";
    c.author_avatar_letter = "B";
    c.content = "Bora jogar Nebula Drift hoje à noite?";
    c.created_label = "há 2 h";
    c.can_delete = true;
    win->profile().set_profile_comments(rows<ui::ProfileCommentItem>({c}));
    win->profile().set_profile_comment_count(1);
    ui::FriendItem f;
    f.user_id = "id-bruno";
    f.username = "bruno";
    f.display_name = "Bruno Lima";
    f.avatar_letter = "B";
    f.status = "in_game";
    // Starts as a copy of Bruno and replaces all five fields set above; a field added to f has to
    // be replaced here as well, or Carla shows Bruno's value.
    ui::FriendItem g = f;
    g.user_id = "id-carla";
    g.username = "carla";
    g.display_name = "Carla";
    g.avatar_letter = "C";
    g.status = "away";
    win->profile().set_profile_friends(rows<ui::FriendItem>({f, g}));
    win->profile().set_profile_friends_count(2);
    win->profile().set_profile_mutual_friends(rows<ui::FriendItem>({g}));
    win->profile().set_profile_mutual_count(1);
    ui::RecentGameItem r;
    r.title = "Nebula Drift";
    r.playtime = "7,5 h";
    r.last_played = "ontem";
    win->profile().set_profile_recent_games(rows<ui::RecentGameItem>({r}));
  }
  void inventory() {
    auto make = [](std::string id, std::string name, std::string rarity, std::string icon,
                   QColor color) {
      ui::InventoryItemView v;
      v.id = std::move(id);
      v.name = std::move(name);
      v.rarity_label = std::move(rarity);
      v.rarity_icon = std::move(icon);
      v.type_label = "Cosmético";
      v.description = "Um item exclusivo da conta.";
      v.rarity_color = color;
      v.rarity_tint = color;
      // The tint is the rarity colour at alpha 0x28, which is 40 of 255 or about 16 % opaque.
      v.rarity_tint.setAlpha(0x28);
      return v;
    };
    // Kept in the fixture, not just in the model, so that InventoryStates can build the selected
    // record from the very row on display.
    items = {make("i1", "Casco Dourado", "LENDÁRIO", "trophy", QColor("#f59e0b")),
             make("i2", "Chapéu de Palha", "ÉPICO", "flame", QColor("#a855f7")),
             make("i3", "Exploradora", "RARO", "sparkles", QColor("#60a5fa")),
             make("i4", "Sementes", "COMUM", "box", QColor("#a3a3a3"))};
    win->profile().set_inventory_items(rows<ui::InventoryItemView>(items));
    win->profile().set_inventory_count(4);
  }
  // Sets the page number directly. No handlers are connected in this fixture, so nothing is loaded
  // and the values set by the test stay as they are.
  void show() {
    win->set_current_page(3);
    h::wait_for_animations();
  }
  void shot(const std::string& name) { h::grab(win->window(), "profile_" + name); }
  std::optional<ui::MainWindow> win;
  std::vector<ui::InventoryItemView> items;
};

TEST_F(ProfileScreens, SignInPrompt) {
  // Without signed_in() the page has no account, which is the case that brings up the prompt.
  show();
  ASSERT_NE(item("profile_login_prompt"), nullptr);
  shot("sign_in_prompt");
}

TEST_F(ProfileScreens, OwnProfileWithAndWithoutLists) {
  signed_in();
  show();
  shot("own_empty");
  // The lists are filled while the page is already open, so this also covers rows appearing on a
  // visible page.
  lists();
  inventory();
  h::wait_for_animations();
  // Finding the author label shows that the comment row was really built, not only that the model
  // was set.
  ASSERT_NE(item("profile_comment_author"), nullptr);
  shot("own_with_lists");
}

TEST_F(ProfileScreens, AnotherUsersProfileWithMutualFriends) {
  signed_in();
  lists();
  // Replaces the identity left by signed_in() with Bruno's. The bio and the playtime aren't
  // replaced, so the picture still has Alice's values there.
  win->profile().set_profile_is_own(false);
  win->profile().set_profile_user_id("id-bruno");
  win->profile().set_profile_user_name("bruno");
  win->profile().set_profile_display_name("Bruno Lima");
  win->profile().set_profile_initial("B");
  win->profile().set_profile_status("in_game");
  win->profile().set_profile_account_id(1002);
  win->profile().set_profile_country("Portugal");
  show();
  ASSERT_NE(item("mutual_friends_section"), nullptr);
  shot("other_user");
}

TEST_F(ProfileScreens, EditFormWithAndWithoutPhoto) {
  signed_in();
  show();
  h::click(item("profile_edit_button"));
  ASSERT_NE(item("profile_edit_form"), nullptr);
  shot("edit_form_no_photo");
  // Closes the form so that the photo is set between two openings, and the second one starts with
  // a photo present.
  h::click(item("profile_edit_cancel"));
  QImage photo(128, 128, QImage::Format_ARGB32);
  photo.fill(QColor("#3b82f6"));
  win->set_user_avatar(photo);
  h::click(item("profile_edit_button"));
  h::click(item("country_chip_2"));
  ASSERT_NE(item("remove_photo_button"), nullptr);
  shot("edit_form_photo_chip");
}

TEST_F(ProfileScreens, ReportDialogs) {
  signed_in();
  lists();
  show();
  h::click(item("profile_comment_report"));
  ASSERT_NE(item("profile_report_dialog"), nullptr);
  shot("report_comment");
  // The first dialog must be gone before the next report, since both are looked up by the same
  // name and a leftover one would satisfy the later check.
  h::click(item("report_cancel"));
  // The second report concerns the user, so the page is switched to someone else's profile before
  // its report button is clicked.
  win->profile().set_profile_is_own(false);
  h::wait_for_animations();
  h::click(item("profile_report_button"));
  ASSERT_NE(item("profile_report_dialog"), nullptr);
  shot("report_user");
}

TEST_F(ProfileScreens, InventoryStates) {
  signed_in();
  inventory();
  show();
  shot("inventory_no_selection");
  // Index, record and flag are three members that have to agree: index 1 is the second row, and
  // items[1] is that same row, "Chapéu de Palha".
  win->profile().set_selected_inventory_index(1);
  win->profile().set_selected_inventory_item(ui::to_record(items[1]));
  win->profile().set_inventory_item_selected(true);
  h::wait_for_animations();
  shot("inventory_selected");
  // The claimed flag is still off here, so this is the look between the click and the answer.
  win->profile().set_starter_pack_message("Resgatando Pacote de Fundador...");
  h::wait_for_animations();
  shot("inventory_claim_running");
  win->profile().set_starter_pack_claimed(true);
  win->profile().set_starter_pack_message(
      "Pacote de Fundador resgatado com sucesso! Itens adicionados ao seu inventário.");
  h::wait_for_animations();
  ASSERT_NE(item("inventory_message"), nullptr);
  shot("inventory_claimed");
}

TEST_F(ProfileScreens, AvatarOverlayAndUpload) {
  signed_in();
  show();
  h::hover(item("profile_avatar_area"));
  ASSERT_NE(item("profile_avatar_overlay"), nullptr);
  shot("avatar_hover");
  win->profile().set_avatar_uploading(true);
  // Moves the pointer off the avatar, so the picture shows the uploading state without the hover
  // of the step before.
  h::hover_away(win->window(), {5, 5});
  h::wait_for_animations();
  shot("avatar_uploading");
}

// The page filled by the real handlers from the devserver: the page-3 load of navigation (the
// account, the profile with its avatar, the inventory), another user's profile opened by id, the
// selection and the founder pack claim, the first granted and the second refused by the backend.
class LiveProfileScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    HALVO_REQUIRE_KEYRING();
    auto w = ui::MainWindow::create();
    ASSERT_TRUE(w.has_value()) << w.error().chain();
    win.emplace(std::move(*w));
    win->show();
    win->window()->resize(1280, 900);
    ASSERT_TRUE(h::show_and_expose(win->window()));
    h::wait_for_size(win->window(), QSize(1280, 900));
    h::hover_away(win->window(), {5, 5});

    // The configuration points at the devserver, is saved under the temporary home and carries the
    // token of a real login, so the handlers act as Alice.
    hl::core::config::LauncherConfig cfg;
    cfg.api_url = server.base_url();
    cfg.own_save_path = home.root() / "config.json";
    cfg.auth_token = server.login("alice", "alice123");
    ctx.app_state = hl::make_app_state(cfg, {}, hl::core::GameId("x"));
    ctx.main_window = win->as_weak();
    ctx.runtime = &runtime;
    ctx.backend = hl::make_shared_backend(server.base_url());
    // The services and the rest of the context are filled in before the callbacks are registered
    // below, because registration is handed this context.
    auto services = std::make_shared<hl::Services>();
    services->inventory = std::make_shared<hl::handlers::inventory::InventoryWork>(inventory);
    services->pictures = pictures;
    ctx.services = services;
    auto settings = hl::handlers::images::default_settings();
    // A cache folder of its own per test, so pictures left by an earlier run can't stand in for a
    // download.
    settings.cache_dir = cache.path();
    pictures->install(runtime, settings);
    pictures->set_api_base(server.base_url());
    timers = hl::main::register_main_window_callbacks(*win, ctx, nullptr);
    // Shared by both ways into a profile, by id and from the page's callbacks. It holds its own
    // reference to the picture work but only a weak one to the window, so a stored copy doesn't
    // keep the window alive.
    const hl::handlers::profile::ProfileFill fill =
        [pictures = pictures, weak = win->as_weak()](
            const ui::ProfileArea& page, const hl::core::community::FullProfileData& p) {
          hl::handlers::profile::fill_profile_page(page, weak, p, *pictures);
        };
    win->on_open_profile([this, fill](const std::string& id) {
      hl::handlers::profile::open_profile(ctx, fill, id);
    });
    hl::handlers::profile::register_callbacks(win->profile(), ctx, fill);
    hl::handlers::inventory::register_callbacks(win->profile(), ctx, inventory);
    // The top bar's view of the account (its avatar), as the account area's start-up sets it.
    hl::handlers::auth::set_account_parts(*ctx.account_scope);
  }
  // Stops the runtime while the window, the context and the devserver still exist, because members
  // are destroyed only after TearDown and running work may still use them.
  void TearDown() override { runtime.shutdown(std::chrono::seconds(5)); }
  static bool wait(const std::function<bool()>& done) { return h::wait_until(done, 15000); }
  QQuickItem* item(const char* name) { return h::find_item(win->window(), name); }
  void shot(const std::string& name) { h::grab(win->window(), "profile_live_" + name); }
  // Scrolls the page so that the named item is in view.
  void bring_into_view(const char* name) {
    auto* scroll = item("profile_scroll");
    auto* target = item(name);
    ASSERT_NE(scroll, nullptr);
    ASSERT_NE(target, nullptr);
    // The scroll view's contentItem is the flickable that does the scrolling, so contentY is read
    // and written there.
    auto* flick = scroll->property("contentItem").value<QQuickItem*>();
    // Scene positions already include the current scroll, hence contentY is added back. With
    // contentY 0, the target at 900 and the view's top at 100, y is 760 and the item ends up 40
    // below the top edge. A target near the start of the page gives a negative y, which is raised
    // to 0 below.
    const double y = flick->property("contentY").toDouble() + h::scene_rect(target).top() -
                     h::scene_rect(scroll).top() - 40;
    flick->setProperty("contentY", std::max(0.0, y));
    h::wait_for_animations();
  }
  // The own profile, loaded as opening page 3 loads it.
  void open_own_profile() {
    // Raises the window's signal instead of setting the page, so the navigation handler runs and
    // starts the loads.
    win->state().raise_navigate(3);
    // The parts arrive separately, so all of them are awaited: inventory, comments, ownership and
    // the avatar, whose width stays 0 until a picture is set.
    ASSERT_TRUE(wait([&] {
      return win->profile().state().inventory_count() > 0 &&
             win->profile().state().profile_comment_count() > 0 &&
             win->profile().state().profile_is_own() && win->state().user_avatar_width() > 0;
    }));
    // The members above can be ready while other work is still running; waiting for it keeps late
    // changes out of the picture.
    ASSERT_TRUE(h::wait_for_work(runtime));
    h::wait_for_animations();
  }

  // Destruction runs in reverse order: window and context go before the runtime, and the cache
  // folder, the devserver and the temporary home go last. Keep that order when adding members.
  halvotest::TempHome home;
  halvotest::DevServer server;
  halvotest::TempDir cache;
  hl::core::runtime::Runtime runtime;
  std::shared_ptr<hl::handlers::images::PicturesWork> pictures =
      std::make_shared<hl::handlers::images::PicturesWork>();
  std::optional<ui::MainWindow> win;
  hl::HandlerContext ctx;
  hl::handlers::inventory::SharedInventory inventory =
      std::make_shared<hl::handlers::inventory::InventoryState>();
  hl::main::UiTimers timers;
};

TEST_F(LiveProfileScreens, OwnProfileAndAnotherUsersFromTheBackend) {
  open_own_profile();
  ASSERT_NE(item("profile_comment_author"), nullptr);
  EXPECT_EQ(h::text_of(item("profile_header_name")), QStringLiteral("Alice Ramos"));
  shot("own_profile");

  // Bruno's profile by his id: the banner, the mutual friends and his own avatar.
  win->state().raise_open_profile(QStringLiteral("7a1d9b40-5e2f-4a8c-b3d6-1c2e3f4a5b62"));
  // open_own_profile() has already waited for profile_is_own, so this can't be true before the new
  // profile arrives. The name is checked as well, so that losing ownership alone doesn't count as
  // loaded.
  ASSERT_TRUE(wait([&] {
    return !win->profile().state().profile_is_own() &&
           win->profile().state().profile_user_name() == QStringLiteral("bruno");
  }));
  ASSERT_TRUE(h::wait_for_work(runtime));
  h::wait_for_animations();
  ASSERT_NE(item("profile_back_link"), nullptr);
  ASSERT_NE(item("mutual_friends_section"), nullptr);
  shot("other_user");
}

TEST_F(LiveProfileScreens, InventorySelectionAndTheFounderPackClaims) {
  open_own_profile();
  // Scrolled into view first, so that the picture contains the section and the click lands on a
  // visible row.
  bring_into_view("inventory_section");
  shot("inventory_no_selection");
  // This local list hides the rows() helper from the using declaration for the rest of the test.
  const auto rows = h::find_items(item("inventory_list"), "inventory_item_row");
  ASSERT_FALSE(rows.isEmpty());
  h::click(rows.front());
  ASSERT_TRUE(wait([&] { return win->profile().state().inventory_item_selected(); }));
  ASSERT_TRUE(h::wait_for_work(runtime));
  h::wait_for_animations();
  shot("inventory_selected");

  // Read before the click, since the grant is recognised by growth: if the count was 3, the wait
  // needs at least 4, along with the claimed flag.
  const int before = win->profile().state().inventory_count();
  h::click(item("founder_pack_button"));
  ASSERT_TRUE(wait([&] {
    return win->profile().state().starter_pack_claimed() &&
           win->profile().state().inventory_count() > before;
  }));
  ASSERT_TRUE(h::wait_for_work(runtime));
  h::wait_for_animations();
  ASSERT_NE(item("inventory_message"), nullptr);
  shot("inventory_claimed");

  // A second claim through the window's callback: the backend refuses it and says why.
  win->profile().state().raise_claim_starter_pack();
  // The message of the first claim is still set when the second starts, so a check for any text
  // would pass at once. Texts beginning with the progress or the success wording are passed over,
  // and the wait ends only on a different one, the refusal.
  ASSERT_TRUE(wait([&] {
    const QString m = win->profile().state().starter_pack_message();
    return !m.isEmpty() && !m.startsWith(QStringLiteral("Resgatando")) &&
           !m.startsWith(QStringLiteral("Pacote de Fundador resgatado"));
  }));
  ASSERT_TRUE(h::wait_for_work(runtime));
  h::wait_for_animations();
  shot("inventory_claim_refused");
}

}  // namespace
