// The main window's friends and chat side panel driven by clicks in the real window, served by
// the launcher's friends, chat, presence, status and profile handlers against the local backend:
// opening from a chat notice's "RESPONDER" and from the community page's "MENSAGEM", request
// answers, the two-click block and the unblock with their syncs, removal, add friend and copy
// code with the status line, "Ficar Online", "Perfil", and the conversation's history, send,
// "← Amigos" and "✕". Screenshots of each state go to test-artifacts/.
#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <algorithm>

#include "app/social_wiring.h"
#include "context/notices.h"
#include "handlers/auth/account_state.h"
#include "handlers/frame/main_menu.h"
#include "handlers/friends/invites.h"
#include "handlers/friends/state.h"
#include "handlers/friends/sync.h"
#include "handlers/profile/profile.h"
#include "handlers/profile/profile_fill.h"
#include "social_fixture.h"
#include "ui/windows/profile_area.h"
#include "ui/windows/side_panel_area.h"

namespace auth = halvolauncher::handlers::auth;
namespace profile = halvolauncher::handlers::profile;
namespace friends = halvolauncher::handlers::friends;
namespace frame = halvolauncher::handlers::frame;
namespace h = halvotest::ui;
using namespace socialtest;

int main(int argc, char** argv) { return h::run_screenshot_tests(argc, argv); }

namespace {

class SidePanelHandlers : public Social {
 protected:
  void SetUp() override {
    Social::SetUp();
    ASSERT_NO_FATAL_FAILURE(show_main_window({700, 880}));
  }

  // Signed in as alice with the handlers start-up registers for these callbacks, the presence
  // connection up and the first friend sync done.
  void ready() {
    sign_in("alice", "alice123");
    const auto config = ctx.app_state->with([](hl::AppStateData& d) { return d.config; });
    auth::set_account_parts(*ctx.account_scope);
    ctx.account_scope->announce(ctx, hl::AccountChange::began, config, true);
    hl::main::register_social_callbacks(*main, ctx);
    const profile::ProfileFill fill = [this](const ui::ProfileArea& page, const auto& p) {
      profile::fill_profile_page(page, ctx.main_window, p, *ctx.services->pictures);
    };
    main->on_open_profile(
        [this, fill](const std::string& id) { profile::open_profile(ctx, fill, id); });
    profile::register_callbacks(main->profile(), ctx, fill);
    const auto weak = main->as_weak();
    main->on_accept_game_invite([weak, this] { friends::accept_game_invite(weak, ctx); });
    // Start-up's navigate handler only sets the page for the pages these tests visit.
    main->on_navigate([this](halvolauncher::ui::Page page) {
      if (auto m = ctx.main_window.upgrade()) m->set_current_page(page);
    });
    main->on_change_status([this](const std::string& status) {
      if (auto m = ctx.main_window.upgrade()) frame::change_status(*m, ctx, status);
    });
    start_presence();
    ASSERT_TRUE(settle_until([&] {
      auto h = ctx.presence_slot->get();
      return h && *h && static_cast<hl::main::CorePresence&>(**h).handle().connected();
    }));
    ASSERT_TRUE(settle_until([&] { return main->get_presence_status() == "online"; }));
    friends::sync(ctx, token, std::nullopt);
    ASSERT_TRUE(settle_until([&] { return ctx.areas->social->friends->snapshot_loaded(); }));
  }

  QQuickItem* item(const char* name) {
    return h::find_item(main->window(), QString::fromUtf8(name));
  }
  QQuickItem* child(QQuickItem* under, const char* name) {
    return h::find_item(under, QString::fromUtf8(name));
  }
  QList<QQuickItem*> items(const char* name) {
    return h::find_items(main->window()->contentItem(), QString::fromUtf8(name));
  }
  // The visible friend row whose name line holds the text.
  QQuickItem* row_of(const std::string& name) {
    for (auto* r : items("friend_row"))
      if (r->isVisible() &&
          h::text_of(child(r, "friend_row_name")).toStdString().find(name) != std::string::npos)
        return r;
    return nullptr;
  }
  // Clicks a button of the named row once the list has laid out its rows again.
  void press(const std::string& row, const char* button) {
    h::polish(main->window());
    auto* r = row_of(row);
    ASSERT_NE(r, nullptr) << row;
    auto* b = child(r, button);
    ASSERT_NE(b, nullptr) << row << " " << button;
    h::click(b);
  }
  std::string text(const char* name) {
    auto* i = item(name);
    return i ? h::text_of(i).toStdString() : std::string();
  }
  void type_text(const std::string& typed) {
    for (const char ch : typed) QTest::keyClick(main->window(), ch);
  }
  void shot(const std::string& name) {
    h::wait_for_animations(main->window());
    h::grab(main->window(), "side_panel_handlers_" + name);
  }

  // The conversation with the community page's friend row, through its "MENSAGEM".
  void message_from_community(const std::string& name) {
    main->side_panel().set_friends_panel_visible(false);
    h::click(item("community_tab"));
    ASSERT_TRUE(settle_until([&] { return main->get_current_page() == 2; }));
    QQuickItem* button = nullptr;
    ASSERT_TRUE(settle_until([&] {
      for (auto* r : items("community_friend_row"))
        if (h::text_of(child(r, "community_friend_name")).toStdString().find(name) !=
            std::string::npos)
          button = child(r, "community_friend_message");
      return button != nullptr;
    }));
    h::click(button);
    ASSERT_TRUE(settle_until([&] { return item("chat_panel") != nullptr; }));
  }

  // The friends view, reached as a user reaches it: a conversation, then "← Amigos".
  void open_friends_view() {
    message_from_community("Bruno");
    h::click(item("chat_back_button"));
    ASSERT_TRUE(settle_until([&] { return item("friends_panel") != nullptr; }));
  }
};

// Requests answered from the panel change the rows and the header badges; "✕" removes a friend
// at once; the block button arms, then blocks, and the expanded blocked list unblocks, each
// followed by a sync.
TEST_F(SidePanelHandlers, RequestsRemovalBlockAndUnblockChangeTheRows) {
  register_and_request("neto", "alice");
  register_and_request("otavio", "alice");
  ready();
  open_friends_view();
  ASSERT_TRUE(settle_until([&] { return row_of("neto") && row_of("otavio"); }));
  EXPECT_EQ(text("panel_friends_badge_text"), "2 amigos");
  EXPECT_EQ(text("panel_pending_badge_text"), "2 pendente(s)");
  shot("requests");

  press("neto", "request_accept");
  ASSERT_TRUE(settle_until([&] { return text("panel_friends_badge_text") == "3 amigos"; }));
  EXPECT_EQ(text("panel_pending_badge_text"), "1 pendente(s)");
  ASSERT_TRUE(
      settle_until([&] { return row_of("neto") && child(row_of("neto"), "friend_chat_button"); }));
  EXPECT_EQ(child(row_of("neto"), "request_accept"), nullptr);
  EXPECT_TRUE(settle_until([&] { return text("friend_request_status_line") == "Pedido aceito"; }));

  press("otavio", "request_decline");
  ASSERT_TRUE(settle_until([&] { return row_of("otavio") == nullptr; }))
      << text("friend_request_status_line") << " " << requests_to("POST", "/api/friends/respond");
  EXPECT_TRUE(settle_until([&] { return item("panel_pending_badge") == nullptr; }));
  EXPECT_EQ(text("panel_friends_badge_text"), "3 amigos");

  // "✕": gone without a confirmation.
  press("neto", "friend_remove_button");
  ASSERT_TRUE(settle_until([&] { return row_of("neto") == nullptr; }));
  EXPECT_TRUE(settle_until([&] { return text("panel_friends_badge_text") == "2 amigos"; }));
  EXPECT_TRUE(
      settle_until([&] { return text("friend_request_status_line") == "Amizade removida"; }));

  // The first click arms, the second blocks; a sync follows.
  const int syncs = requests_to("GET", "/api/friends");
  press("carla", "friend_block_button");
  h::polish(main->window());
  ASSERT_TRUE(h::wait_for_work(runtime));
  EXPECT_EQ(requests_to("POST", "/api/friends/block"), 0);
  EXPECT_EQ(h::text_of(child(row_of("carla"), "friend_block_button_label")),
            QStringLiteral("Confirmar bloqueio"));
  shot("block_armed");
  press("carla", "friend_block_button");
  ASSERT_TRUE(settle_until([&] { return item("blocked_users_header") != nullptr; }));
  EXPECT_EQ(requests_to("POST", "/api/friends/block"), 1);
  // The header shows with the block's answer; the sync that drops the row follows.
  EXPECT_TRUE(settle_until([&] { return requests_to("GET", "/api/friends") > syncs; }));
  EXPECT_TRUE(settle_until([&] { return row_of("carla") == nullptr; }));
  EXPECT_EQ(text("blocked_users_header_text"), "▸ Usuários bloqueados (1)");
  EXPECT_TRUE(
      settle_until([&] { return text("friend_request_status_line") == "carla foi bloqueado"; }));
  shot("blocked_closed");

  h::click(item("blocked_users_header"));
  ASSERT_TRUE(settle_until([&] { return item("unblock_button") != nullptr; }));
  // Scrolled to the end, never past the top when the rows fit.
  auto* list = item("friends_scroll");
  const double origin = list->property("originY").toDouble();
  list->setProperty(
      "contentY",
      std::max(origin, origin + list->property("contentHeight").toDouble() - list->height()));
  shot("blocked_open");
  const int before_unblock = requests_to("GET", "/api/friends");
  h::click(item("unblock_button"));
  ASSERT_TRUE(settle_until([&] { return item("blocked_users_header") == nullptr; }));
  EXPECT_GT(requests_to("GET", "/api/friends"), before_unblock);
  EXPECT_TRUE(
      settle_until([&] { return text("friend_request_status_line") == "Usuário desbloqueado."; }));
  // Closing the panel clears the status line: the next opening does not show the old outcome.
  h::click(item("friends_panel_close"));
  ASSERT_TRUE(settle_until([&] { return !main->side_panel().get_friends_panel_visible(); }));
  EXPECT_EQ(main->side_panel().state().friend_request_status().toStdString(), "");
  open_friends_view();
  EXPECT_EQ(item("friend_request_status_line"), nullptr) << text("friend_request_status_line");
}

// The add-friend row sends the trimmed text through the handler, whose outcome shows in the
// status line; the copy button puts the friend code on the clipboard with its notice.
TEST_F(SidePanelHandlers, AddFriendAndCopyCodeWithTheStatusLine) {
  ready();
  open_friends_view();
  EXPECT_EQ(text("friend_code_text"), "#1001");
  EXPECT_EQ(text("friend_code_user_text"), "(alice)");
  const auto neto_token = server.call("POST", "/api/auth/register",
                                      json{{"username", "neto"},
                                           {"email", "neto@example.com"},
                                           {"password", "netopass123"},
                                           {"invite_code", "HALVO-ALPHA-2024"}}
                                          .dump(),
                                      {"Content-Type: application/json"});
  ASSERT_EQ(neto_token.status, 201);
  h::click(item("add_friend_field"));
  type_text("  @neto ");
  h::click(item("add_friend_button"));
  EXPECT_EQ(item("add_friend_field")->property("text").toString(), QString());
  ASSERT_TRUE(settle_until([&] { return item("friend_request_status_line") != nullptr; }));
  ASSERT_TRUE(settle_until([&] {
    const auto t = text("friend_request_status_line");
    return !t.empty() && t != "Enviando pedido de amizade...";
  }));
  std::string sent;
  for (const auto& r : server.requests())
    if (r["path"] == "/api/friends/request") sent = r["body"];
  EXPECT_EQ(json::parse(sent)["target"], "@neto");
  // The sent request shows as a row.
  EXPECT_TRUE(settle_until([&] { return row_of("neto") != nullptr; }));
  shot("friends_view");

  QGuiApplication::clipboard()->clear();
  h::click(item("copy_friend_code_button"));
  EXPECT_TRUE(settle_until([&] { return QGuiApplication::clipboard()->text() == "#1001"; }));
  EXPECT_TRUE(settle_until([&] {
    return main->get_notice_visible() && main->state().notice_title() == "CÓDIGO COPIADO";
  }));
}

// "Ficar Online" after the friends menu's "Offline": the banner stays until the status handler
// posts the new effective status, then goes.
TEST_F(SidePanelHandlers, GoOnlineLeavesOfflineThroughTheStatusHandler) {
  ready();
  h::click(item("friends_menu_button"));
  h::click(item("presence_offline"));
  ASSERT_TRUE(settle_until([&] { return main->get_presence_status() == "offline"; }));
  open_friends_view();
  ASSERT_NE(item("offline_banner"), nullptr);
  shot("offline_banner");
  h::click(item("go_online_button"));
  ASSERT_TRUE(settle_until([&] { return main->get_presence_status() == "online"; }));
  EXPECT_TRUE(settle_until([&] { return item("offline_banner") == nullptr; }));
  EXPECT_EQ(main->get_presence_choice(), "online");
  EXPECT_FALSE(ctx.app_state->with([](hl::AppStateData& d) { return d.config.offline_mode; }));
}

// A chat message from bruno shows a notice whose "RESPONDER" opens the panel; the community
// page's "MENSAGEM" opens his conversation with its history at the end; a send is echoed;
// "← Amigos" returns to the friends view, "Perfil" closes the panel and shows his profile on
// page 3, and "✕" in the conversation closes the panel keeping the conversation for the next
// opening.
TEST_F(SidePanelHandlers, NoticeReplyConversationProfileAndClose) {
  ready();
  const auto bruno_token = server.login("bruno", "bruno123");
  for (int i = 0; i < 30; ++i)
    ASSERT_EQ(api("POST", "/api/chat/" + kAlice, bruno_token,
                  json{{"content", "mensagem " + std::to_string(i)}})
                  .status,
              201);
  // Whether a message row with the text lies wholly inside the conversation's list; the list is
  // looked up each time, as closing the panel destroys it.
  const auto shown = [&](const std::string& wanted) {
    auto* view = item("chat_message_scroll");
    if (!view) return false;
    for (auto* r : items("chat_message_row"))
      if (h::text_of(child(r, "chat_message_content")).toStdString() == wanted &&
          h::scene_rect(r).bottom() <= h::scene_rect(view).bottom() + 0.5 &&
          h::scene_rect(r).y() >= h::scene_rect(view).y() - 0.5)
        return true;
    return false;
  };
  // The pushed message's notice: "RESPONDER" opens the sender's conversation at its newest
  // message.
  ASSERT_TRUE(settle_until([&] {
    return main->get_notice_visible() &&
           main->notice_kind_is(halvolauncher::notices::NoticeKind::Chat) &&
           item("notice_accept") != nullptr;
  }));
  EXPECT_EQ(text("notice_accept_label"), "RESPONDER");
  h::click(item("notice_accept"));
  ASSERT_TRUE(settle_until([&] { return item("chat_panel") != nullptr; }));
  EXPECT_TRUE(main->side_panel().get_friends_panel_visible());
  EXPECT_EQ(text("chat_friend_name"), "Bruno");
  EXPECT_TRUE(settle_until([&] { return shown("mensagem 29"); }));
  h::click(item("chat_close_button"));
  ASSERT_TRUE(settle_until([&] { return item("panel_card") == nullptr; }));

  // From the community page: the history at its newest message.
  message_from_community("Bruno");
  EXPECT_EQ(main->side_panel().get_side_panel_view(), 1);
  EXPECT_EQ(text("chat_friend_name"), "Bruno");
  ASSERT_TRUE(settle_until([&] { return !main->side_panel().state().chat_loading(); }));
  ASSERT_TRUE(settle_until([&] { return shown("mensagem 29"); }));
  EXPECT_FALSE(shown("mensagem 0"));
  EXPECT_EQ(item("chat_loading_state"), nullptr);
  shot("conversation");

  // A send is echoed at once and reaches bruno.
  const int posts = requests_to("POST", "/api/chat/" + kBruno);
  h::click(item("chat_message_field"));
  type_text("tudo certo");
  QTest::keyClick(main->window(), Qt::Key_Return);
  ASSERT_TRUE(settle_until([&] { return shown("tudo certo"); }));
  EXPECT_TRUE(
      settle_until([&] { return requests_to("POST", "/api/chat/" + kBruno) == posts + 1; }));

  // "✕" closes the panel keeping the conversation; bruno's next message brings it back with
  // that message.
  h::click(item("chat_close_button"));
  ASSERT_TRUE(settle_until([&] { return item("panel_card") == nullptr; }));
  EXPECT_EQ(main->side_panel().get_side_panel_view(), 1);
  EXPECT_EQ(main->side_panel().get_chat_friend_id(), kBruno);
  EXPECT_EQ(ctx.areas->social->friends->panel_messages->rows().back().content, "tudo certo");
  main->set_notice_visible(false);
  const auto reply = api("POST", "/api/chat/" + kAlice, bruno_token, json{{"content", "volta"}});
  ASSERT_EQ(reply.status, 201);
  ASSERT_TRUE(settle_until([&] { return item("notice_accept") != nullptr; }));
  h::click(item("notice_accept"));
  ASSERT_TRUE(settle_until([&] { return item("chat_panel") != nullptr; }));
  EXPECT_EQ(text("chat_friend_name"), "Bruno");
  EXPECT_TRUE(settle_until([&] { return shown("volta"); }));
  shot("reopened");

  // "← Amigos", then "Perfil" on bruno's row.
  h::click(item("chat_back_button"));
  ASSERT_TRUE(settle_until([&] { return row_of("Bruno") != nullptr; }));
  main->set_current_page(1);
  press("Bruno", "friend_profile_button");
  ASSERT_TRUE(settle_until([&] { return item("panel_card") == nullptr; }));
  EXPECT_FALSE(main->side_panel().get_friends_panel_visible());
  EXPECT_EQ(main->get_current_page(), 3);
  EXPECT_TRUE(settle_until(
      [&] { return main->profile().state().profile_user_id().toStdString() == kBruno; }));
  EXPECT_EQ(main->profile().state().profile_user_name().toStdString(), "bruno");
}

}  // namespace
