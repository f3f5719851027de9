// The profile actions against the devserver: opening one's own and another user's profile (also
// signed out), reloading, saving with the display-name rule and the held avatar address, the
// failure notices (a configuration that cannot be written after a save from the page's form
// among them), posting and deleting comments (refused and accepted), and reports.
#include "handlers/profile/profile.h"

#include <QQuickItem>
#include <filesystem>

#include <gtest/gtest.h>

#include "context/notices.h"
#include "handlers/auth/account_dialog.h"
#include "handlers/auth/auth_test_support.h"
#include "handlers/friends/chat.h"
#include "support/keyring.h"
#include "ui/text_bounds.h"
#include "ui/windows/profile_area.h"

namespace hl = halvolauncher;
namespace hp = halvolauncher::handlers::profile;
using halvotest::auth::AuthBench;

int main(int argc, char** argv) { return halvotest::ui::run_ui_tests(argc, argv); }

namespace {

// Fixture for the profile actions. The bench supplies the main window, the handler context and the
// devserver; the page filler is replaced by a recorder, so a test reads each loaded profile from
// filled in order of arrival and reads failures from the window's notice.
class ProfileHandlers : public ::testing::Test, public AuthBench {
 protected:
  void SetUp() override {
    HALVO_REQUIRE_KEYRING();
    // Besides recording a copy, it puts the profile's id on the page. Posting a comment takes no
    // user id, so what the page holds after a fill decides whose profile the next post goes to. It
    // captures this, so no callback may run it after the fixture is gone.
    fill = [this](const hl::ui::ProfileArea& page, const hl::core::community::FullProfileData& p) {
      filled.push_back(p);
      page.set_profile_user_id(p.id);
    };
    hp::register_callbacks(main.profile(), context.handlers, fill);
  }
  // The count n is a total since the test began, as filled is never cleared: the first action
  // waits for 1, the second for 2. Waiting again for a number already reached returns at once.
  bool wait_filled(std::size_t n) {
    return wait([&] { return filled.size() >= n; });
  }
  // Matches a visible notice by title alone. One left over from an earlier step with the same
  // title ends the wait immediately, so hide the notice first when titles repeat.
  bool wait_notice(const std::string& title) {
    return wait([&] {
      return main.get_notice_visible() && main.state().notice_title().toStdString() == title;
    });
  }
  // Asks the server directly, past the launcher's own client, and looks the user up by name where
  // the tests need the id. An answer without an id gives an empty string; one that is not JSON
  // throws.
  std::string bruno_id() {
    auto reply = server.call("GET", "/api/users/profile/bruno");
    return nlohmann::json::parse(reply.body).value("id", "");
  }
  hp::ProfileFill fill;
  std::vector<hl::core::community::FullProfileData> filled;
};

TEST_F(ProfileHandlers, ProfilesOpenSignedInAndSignedOut) {
  const std::string bruno = bruno_id();
  ASSERT_FALSE(bruno.empty());
  hp::open_profile(context.handlers, fill, bruno);
  ASSERT_TRUE(wait_filled(1));
  EXPECT_EQ(filled[0].username, "bruno");
  EXPECT_FALSE(filled[0].is_own_profile);

  sign_in("alice", "alice123");
  // No id is passed. The last fill put bruno's id on the page, yet after the sign-in the reload is
  // expected to bring alice's own profile.
  hp::reload_profile(context.handlers, fill);
  ASSERT_TRUE(wait_filled(2));
  EXPECT_EQ(filled[1].username, "alice");
  EXPECT_TRUE(filled[1].is_own_profile);

  // An unknown profile: the notice with the server's text, nothing filled.
  hp::open_profile(context.handlers, fill, "no-such-user");
  ASSERT_TRUE(wait_notice("Perfil indisponível"));
  EXPECT_TRUE(main.notice_kind_is(halvolauncher::notices::NoticeKind::Error));
  EXPECT_FALSE(main.state().notice_message().isEmpty());
  // Still two: the failed opening ended in the notice without calling fill.
  EXPECT_EQ(filled.size(), 2u);
}

TEST_F(ProfileHandlers, SavingSendsTheHeldAvatarAndAppliesTheAnswer) {
  sign_in("alice", "alice123");
  // Read before the save, because a successful save updates the stored user. An account with no
  // avatar gives an empty string here, and that is then what the request must carry.
  const std::string held = config().auth_user->avatar_url.value_or("");
  // Drops the sign-in's requests, so that the count of one below covers the save alone.
  server.clear_requests();
  hp::save_profile(context.handlers, fill, "Alice Nova", "bio nova", "Portugal");
  ASSERT_TRUE(wait_filled(1));
  const auto sent = requests_to("/api/users/profile");
  ASSERT_EQ(sent.size(), 1u);
  auto body = nlohmann::json::parse(sent[0].value("body", "{}"));
  // Indexing a non-const JSON object with an absent key yields null, so this one check rejects
  // both a missing avatar_url and one sent as null. The body is printed when it fails.
  ASSERT_TRUE(body["avatar_url"].is_string()) << body.dump();
  EXPECT_EQ(body["avatar_url"], held);
  EXPECT_EQ(main.state().user_display_name().toStdString(), "Alice Nova");
  const auto user = config().auth_user;
  EXPECT_EQ(user->display_name, "Alice Nova");
  EXPECT_EQ(user->bio, "bio nova");
  EXPECT_EQ(user->country, "Portugal");
  // The file is read with no further wait, so the configuration must already be written by the
  // time wait_filled returns. A save moved to a later moment would need a wait here.
  EXPECT_NE(halvotest::read_file(config_file()).find("Alice Nova"), std::string::npos);

  // The backend clears a display name sent empty: the answer has none, so the user name shows.
  hp::save_profile(context.handlers, fill, "", "", "");
  ASSERT_TRUE(wait_filled(2));
  EXPECT_FALSE(filled[1].display_name.has_value());
  EXPECT_EQ(main.state().user_display_name().toStdString(), "alice");
  EXPECT_FALSE(config().auth_user->display_name.has_value());

  // A refusal shows the notice and changes nothing.
  server.add_fault({{"path", "/api/users/profile"}, {"status", 500}});
  hp::save_profile(context.handlers, fill, "X", "", "");
  ASSERT_TRUE(wait_notice("Não foi possível salvar o perfil"));
  // The name was cleared by the save before, so a value here would mean that the refused "X" had
  // been stored.
  EXPECT_FALSE(config().auth_user->display_name.has_value());
}

// Saved from the page's edit form on the shown window while the configuration file cannot be
// written: the saved profile shows, and the window's notice card reports the failed write with
// its cause.
TEST_F(ProfileHandlers, AFailedConfigurationSaveAfterSavingFromThePageIsReported) {
  namespace ui = halvotest::ui;
  use_real_windows();
  // SetUp registered the callbacks before the switch to real windows, so they are registered again
  // for the profile area that main gives now.
  hp::register_callbacks(main.profile(), context.handlers, fill);
  sign_in("alice", "alice123");
  ASSERT_TRUE(wait([&] { return !main.is_hidden(); }));
  main.window()->resize(1280, 900);
  ASSERT_TRUE(ui::show_and_expose(main.window()));
  main.set_current_page(hl::ui::Page::Profile);
  // This test opens no profile before it looks for the edit button, so the page is marked as the
  // user's own by hand.
  main.profile().set_profile_is_own(true);
  ui::polish();
  // Looks the item up afresh on each call and gives null while it does not exist. The edit form
  // appears only after the click, hence the waits before its fields are used.
  auto item = [&](const char* name) {
    return ui::find_item(main.window(), QString::fromUtf8(name));
  };
  // The save path is a folder: the write fails.
  std::filesystem::create_directories(home.root() / "blocked");
  // Switched only after the sign-in, so that the save from the form is the one that meets the
  // folder.
  context.handlers.app_state->with(
      [&](hl::AppStateData& d) { return d.config.own_save_path = home.root() / "blocked"; });
  // Hidden here so that the wait below can end only on a notice raised after this point.
  main.set_notice_visible(false);

  ASSERT_TRUE(wait([&] { return item("profile_edit_button") != nullptr; }));
  ui::click(item("profile_edit_button"));
  ASSERT_TRUE(wait([&] { return item("profile_edit_form") != nullptr; }));
  // The named item is a wrapper; the editable text belongs to the item in its "input" property.
  // The text is set directly, without key presses, and polish runs before the click on save.
  item("profile_edit_name")
      ->property("input")
      .value<QQuickItem*>()
      ->setProperty("text", QStringLiteral("Alice Nova"));
  ui::polish();
  ui::click(item("profile_edit_save"));

  // Waits for the detail as well, since that is where the cause of the failed write is shown.
  ASSERT_TRUE(
      wait([&] { return main.get_notice_visible() && !main.state().notice_detail().isEmpty(); }));
  EXPECT_EQ(main.state().notice_title().toStdString(), hl::kSaveFailedTitle);
  EXPECT_EQ(main.state().notice_message().toStdString(), hl::kSaveFailedMessage);
  EXPECT_TRUE(main.notice_kind_is(halvolauncher::notices::NoticeKind::Error));
  EXPECT_EQ(main.state().notice_icon().toStdString(), "H");
  ASSERT_TRUE(wait([&] { return item("notice_message") != nullptr; }));
  // The checks above read the window's state; this one reads the text of the item on screen, so a
  // card not bound to that state would fail here.
  EXPECT_EQ(ui::text_of(item("notice_message")).toStdString(), hl::kSaveFailedMessage);
  // The backend took the profile: the window and the state in memory show it, the file keeps the
  // one before.
  ASSERT_FALSE(filled.empty());
  EXPECT_EQ(filled.back().display_name, "Alice Nova");
  EXPECT_EQ(main.state().user_display_name().toStdString(), "Alice Nova");
  EXPECT_EQ(config().auth_user->display_name, "Alice Nova");
  EXPECT_EQ(halvotest::read_file(config_file()).find("Alice Nova"), std::string::npos);
}

TEST_F(ProfileHandlers, CommentsArePostedAndDeleted) {
  sign_in("alice", "alice123");
  const std::string bruno = bruno_id();
  main.profile().set_profile_user_id(bruno);
  hp::post_profile_comment(context.handlers, fill, "Olá, Bruno!");
  ASSERT_TRUE(wait_filled(1));
  // This reference and the iterator mine point into filled, whose storage may move when the next
  // fill appends. Use them only before the wait for the second fill.
  const auto& comments = filled[0].comments;
  auto mine =
      std::ranges::find_if(comments, [](const auto& c) { return c.content == "Olá, Bruno!"; });
  ASSERT_NE(mine, comments.end());
  EXPECT_TRUE(mine->can_delete);

  hp::delete_profile_comment(context.handlers, fill, mine->id);
  ASSERT_TRUE(wait_filled(2));
  // Deleting leads to a second fill with a freshly loaded profile, so the check looks at
  // filled[1]; filled[0] still holds the comment.
  EXPECT_TRUE(std::ranges::none_of(filled[1].comments,
                                   [](const auto& c) { return c.content == "Olá, Bruno!"; }));

  // A refused post: the notice; a refused delete: nothing.
  server.add_fault({{"path", "/api/users/" + bruno + "/comments"},
                    {"status", 403},
                    {"body", R"({"error":"Sem permissão"})"}});
  hp::post_profile_comment(context.handlers, fill, "outro");
  ASSERT_TRUE(wait_notice("Comentário não publicado"));
  EXPECT_EQ(main.state().notice_message().toStdString(), "Sem permissão");
  server.clear_requests();
  // A refused delete gives neither a fill nor a notice to wait for, so the test waits for the
  // started work to end before it counts requests and fills.
  finish_work_of([&] { hp::delete_profile_comment(context.handlers, fill, "no-such-comment"); });
  EXPECT_EQ(requests_to("/api/users/comments/no-such-comment").size(), 1u);
  EXPECT_EQ(filled.size(), 2u);
}

TEST_F(ProfileHandlers, Reports) {
  // How the server treats the report: accepted, refused with a JSON error text, refused with an
  // empty body, or not reached at all. The expected message follows from it: the server's own text
  // when there is one, otherwise a fixed text that differs between a refusal and a failed
  // connection.
  enum class Setup { none, refused_with_text, refused_empty, unreachable };
  struct Case {
    Setup setup;
    bool from_chat;
    std::string title;
    std::string message;
  } cases[] = {
      {Setup::none, false, "DENÚNCIA ENVIADA", "Obrigado. A moderação da Halvo vai analisar."},
      {Setup::none, true, "DENÚNCIA ENVIADA", "Obrigado. A moderação da Halvo vai analisar."},
      {Setup::refused_with_text, false, "DENÚNCIA", "Motivo inválido"},
      {Setup::refused_with_text, true, "DENÚNCIA", "Motivo inválido"},
      {Setup::refused_empty, false, "DENÚNCIA", "Falha ao enviar a denúncia"},
      {Setup::unreachable, false, "DENÚNCIA", "Não foi possível enviar a denúncia"},
  };
  // The chat window's report action, as the launcher wires it.
  auto chat = hl::ui::ChatWindow::create_without_ui();
  // Registered once, before the loop replaces the backend client. Both chat cases use the server's
  // address; the unreachable one is tried only from the profile page, which is registered again
  // for each case.
  hl::handlers::friends::register_chat_window(context.handlers, chat);
  sign_in("alice", "alice123");
  for (const auto& c : cases) {
    server.clear_faults();
    server.clear_requests();
    // Titles repeat from case to case: the first two both expect "DENÚNCIA ENVIADA", so a notice
    // left visible would satisfy the second wait before its report had been answered.
    main.set_notice_visible(false);
    // The main window's callbacks hold the context's backend client from their registration.
    context.handlers.backend = hl::make_shared_backend(
        c.setup == Setup::unreachable ? "http://127.0.0.1:1" : server.base_url());
    hp::register_callbacks(main.profile(), context.handlers, fill);
    if (c.setup == Setup::refused_with_text)
      server.add_fault(
          {{"path", "/api/reports"}, {"status", 400}, {"body", R"({"error":"Motivo inválido"})"}});
    if (c.setup == Setup::refused_empty)
      server.add_fault({{"path", "/api/reports"}, {"status", 400}, {"body", ""}});
    // The chat action passes only a message id and a reason, so the "chat_message" type in the
    // request has to come from the chat window's wiring. The profile page passes its type itself.
    const std::string kind = c.from_chat ? "chat_message" : "user";
    if (c.from_chat)
      chat.state().raise_report_message("m/1", "spam");
    else
      main.profile().state().raise_report_profile(QString::fromStdString(kind), "u/2", "ofensa");
    ASSERT_TRUE(wait_notice(c.title)) << c.message;
    EXPECT_EQ(main.state().notice_message().toStdString(), c.message);
    // Reports use the System kind for success and failure alike, unlike the Error kind of a
    // profile that cannot be opened; only the title and message tell the outcomes apart.
    EXPECT_TRUE(main.notice_kind_is(halvolauncher::notices::NoticeKind::System));
    if (c.setup == Setup::none) {
      const auto sent = requests_to("/api/reports");
      ASSERT_EQ(sent.size(), 1u);
      auto body = nlohmann::json::parse(sent[0].value("body", "{}"));
      EXPECT_EQ(body.value("target_type", ""), kind);
      EXPECT_EQ(body.value("target_id", ""), c.from_chat ? "m/1" : "u/2");
    }
  }
  // Without a session nothing is sent and nothing is shown.
  context.handlers.app_state->with([&](hl::AppStateData& d) {
    d.config.api_url = server.base_url();
    d.config.auth_token.reset();
    return 0;
  });
  server.clear_requests();
  main.set_notice_visible(false);
  // With no session there is no notice to wait for, so the absence is checked only once the
  // started work has ended.
  finish_work_of([&] { hp::send_report(context.handlers, std::nullopt, "user", "u", "r"); });
  EXPECT_TRUE(requests_to("/api/reports").empty());
  EXPECT_FALSE(main.get_notice_visible());
}

}  // namespace

// A profile answer's texts reach the page cut to their places' bounds, whatever the backend sent:
// 256 KiB each of bio, names, comment and game title without spaces.
TEST_F(ProfileHandlers, AProfilesLongTextsReachThePageCut) {
  // 1 << 18 is 262144 bytes. The answer below uses the string eleven times, 2883584 bytes in all.
  // Each character is one byte, so a size in bytes is also a number of characters.
  const std::string huge(1 << 18, 'x');  // 13 of them stay within the answer cap
  const nlohmann::json friend_row = {{"user_id", "u-9"},     {"username", huge},
                                     {"display_name", huge}, {"avatar_url", ""},
                                     {"status", "online"},   {"rich_presence", huge}};
  // Brace depth sets the JSON shape: a list made only of pairs that start with a string becomes an
  // object, and one more pair of braces makes it an array of one. Removing a level around the
  // comment or the game would turn that array into an object. Empty braces would give null, hence
  // the explicit array() for mutual_friends.
  const nlohmann::json profile = {{"id", "u-9"},
                                  {"username", huge},
                                  {"display_name", huge},
                                  {"bio", huge},
                                  {"country", huge},
                                  {"status", "online"},
                                  {"friends_count", 1},
                                  {"is_own_profile", false},
                                  {"friends", {friend_row}},
                                  {"mutual_friends", nlohmann::json::array()},
                                  {"comments",
                                   {{{"id", "c-1"},
                                     {"author_id", "u-9"},
                                     {"author_username", huge},
                                     {"author_display_name", huge},
                                     {"author_avatar_url", ""},
                                     {"content", huge},
                                     {"created_at", "2026-01-01T00:00:00Z"},
                                     {"can_delete", false}}}},
                                  {"recent_games",
                                   {{{"game_id", "g"},
                                     {"title", huge},
                                     {"playtime_seconds", 60},
                                     {"last_played_at", "2026-01-01T00:00:00Z"}}}},
                                  {"total_playtime_seconds", 60}};
  // The fault serves here as a prepared success: status 200 with this body. Its path must name the
  // same id that open_profile asks for.
  server.add_fault({{"path", "/api/users/profile/u-9"}, {"status", 200}, {"body", profile.dump()}});
  hp::open_profile(context.handlers, fill, "u-9");
  ASSERT_TRUE(wait_filled(1));
  namespace tb = halvolauncher::ui::text_bounds;
  const auto& p = filled[0];
  // Exact equality shows that a text is cut at its bound; a smaller size would mean that too much
  // was dropped or that the text was discarded whole.
  EXPECT_EQ(p.username.size(), tb::kName);
  EXPECT_EQ(p.display_name->size(), tb::kName);
  EXPECT_EQ(p.bio->size(), tb::kProfileText);
  EXPECT_EQ(p.country->size(), tb::kName);
  // The list sizes are asserted before the first element is read, so a dropped friend, comment or
  // game ends the test instead of indexing an empty list.
  ASSERT_EQ(p.friends.size(), 1u);
  EXPECT_EQ(p.friends[0].display_name.size(), tb::kName);
  EXPECT_EQ(p.friends[0].rich_presence->size(), tb::kRichPresence);
  ASSERT_EQ(p.comments.size(), 1u);
  EXPECT_EQ(p.comments[0].content.size(), tb::kProfileText);
  EXPECT_EQ(p.comments[0].author_display_name.size(), tb::kName);
  ASSERT_EQ(p.recent_games.size(), 1u);
  EXPECT_EQ(p.recent_games[0].title.size(), tb::kGameName);
}
