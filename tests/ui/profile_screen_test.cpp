// The profile page (page 3 of the main window) loaded offscreen, driven through the window's
// facade as the handlers drive it: the sign-in prompt, the own and another user's profile, the
// comments and their composer, the friend lists, recent games, the inventory, the edit form,
// the report dialog and the account actions.
#include <QAccessible>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>

#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "support/ui/harness.h"
#include "support/ui/rows.h"
#include "ui/friend_item.h"
#include "ui/inventory_item_view.h"
#include "ui/profile_rows.h"
#include "ui/row_model.h"
#include "ui/theme_colors.h"
#include "ui/windows/account_area.h"
#include "ui/windows/main_window.h"
#include "ui/windows/profile_area.h"
#include "ui/windows/side_panel_area.h"

namespace ui = halvolauncher::ui;
namespace h = halvotest::ui;
namespace colors = halvolauncher::ui::colors;

// Readable failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
// gtest finds PrintTo by argument-dependent lookup, so the printer has to sit in QString's own
// namespace. The Qt macros keep that true both when Qt is built inside a namespace and when it is
// not.
QT_END_NAMESPACE

int main(int argc, char** argv) { return h::run_ui_tests(argc, argv); }

namespace {

using halvotest::ui::rows;

// Builds one row for the comment list. Every author but "bruno" gets a display name, so a list
// holding bruno and someone else covers both the shown display name and the fallback to the
// username.
ui::ProfileCommentItem comment(std::string id, std::string author, bool can_delete) {
  ui::ProfileCommentItem c;
  c.id = std::move(id);
  // Follows the same "id-" scheme as the profile ids in sign_in_own() and show_other(). A comment
  // by "alice" therefore carries "id-alice", which is what the open-profile handler receives when
  // the author is clicked.
  c.author_id = "id-" + author;
  c.author_username = author;
  c.author_display_name = author == "bruno" ? "" : "Autor " + author;
  c.author_avatar_letter = std::string(1, static_cast<char>(std::toupper(author[0])));
  c.content = "Comentário de " + author;
  c.created_label = "há 2 h";
  c.can_delete = can_delete;
  return c;
}

// Builds one friend row in which two names are special: "carla" has no display name and "davi" has
// no avatar letter. The friend list test relies on both, so renaming them there silently drops the
// fallback cases.
ui::FriendItem friend_row(std::string name, std::string status) {
  ui::FriendItem f;
  f.user_id = "id-" + name;
  f.username = name;
  f.display_name = name == "carla" ? "" : "Nome " + name;
  f.avatar_letter = name == "davi" ? "" : std::string(1, static_cast<char>(std::toupper(name[0])));
  // The status is passed on unchecked, so a test can hand in a value the page does not know, such
  // as "busy", and look at the fallback.
  f.status = std::move(status);
  return f;
}

// Builds one inventory entry. The same arguments give the same entry again, which lets the
// selection test rebuild "i2" as the detail record without keeping the first copy.
ui::InventoryItemView item_view(std::string id, std::string name, std::string rarity,
                                QColor color) {
  ui::InventoryItemView v;
  v.id = std::move(id);
  v.name = std::move(name);
  v.rarity_label = std::move(rarity);
  v.type_label = "Cosmético";
  v.rarity_icon = "flame";
  // Reads v.name and not the parameter, because name was moved from a few lines above and its
  // content can no longer be relied on.
  v.description = "Descrição de " + v.name;
  v.rarity_color = color;
  v.rarity_tint = color;
  // The tint is the rarity colour at alpha 0x28, that is 40 of 255 or about 16 % opacity; red,
  // green and blue stay those of rarity_color.
  v.rarity_tint.setAlpha(0x28);
  return v;
}

// Gives each test a fresh, exposed main window. gtest constructs a new fixture object per test, so
// nothing a test sets on the window (login, page, models, handlers) leaks into the next one.
class ProfileScreenUi : public ::testing::Test {
 protected:
  void SetUp() override {
    auto w = ui::MainWindow::create();
    // A fatal failure in SetUp() makes gtest skip the test body, so no test goes on to dereference
    // an empty win.
    ASSERT_TRUE(w.has_value()) << w.error().chain();
    win.emplace(std::move(*w));
    win->show();
    win->window()->resize(1280, 900);
    ASSERT_TRUE(h::show_and_expose(win->window()));
    // Parks the pointer in the corner, so that no item starts out hovered and the idle colours can
    // be compared.
    h::hover_away(win->window(), {5, 5});
  }
  // Looks the item up afresh on each call and gives null when it is not found. Sections and
  // dialogs come and go as properties change, so call this again after such a change; a pointer
  // kept from before may no longer belong to the page.
  QQuickItem* item(const char* name) {
    return h::find_item(win->window(), QString::fromUtf8(name));
  }
  // A missing item yields "<absent>" in place of a null dereference, so a comparison fails with a
  // readable message and the test can carry on.
  QString text(const char* name) {
    auto* i = item(name);
    return i ? h::text_of(i) : QStringLiteral("<absent>");
  }
  bool exists(const char* name) { return item(name) != nullptr; }
  // Clicks the named item after scrolling it into the page's view.
  void click(const char* name) {
    auto* i = item(name);
    // A fatal assertion in a helper leaves the helper alone. The calling test continues after a
    // missing item, and its later expectations then report the missing effect.
    ASSERT_NE(i, nullptr) << name;
    // If profile_scroll is not found there is nothing to scroll, and the item is clicked where it
    // stands.
    if (auto* scroll = item("profile_scroll")) {
      // The scroll view's contentItem is the flickable; its contentY is the scroll offset that has
      // to be moved.
      auto* flick = scroll->property("contentItem").value<QQuickItem*>();
      const QRectF r = h::scene_rect(i);
      const QRectF view = h::scene_rect(scroll);
      // Scrolls when the item sticks out above or below the view, even partly. An item wholly
      // inside vertically is clicked without moving the page.
      if (flick && (r.bottom() > view.bottom() || r.top() < view.top())) {
        // Puts the item's top 40 px under the view's top. With contentY 0, a view starting at 60
        // and an item at 900, y becomes 0 + 900 - 60 - 40 = 800, and the item lands at 100.
        const double y = flick->property("contentY").toDouble() + r.top() - view.top() - 40;
        // An item near the top of the content would give a negative offset; std::max holds it at
        // the start of the page.
        flick->setProperty("contentY", std::max(0.0, y));
        const QRectF view_now = h::scene_rect(scroll);
        // The item's scene position has to be up to date before the click, since the click goes to
        // where the item is at that moment. The rectangle is therefore read anew on each try.
        h::wait_until([&] { return view_now.contains(h::scene_rect(i).center()); });
        h::wait_for_animations();
      }
    }
    h::click(i);
  }
  // The page's root carries the state some tests read or write directly: report_kind and
  // report_target_id for the report dialog, and new_comment_text for the comment draft.
  QObject* screen() { return item("profile_page_body"); }
  // Signs in Alice and opens her own profile. Name, display name, initial, account id and presence
  // are set on the window, while user id, bio and country go through the profile area. Calling it
  // again sets the same values, which the edit card test does once per window size.
  void sign_in_own() {
    win->set_logged_in(true);
    win->profile().set_profile_is_own(true);
    win->set_user_name("alice");
    win->set_user_display_name("Alice Ramos");
    win->set_user_initial("A");
    win->set_user_account_id(1001);
    win->set_presence_status("online");
    win->profile().set_profile_user_id("id-alice");
    win->profile().set_profile_user_name("alice");
    win->profile().set_profile_bio("Exploradora de mundos abertos.");
    win->profile().set_profile_country("Brasil");
    // The page is switched last, so the values are already there when it appears.
    // TheHeaderFollowsValuesThatArriveAfterItIsShown covers the opposite order.
    win->set_current_page(3);
    // Lets pending layout finish, so that positions and texts read next belong to the new values.
    h::polish();
  }
  // Opens Bruno's profile for a signed-in user. It writes the profile area's values and leaves the
  // window's user values and the bio alone, so after sign_in_own() those are still Alice's.
  void show_other() {
    win->set_logged_in(true);
    win->profile().set_profile_is_own(false);
    win->profile().set_profile_user_id("id-bruno");
    win->profile().set_profile_user_name("bruno");
    win->profile().set_profile_display_name("Bruno Lima");
    win->profile().set_profile_initial("B");
    // The status of another user comes from the profile area. sign_in_own() sets the presence on
    // the window instead, so the two can differ.
    win->profile().set_profile_status("in_game");
    win->profile().set_profile_account_id(1002);
    win->profile().set_profile_country("Portugal");
    win->profile().set_profile_avatar_url("https://example.test/b.png");
    win->set_current_page(3);
    h::polish();
  }
  // Optional because the window can be created only in SetUp(), where a failure can be reported.
  // It outlives the locals of the test body, which the handlers capture by reference, so nothing
  // may trigger a handler during tear-down.
  std::optional<ui::MainWindow> win;
};

// Sets no login state at all and so relies on a new window starting signed out.
TEST_F(ProfileScreenUi, SignedOutThePromptSitsOnOneCentreLine) {
  std::vector<int> opened;
  win->account().on_open_account_dialog([&] { opened.push_back(1); });
  win->set_current_page(3);
  h::polish();
  ASSERT_TRUE(exists("profile_login_prompt"));
  EXPECT_FALSE(exists("profile_page_view"));
  EXPECT_EQ(text("profile_login_heading"), QStringLiteral("FAÇA LOGIN PARA VISUALIZAR SEU PERFIL"));
  EXPECT_EQ(text("profile_login_explanation"),
            QStringLiteral("Acesse suas estatísticas de jogo, insígnias de fundador, inventário "
                           "de itens e status online."));
  // The prompt's own centre is the reference. Icon, button and button label must each have their
  // middle within 1 px of it, whatever their widths.
  const double centre = h::scene_rect(item("profile_login_prompt")).center().x();
  for (auto name : {"profile_login_icon", "profile_login_button", "profile_login_button_label"})
    EXPECT_NEAR(h::scene_rect(item(name)).center().x(), centre, 1.0) << name;
  EXPECT_EQ(h::accessible_role(item("profile_login_icon")), QAccessible::Graphic);
  EXPECT_EQ(h::accessible_text(item("profile_login_button_label")),
            QStringLiteral("ENTRAR OU REGISTRAR"));
  EXPECT_EQ(h::color_of(item("profile_login_button")), QColor(colors::kBlueSelection));
  h::click(item("profile_login_button"));
  // Exactly one call, so a click that reached the handler twice would fail too.
  EXPECT_EQ(opened.size(), 1u);
  // The screen fades in.
  EXPECT_TRUE(h::wait_until(
      [&] { return item("profile_screen_fade")->property("opacity").toDouble() == 1.0; }));
}

// Goes through the own profile twice: first with every value set, then with the values emptied or
// changed one after another, to check the fallback for each.
TEST_F(ProfileScreenUi, TheOwnProfileShowsTheUsersValuesAndOwnOnlyAreas) {
  sign_in_own();
  ASSERT_TRUE(exists("profile_page_view"));
  EXPECT_EQ(text("profile_header_name"), QStringLiteral("Alice Ramos"));
  EXPECT_EQ(text("profile_handle"), QStringLiteral("@alice"));
  EXPECT_EQ(text("profile_account_code"), QStringLiteral("•  Código: #1001"));
  EXPECT_EQ(text("profile_avatar_initial"), QStringLiteral("A"));
  EXPECT_EQ(text("profile_bio"), QStringLiteral("Exploradora de mundos abertos."));
  // Italics tell the placeholder from a real bio. The same property is expected to be true further
  // down, once the bio is empty.
  EXPECT_FALSE(item("profile_bio")->property("font").value<QFont>().italic());
  EXPECT_EQ(text("profile_country_text"), QStringLiteral("Brasil"));
  EXPECT_TRUE(exists("profile_country_flag"));
  EXPECT_TRUE(exists("profile_region_flag"));
  // The region line is built from the same country value as the country chip; there is no separate
  // region setter here.
  EXPECT_EQ(text("profile_region_text"), QStringLiteral("Região: Brasil"));
  EXPECT_EQ(text("profile_friend_code_button_label"), QStringLiteral("#1001"));
  // Areas that belong to the own profile. All but the friend code button are expected to be
  // missing in the test of another user's profile.
  for (auto name : {"profile_edit_button", "profile_friend_code_button", "inventory_section",
                    "founder_pack_button", "profile_account_actions", "friends_see_all"})
    EXPECT_TRUE(exists(name)) << name;
  // The counterpart: these belong to another user's profile and must not show up on one's own.
  for (auto name : {"profile_back_link", "profile_message_button", "profile_report_button",
                    "mutual_friends_section"})
    EXPECT_FALSE(exists(name)) << name;

  // The body splits 7:3 with at least 280 px on the right, whatever the lists hold.
  const QRectF left = h::scene_rect(item("profile_comments_card"));
  const QRectF right = h::scene_rect(item("profile_friends_card"));
  // A column of 1232 px, for example, leaves 1212 after the 20 px gap. That splits into 848.4 and
  // 363.6, a ratio of 2.33 with the right side well over 280.
  EXPECT_GE(right.width(), 280);
  EXPECT_NEAR(left.width() / right.width(), 7.0 / 3.0, 0.05);
  EXPECT_NEAR(right.left() - left.right(), 20, 1);

  // The empty bio, the display-name fallback, no account id, another country.
  win->profile().set_profile_bio("");
  // With no display name the header falls back to the username, "alice", written without the @ of
  // the handle.
  win->set_user_display_name("");
  // Zero stands for "no account id": the code in the header disappears, while the friend code
  // button stays and changes its label from "#1001" to "Copiar Código".
  win->set_user_account_id(0);
  win->profile().set_profile_country("Portugal");
  h::polish();
  EXPECT_EQ(text("profile_bio"),
            QStringLiteral("Nenhuma informação adicional fornecida no perfil."));
  EXPECT_TRUE(item("profile_bio")->property("font").value<QFont>().italic());
  EXPECT_EQ(h::color_of(item("profile_bio")), QColor(colors::kMuted));
  EXPECT_EQ(text("profile_header_name"), QStringLiteral("alice"));
  EXPECT_FALSE(exists("profile_account_code"));
  EXPECT_EQ(text("profile_friend_code_button_label"), QStringLiteral("Copiar Código"));
  // Portugal keeps the region text and loses both flags, whereas Brasil had them. A country
  // without a flag is thus a different case from no country at all.
  EXPECT_FALSE(exists("profile_country_flag"));
  EXPECT_FALSE(exists("profile_region_flag"));
  EXPECT_EQ(text("profile_region_text"), QStringLiteral("Região: Portugal"));
  // An empty country removes the whole chip and the whole region line, not just their flags.
  win->profile().set_profile_country("");
  h::polish();
  EXPECT_FALSE(exists("profile_country_chip"));
  EXPECT_FALSE(exists("profile_region_line"));
}

// Runs one window through a table of statuses and checks the header text, the avatar ring and the
// status card together, since all three must follow the same value.
TEST_F(ProfileScreenUi, PresenceLooksFollowTheShownStatus) {
  sign_in_own();
  // Header and card have separate columns because their wordings and colours differ: "in_game"
  // reads "Em jogo" in the header and "Em jogo agora" in the card, and an offline user's text is
  // kMuted in one and kIdle in the other.
  struct Case {
    const char* status;
    const char* header_text;
    const char* header_color;
    const char* ring;
    const char* card_text;
    const char* card_color;
  };
  // The last two rows cover the fallback. "invisible" shows as offline, and so does "Online" with
  // a capital letter, which proves that the match is case-sensitive.
  const Case cases[] = {
      {"in_game", "Em jogo", colors::name<colors::kGreen>, colors::name<colors::kGreen>,
       "Em jogo agora", colors::name<colors::kGreen>},
      {"online", "Disponível", colors::name<colors::kBlueLight>, colors::name<colors::kBlue>,
       "Online no HalvoLauncher", colors::name<colors::kBlueLight>},
      {"away", "Ausente", colors::name<colors::kAmber>, colors::name<colors::kAmber>, "Ausente",
       colors::name<colors::kAmber>},
      {"invisible", "Offline", colors::name<colors::kMuted>, colors::name<colors::kBorderStrong>,
       "Offline", colors::name<colors::kIdle>},
      {"Online", "Offline", colors::name<colors::kMuted>, colors::name<colors::kBorderStrong>,
       "Offline", colors::name<colors::kIdle>},
  };
  // The statuses are applied one after another to the same page, so each row also checks that
  // nothing of the previous status is left over.
  for (const auto& c : cases) {
    win->set_presence_status(c.status);
    h::polish();
    EXPECT_EQ(text("profile_presence_text"), QString::fromUtf8(c.header_text)) << c.status;
    EXPECT_EQ(h::color_of(item("profile_presence_text")), QColor(c.header_color)) << c.status;
    EXPECT_EQ(h::color_of(item("profile_avatar_frame"), "border.color"), QColor(c.ring))
        << c.status;
    EXPECT_EQ(text("profile_status_label"), QString::fromUtf8(c.card_text)) << c.status;
    EXPECT_EQ(h::color_of(item("profile_status_label")), QColor(c.card_color)) << c.status;
  }
}

// Records what each button hands to the facade and compares the whole list at the end, so the
// order and the arguments are checked as well as the calls themselves.
TEST_F(ProfileScreenUi, AnotherUsersProfileOffersTheWayBackMessageAndReport) {
  show_other();
  std::vector<std::string> calls;
  // The back button asks for a profile reload through the facade. The recorder does not load
  // anything, so Bruno's profile stays on screen and its other buttons can still be clicked
  // afterwards.
  win->profile().on_reload_profile([&] { calls.push_back("reload"); });
  win->side_panel().on_open_chat([&](const std::string& id) { calls.push_back("chat " + id); });
  win->profile().on_report_profile(
      [&](const std::string& k, const std::string& t, const std::string& r) {
        // Joins kind, target and reason with spaces, so a report of Bruno for spam reads "report
        // user id-bruno spam".
        calls.push_back("report " + k + " " + t + " " + r);
      });
  EXPECT_EQ(text("profile_header_name"), QStringLiteral("Bruno Lima"));
  EXPECT_EQ(text("profile_handle"), QStringLiteral("@bruno"));
  // "Em jogo" can come only from the profile's own status here, because this test never sets the
  // window's presence.
  EXPECT_EQ(text("profile_presence_text"), QStringLiteral("Em jogo"));
  EXPECT_EQ(text("profile_back_message"),
            QStringLiteral("Você está visualizando o perfil público de @bruno"));
  for (auto name : {"inventory_section", "profile_account_actions", "profile_edit_button",
                    "friends_see_all", "founder_pack_button"})
    EXPECT_FALSE(exists(name)) << name;
  // The mutual friends section is shown with a zero count and its own empty text, not hidden, when
  // there are none.
  EXPECT_EQ(text("mutual_friends_title"), QStringLiteral("AMIGOS EM COMUM (0)"));
  EXPECT_EQ(text("mutual_friends_empty"), QStringLiteral("Nenhum amigo em comum."));
  // The avatar does not react on another user's profile.
  EXPECT_FALSE(item("profile_avatar_area")->property("enabled").toBool());

  h::click(item("profile_back_button"));
  h::click(item("profile_message_button"));
  h::click(item("profile_report_button"));
  ASSERT_TRUE(exists("profile_report_dialog"));
  EXPECT_EQ(text("report_title"), QStringLiteral("Denunciar perfil"));
  // Picking a reason is the whole dialog: it sends the report and closes, with no further button
  // to confirm.
  h::click(item("reason_spam"));
  h::polish();
  EXPECT_FALSE(exists("profile_report_dialog"));
  EXPECT_EQ(calls,
            (std::vector<std::string>{"reload", "chat id-bruno", "report user id-bruno spam"}));
}

// Follows the comment list and its composer through one session. The handlers just record, so
// every change of the list is made by the test, in the place of a backend's answer.
TEST_F(ProfileScreenUi, CommentsPostDeleteReportAndKeepAFailedDraft) {
  sign_in_own();
  std::vector<std::string> calls;
  win->profile().on_post_profile_comment(
      [&](const std::string& t) { calls.push_back("post " + t); });
  win->profile().on_delete_profile_comment(
      [&](const std::string& id) { calls.push_back("delete " + id); });
  win->on_open_profile([&](const std::string& id) { calls.push_back("open " + id); });

  // A count that disagrees with the model never shows both the empty card and rows.
  win->profile().set_profile_comment_count(3);
  h::polish();
  // The title takes its number from the count, while the empty card goes by the rows: with count 3
  // and no rows the title says 3 and the card still shows.
  EXPECT_EQ(text("profile_comments_title"), QStringLiteral("COMENTÁRIOS DO PERFIL (3)"));
  EXPECT_TRUE(exists("profile_comments_empty"));
  win->profile().set_profile_comments(
      rows<ui::ProfileCommentItem>({comment("c1", "carla", true), comment("c2", "bruno", false)}));
  win->profile().set_profile_comment_count(0);
  h::polish();
  // The reverse mismatch: count 0 with two rows must show the rows and no empty card.
  EXPECT_FALSE(exists("profile_comments_empty"));
  const auto authors = h::find_items(win->window()->contentItem(), "profile_comment_author");
  ASSERT_EQ(authors.size(), 2);
  EXPECT_EQ(h::text_of(authors[0]), QStringLiteral("Autor carla"));
  // The second author has no display name, so the username stands in for it.
  EXPECT_EQ(h::text_of(authors[1]), QStringLiteral("bruno"));
  // Two rows but one delete button, because only c1 was built with can_delete.
  EXPECT_EQ(h::find_items(win->window()->contentItem(), "profile_comment_delete").size(), 1);
  // Several rows share this name; the single lookup is used where any row will do, since both
  // comments carry the same time label.
  EXPECT_EQ(text("profile_comment_time"), QStringLiteral("• há 2 h"));
  // The letter beside the composer is the signed-in user's initial, not that of a comment's
  // author.
  EXPECT_EQ(text("profile_composer_letter"), QStringLiteral("A"));

  // The publish button wakes up with the first character; Enter and the button both post.
  EXPECT_EQ(h::color_of(item("profile_publish_button")), QColor(colors::kLine));
  // A click with an empty draft must post nothing. The check is the final list of calls, which
  // would otherwise start with a "post " entry.
  h::click(item("profile_publish_button"));
  auto* field = item("profile_comment_field");
  // The named field is a wrapper; its "input" property gives the item that holds the text and
  // takes the focus.
  auto* input = field->property("input").value<QQuickItem*>();
  // The surrounding blanks are deliberate: the handler has to receive the draft as typed,
  // untrimmed.
  input->setProperty("text", QStringLiteral("  olá  "));
  // The click above left the pointer on the publish button. It is moved away so that hovering
  // plays no part in the colour compared next.
  h::hover_away(win->window(), {5, 5});
  h::polish();
  EXPECT_TRUE(h::wait_until([&] {
    return h::color_of(item("profile_publish_button")) == QColor(colors::kBlueSelection);
  }));
  EXPECT_EQ(h::color_of(item("profile_publish_label")), QColor(colors::kWhite));
  // The key press is sent to the window, which passes it on to the focused item, so the input
  // needs the focus first.
  input->forceActiveFocus();
  QTest::keyClick(win->window(), Qt::Key_Return);
  // No answer yet (or a failed post): the draft stays.
  EXPECT_EQ(input->property("text").toString(), QStringLiteral("  olá  "));
  // Posts the kept draft a second time, now through the button. This accounts for the second
  // identical entry in the expected calls.
  h::click(item("profile_publish_button"));
  // Changes of the list that bring no new comment of the signed-in user keep the draft: another
  // user's comment arrives, then one is deleted.
  win->profile().set_profile_comments(
      rows<ui::ProfileCommentItem>({comment("c4", "bruno", false), comment("c1", "carla", true),
                                    comment("c2", "bruno", false)}));
  h::polish();
  EXPECT_EQ(input->property("text").toString(), QStringLiteral("  olá  "));
  win->profile().set_profile_comments(
      rows<ui::ProfileCommentItem>({comment("c4", "bruno", false)}));
  // The list shrinking to one comment of bruno's checks that a shorter list does not count as the
  // answer to the post either.
  h::polish();
  EXPECT_EQ(input->property("text").toString(), QStringLiteral("  olá  "));
  // The signed-in user's new comment shows up after the post: the draft is emptied.
  win->profile().set_profile_comments(rows<ui::ProfileCommentItem>({comment("c3", "alice", true)}));
  h::polish();
  EXPECT_EQ(input->property("text").toString(), QString());

  // After the last change c3 by alice is the sole row, so these lookups by name can only hit that
  // comment.
  h::click(item("profile_comment_author"));
  h::click(item("profile_comment_delete"));
  // Each post entry is "post " followed by the draft with its blanks, hence three spaces before
  // "olá" and two after it.
  EXPECT_EQ(calls, (std::vector<std::string>{"post   olá  ", "post   olá  ", "open id-alice",
                                             "delete c3"}));

  // The delete handler merely recorded its call, so c3 is still listed and can be reported.
  h::click(item("profile_comment_report"));
  ASSERT_TRUE(exists("profile_report_dialog"));
  EXPECT_EQ(text("report_title"), QStringLiteral("Denunciar comentário"));
  // The same dialog serves profiles and comments. The kind, here "profile_comment" and "user" for
  // a profile, decides the title, and the target is the comment's id, not its author's.
  EXPECT_EQ(screen()->property("report_kind").toString(), QStringLiteral("profile_comment"));
  EXPECT_EQ(screen()->property("report_target_id").toString(), QStringLiteral("c3"));
  // Clicks near the backdrop's corner, because the dialog itself covers the middle. That dismisses
  // the dialog without choosing a reason.
  h::click(item("report_backdrop"), {5, 5});
  EXPECT_FALSE(exists("profile_report_dialog"));
}

// Looks at the side cards empty first, then fills them, so each empty text is seen both present
// and gone.
TEST_F(ProfileScreenUi, FriendListsRecentGamesAndTheirEmptyTexts) {
  sign_in_own();
  std::vector<std::string> calls;
  win->on_open_profile([&](const std::string& id) { calls.push_back("open " + id); });
  win->side_panel().on_open_friends_window([&] { calls.push_back("friends"); });
  EXPECT_EQ(text("profile_friends_empty"), QStringLiteral("Nenhum amigo adicionado ainda."));
  EXPECT_EQ(text("recent_games_empty"), QStringLiteral("Nenhum jogo jogado ainda."));
  // Without a playtime text the total is left out altogether; it appears once
  // set_profile_playtime_text() has been given one.
  EXPECT_FALSE(exists("recent_games_total"));

  win->profile().set_profile_friends(
      rows<ui::FriendItem>({friend_row("bruno", "in_game"), friend_row("carla", "online"),
                            friend_row("davi", "away"), friend_row("eva", "busy")}));
  // Nine friends in the title against four rows in the model: the title must use the given count
  // and not the number of rows.
  win->profile().set_profile_friends_count(9);
  ui::RecentGameItem g;
  g.title = "Nebula Drift";
  g.playtime = "1,5 h";
  g.last_played = "ontem";
  win->profile().set_profile_recent_games(rows<ui::RecentGameItem>({g}));
  win->profile().set_profile_playtime_text("12 min");
  h::polish();
  EXPECT_EQ(text("profile_friends_title"), QStringLiteral("AMIGOS (9)"));
  EXPECT_FALSE(exists("profile_friends_empty"));
  const auto names = h::find_items(win->window()->contentItem(), "profile_friend_name");
  const auto presence = h::find_items(win->window()->contentItem(), "profile_friend_presence");
  const auto initials = h::find_items(win->window()->contentItem(), "profile_friend_initial");
  // Fatal because the loop below indexes the lists; going on with fewer rows would read past the
  // end.
  ASSERT_EQ(names.size(), 4);
  // In game, online and away have their own colour and text; anything else shows as offline.
  const auto boxes = h::find_items(win->window()->contentItem(), "profile_friend_initial_box");
  ASSERT_EQ(boxes.size(), 4);
  // The columns are name, presence text, presence colour, initial and the border colour of the
  // initial's box. Text and border differ for "online" (kBlueLight and kBlue) and for an offline
  // friend (kMuted and kBorderStrong).
  const std::tuple<const char*, const char*, const char*, const char*, const char*> expected[] = {
      {"Nome bruno", "Em jogo", colors::name<colors::kGreen>, "B", colors::name<colors::kGreen>},
      {"carla", "Online", colors::name<colors::kBlueLight>, "C", colors::name<colors::kBlue>},
      {"Nome davi", "Ausente", colors::name<colors::kAmber>, "U", colors::name<colors::kAmber>},
      {"Nome eva", "Offline", colors::name<colors::kMuted>, "E",
       colors::name<colors::kBorderStrong>},
  };
  // Row 2, davi, is the odd one: its avatar letter is empty, so the box shows "U" and not the
  // first letter of the name.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(h::color_of(boxes[i], "border.color"), QColor(std::get<4>(expected[i]))) << i;
    EXPECT_EQ(h::text_of(names[i]), QString::fromUtf8(std::get<0>(expected[i])));
    EXPECT_EQ(h::text_of(presence[i]), QString::fromUtf8(std::get<1>(expected[i])));
    EXPECT_EQ(h::color_of(presence[i]), QColor(std::get<2>(expected[i])));
    EXPECT_EQ(h::text_of(initials[i]), QString::fromUtf8(std::get<3>(expected[i])));
  }
  EXPECT_EQ(text("recent_game_title"), QStringLiteral("Nebula Drift"));
  // The detail line is put together from playtime and last_played with fixed words between them:
  // "1,5 h" and "ontem" give "1,5 h registradas  •  ontem".
  EXPECT_EQ(text("recent_game_detail"), QStringLiteral("1,5 h registradas  •  ontem"));
  EXPECT_EQ(text("recent_games_total"), QStringLiteral("12 min no total"));
  EXPECT_FALSE(exists("recent_games_empty"));

  // Several rows have this name; the lookup yields the first one, which is why bruno's id is
  // expected.
  h::click(item("profile_friend_row"));
  h::click(item("friends_see_all"));
  EXPECT_EQ(calls, (std::vector<std::string>{"open id-bruno", "friends"}));
}

// Plays both sides of the inventory: it clicks like a user and then sets the values a handler
// would answer with.
TEST_F(ProfileScreenUi, InventoryListSelectionClaimAndMessage) {
  sign_in_own();
  std::vector<std::string> calls;
  // The handler gets the row's index in the model, not the item's id, so the second row reports 1.
  win->profile().on_select_inventory_item(
      [&](int i) { calls.push_back("select " + std::to_string(i)); });
  win->profile().on_claim_starter_pack([&] { calls.push_back("claim"); });
  win->profile().set_inventory_items(rows<ui::InventoryItemView>(
      {item_view("i1", "Chapéu", "ÉPICO", QColor(colors::kPurple)),
       item_view("i2", "Estandarte", "RARO", QColor(colors::kBlueLight))}));
  win->profile().set_inventory_count(2);
  h::polish();
  EXPECT_EQ(text("inventory_title"), QStringLiteral("INVENTÁRIO & ITENS DA CONTA (2)"));
  EXPECT_EQ(text("inventory_detail_empty_text"), QStringLiteral("Selecione um item"));
  EXPECT_FALSE(exists("inventory_message"));
  const auto list = h::find_items(win->window()->contentItem(), "inventory_item_row");
  ASSERT_EQ(list.size(), 2);
  // The search starts at the row, not at the window, so it finds the detail text of that very
  // item.
  EXPECT_EQ(h::text_of(h::find_item(list[0], "inventory_item_detail")),
            QStringLiteral("ÉPICO • Cosmético"));
  EXPECT_EQ(h::color_of(list[0], "border.color"), QColor(colors::kBorder));

  h::click(list[1]);
  // The click alone only reports the index. The highlight and the detail are checked after the
  // test has set the answer below.
  EXPECT_EQ(calls.back(), "select 1");
  // The handler's answer: the selection shows as the highlight and the detail.
  win->profile().set_selected_inventory_index(1);
  // Highlight and detail come from separate values, an index and a full record. Whoever handles
  // the selection has to set both for the same item, or the detail would describe another row than
  // the one highlighted.
  win->profile().set_selected_inventory_item(
      ui::to_record(item_view("i2", "Estandarte", "RARO", QColor(colors::kBlueLight))));
  win->profile().set_inventory_item_selected(true);
  h::polish();
  // The row pointers found earlier are still good here because a selection does not replace the
  // model's rows.
  EXPECT_EQ(h::color_of(list[1]), QColor(colors::kLine));
  EXPECT_EQ(h::color_of(list[1], "border.color"), QColor(colors::kBlueLight));
  // border is a grouped property, an object of its own, so its width is read in a second step. A
  // selected row has a 2 px border.
  EXPECT_EQ(list[1]->property("border").value<QObject*>()->property("width").toInt(), 2);
  EXPECT_EQ(text("inventory_detail_name"), QStringLiteral("Estandarte"));
  EXPECT_EQ(text("inventory_detail_rarity"), QStringLiteral("RARO"));
  EXPECT_EQ(h::color_of(item("inventory_detail_rarity")), QColor(colors::kBlueLight));
  EXPECT_FALSE(exists("inventory_detail_empty"));

  // The claim: amber and clickable, inert while it runs, then green and inert.
  EXPECT_EQ(text("founder_pack_label"), QStringLiteral("RESGATAR PACOTE"));
  EXPECT_EQ(h::color_of(item("founder_pack_button")), QColor(colors::kAmber));
  h::click(item("founder_pack_button"));
  // The test changes nothing but the message between the first and the second click, and still
  // expects the second one to be ignored.
  win->profile().set_starter_pack_message("Resgatando Pacote de Fundador...");
  h::polish();
  EXPECT_EQ(text("inventory_message"), QStringLiteral("Resgatando Pacote de Fundador..."));
  h::click(item("founder_pack_button"));
  win->profile().set_starter_pack_claimed(true);
  win->profile().set_starter_pack_message("Pacote de Fundador resgatado com sucesso!");
  h::polish();
  EXPECT_EQ(text("founder_pack_label"), QStringLiteral("PACOTE RESGATADO"));
  EXPECT_EQ(h::color_of(item("founder_pack_button"), "border.color"), QColor(colors::kGreen));
  // Third click, now on a claimed pack. Together with the one made while the claim ran it must add
  // nothing, so the count below is 1 out of three clicks.
  h::click(item("founder_pack_button"));
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "claim"), 1);
  // The message stays in the muted colour for a success as well.
  EXPECT_EQ(h::color_of(item("inventory_message")), QColor(colors::kMuted));
  // The message is the title column's third line.
  EXPECT_GT(h::scene_rect(item("inventory_message")).top(),
            h::scene_rect(item("inventory_subtitle")).bottom() - 1);
}

// The edit form's buttons answer with their labels and its three text fields as text inputs:
// enabled, not read-only, their current text and their placeholder.
TEST_F(ProfileScreenUi, TheEditFormAnswersAccessibilityWithItsLabelsAndFields) {
  // Uses the complete own profile, so that all three fields hold a text. That keeps value and
  // placeholder apart in the checks below.
  sign_in_own();
  h::click(item("profile_edit_button"));
  ASSERT_TRUE(exists("profile_edit_form"));
  for (auto [name, label] :
       {std::pair{"profile_edit_cancel", "CANCELAR"}, {"profile_edit_save", "SALVAR ALTERAÇÕES"}}) {
    EXPECT_EQ(h::accessible_role(item(name)), QAccessible::Button) << name;
    EXPECT_EQ(h::accessible_text(item(name)), QString::fromUtf8(label)) << name;
  }
  struct Field {
    const char* name;
    const char* text;
    const char* placeholder;
  } fields[] = {{"profile_edit_name", "Alice Ramos", "Como você quer ser chamado..."},
                {"profile_edit_country", "Brasil", "Ou digite outro país..."},
                {"profile_edit_bio", "Exploradora de mundos abertos.",
                 "Escreva uma breve descrição sobre você..."}};
  for (const auto& f : fields) {
    SCOPED_TRACE(f.name);
    // The accessible element is a node inside the field's wrapper, so the role and the texts have
    // to be asked of that inner item.
    auto* node = h::find_item(item(f.name), "text_field_node");
    ASSERT_NE(node, nullptr);
    // Qt owns the returned interface, so it is not deleted here; null would mean that the item has
    // no accessible side.
    auto* iface = QAccessible::queryAccessibleInterface(node);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::EditableText);
    EXPECT_FALSE(iface->state().disabled);
    EXPECT_FALSE(iface->state().readOnly);
    EXPECT_EQ(iface->text(QAccessible::Value), QString::fromUtf8(f.text));
    // The accessible name is the placeholder even while the field is filled, so the field can
    // still be told apart by name.
    EXPECT_EQ(iface->text(QAccessible::Name), QString::fromUtf8(f.placeholder));
  }
}

// Opens the form several times in one window and follows each way out of it: saving, removing the
// photo, cancelling and signing out.
TEST_F(ProfileScreenUi, TheEditFormEditsTheShownValuesAndSavesFour) {
  sign_in_own();
  // One inner list per save, holding name, bio, country and a fourth value in the order of the
  // callback's arguments.
  std::vector<std::vector<std::string>> saves;
  int removed = 0;
  win->profile().on_save_profile(
      [&](const std::string& n, const std::string& b, const std::string& c, const std::string& a) {
        saves.push_back({n, b, c, a});
      });
  win->profile().on_remove_avatar([&] { ++removed; });
  // Emptied before the form opens, to show that the form offers "Brasil" when the profile has no
  // country.
  win->profile().set_profile_country("");
  h::polish();
  h::click(item("profile_edit_button"));
  ASSERT_TRUE(exists("profile_edit_form"));
  // Valid only while the form is open: the field is not checked for null, so after a close this
  // would dereference nothing.
  auto field_text = [&](const char* name) {
    return item(name)->property("input").value<QQuickItem*>()->property("text").toString();
  };
  EXPECT_EQ(field_text("profile_edit_name"), QStringLiteral("Alice Ramos"));
  EXPECT_EQ(field_text("profile_edit_bio"), QStringLiteral("Exploradora de mundos abertos."));
  EXPECT_EQ(field_text("profile_edit_country"), QStringLiteral("Brasil"));
  // Chip 0 stands for the preset "Brasil" and is drawn as selected; chip 2, "Portugal", is idle.
  EXPECT_EQ(h::color_of(item("country_chip_0")), QColor(colors::kBlueDark));
  EXPECT_EQ(h::color_of(item("country_chip_2")), QColor(colors::kHover));
  // 16.113: the title, captions and button labels are named by their texts.
  for (auto [name, label] : {std::pair{"profile_edit_title", "EDITAR PERFIL"},
                             {"profile_edit_name_label", "NOME DE EXIBIÇÃO (PERSONA NAME)"},
                             {"profile_edit_country_label", "PAÍS / REGIÃO"},
                             {"profile_edit_bio_label", "SOBRE VOCÊ (SUMÁRIO / BIO DO PERFIL)"},
                             {"profile_edit_cancel_label", "CANCELAR"},
                             {"profile_edit_save_label", "SALVAR ALTERAÇÕES"}})
    EXPECT_EQ(h::accessible_text(item(name)), QString::fromUtf8(label)) << name;
  // No photo: only cancel and save, at the right end of the 452 px row.
  EXPECT_FALSE(exists("remove_photo_button"));
  const QRectF card = h::scene_rect(item("profile_edit_card"));
  EXPECT_EQ(card.width(), 500);
  // The card is 500 px wide with 24 px of padding, which leaves the 452 px row. Save starts at 282
  // in it, so reaching the row's right end makes it 170 wide, and cancel begins 122 px before it.
  EXPECT_NEAR(h::scene_rect(item("profile_edit_cancel")).left() - card.left(), 24 + 160, 1);
  EXPECT_NEAR(h::scene_rect(item("profile_edit_save")).left() - card.left(), 24 + 282, 1);

  // Hover changes only an unselected chip's background; selection wins over hover. Fills fade
  // over 120 ms, border and label switch at once.
  const struct {
    // Each entry lists what a chip looks like with the pointer on it. Chip 2 is unselected and
    // takes the hover fill; chip 0 is selected and must keep its selected fill.
    const char* chip;
    const char* fill;
    const char* border;
    const char* label;
  } hovered[] = {{"country_chip_2", colors::name<colors::kLine>,
                  colors::name<colors::kBorderStrong>, colors::name<colors::kLight>},
                 {"country_chip_0", colors::name<colors::kBlueDark>, colors::name<colors::kBlue>,
                  colors::name<colors::kWhite>}};
  for (const auto& c : hovered) {
    auto* chip = item(c.chip);
    EXPECT_EQ(chip->property("fade").toInt(), 120) << c.chip;
    h::hover(chip);
    // The fill is waited for because it fades. The border and the label colour are read straight
    // afterwards, without a wait of their own.
    EXPECT_TRUE(h::wait_until([&] { return h::color_of(chip) == QColor(c.fill); })) << c.chip;
    EXPECT_EQ(h::color_of(chip, "border.color"), QColor(c.border)) << c.chip;
    EXPECT_EQ(h::color_of(h::find_item(chip, QStringLiteral("country_chip_label"))),
              QColor(c.label))
        << c.chip;
  }
  h::click(item("country_chip_2"));
  // Clicking a chip writes its country into the text field, and the chips' selection follows from
  // that text: chip 2 turns selected and chip 0 idle.
  EXPECT_EQ(field_text("profile_edit_country"), QStringLiteral("Portugal"));
  EXPECT_TRUE(h::wait_until(
      [&] { return h::color_of(item("country_chip_2")) == QColor(colors::kBlueDark); }));
  EXPECT_TRUE(
      h::wait_until([&] { return h::color_of(item("country_chip_0")) == QColor(colors::kHover); }));
  item("profile_edit_country")
      ->property("input")
      .value<QQuickItem*>()
      ->setProperty("text", QStringLiteral("brasil"));
  h::polish();
  // Lower-case "brasil" selects no chip, so the comparison with the preset is exact, and the typed
  // spelling is what gets saved.
  EXPECT_EQ(h::color_of(item("country_chip_0"), "border.color"), QColor(colors::kBorderStrong));
  EXPECT_TRUE(
      h::wait_until([&] { return h::color_of(item("country_chip_0")) == QColor(colors::kHover); }));
  item("profile_edit_name")
      ->property("input")
      .value<QQuickItem*>()
      ->setProperty("text", QStringLiteral(""));
  h::click(item("profile_edit_save"));
  // The form closes on save at once; it does not wait for the handler to report success.
  EXPECT_FALSE(exists("profile_edit_form"));
  ASSERT_EQ(saves.size(), 1u);
  // The cleared name is saved as an empty string and is not replaced by the old name or the
  // username. The fourth value is empty as well.
  EXPECT_EQ(saves[0],
            (std::vector<std::string>{"", "Exploradora de mundos abertos.", "brasil", ""}));

  // With a photo: "REMOVER FOTO", which removes and closes.
  QImage photo(64, 64, QImage::Format_ARGB32);
  // The picture's content does not matter. Having an avatar at all is what brings up the button
  // for removing it.
  photo.fill(QColor(colors::kBlue));
  win->set_user_avatar(photo);
  h::click(item("profile_edit_button"));
  ASSERT_TRUE(exists("remove_photo_button"));
  // Measured against the card rectangle from the first opening, which holds because the window has
  // not been resized since and the card reopens in the same place. This button sits at the row's
  // left end, 24 px in.
  EXPECT_NEAR(h::scene_rect(item("remove_photo_button")).left() - card.left(), 24, 1);
  EXPECT_EQ(h::color_of(item("remove_photo_button"), "border.color"),
            QColor::fromRgba(colors::kRedA80));
  // Hover tints only the background, fading over 120 ms.
  auto* remove = item("remove_photo_button");
  EXPECT_EQ(remove->property("fade").toInt(), 120);
  // Compared as 8-bit RGBA values: the idle background is fully transparent, with no red in it
  // yet.
  EXPECT_EQ(h::color_of(remove).rgba(), QColor(0, 0, 0, 0).rgba());
  h::hover(remove);
  EXPECT_TRUE(
      h::wait_until([&] { return h::color_of(remove) == QColor::fromRgba(colors::kRedA21); }));
  EXPECT_EQ(h::color_of(remove, "border.color"), QColor::fromRgba(colors::kRedA80));
  EXPECT_EQ(h::color_of(item("remove_photo_label")), QColor(colors::kRedLight));
  h::click(item("remove_photo_button"));
  // Removing the photo has a callback of its own and does not go through saving; the number of
  // saves is checked at the end.
  EXPECT_EQ(removed, 1);
  EXPECT_FALSE(exists("profile_edit_form"));

  // Cancel closes without saving; a sign-out elsewhere closes the form too.
  h::click(item("profile_edit_button"));
  h::click(item("profile_edit_cancel"));
  EXPECT_FALSE(exists("profile_edit_form"));
  h::click(item("profile_edit_button"));
  // The own profile has no report button, so the dialog is opened by setting its two properties
  // directly. It now stands open together with the edit form, and the sign-out has to close both.
  screen()->setProperty("report_kind", "user");
  screen()->setProperty("report_target_id", "id-alice");
  h::polish();
  ASSERT_TRUE(exists("profile_report_dialog"));
  win->set_logged_in(false);
  h::polish();
  EXPECT_FALSE(exists("profile_edit_form"));
  EXPECT_FALSE(exists("profile_report_dialog"));
  EXPECT_TRUE(exists("profile_login_prompt"));
  // Still the one save from the start: neither removing the photo, cancelling nor signing out may
  // store anything.
  EXPECT_EQ(saves.size(), 1u);
}

// Covers the avatar's hover state and upload lock as well as the account buttons further down the
// page, which are reached through the scrolling click().
TEST_F(ProfileScreenUi, AvatarHoverOverlayAndAccountActions) {
  win->window()->resize(1280, 1400);
  sign_in_own();
  std::vector<std::string> calls;
  win->profile().on_choose_avatar([&] { calls.push_back("choose"); });
  win->account().on_switch_account([&] { calls.push_back("switch"); });
  win->account().on_sign_out([&] { calls.push_back("sign out"); });
  win->side_panel().on_copy_friend_code([&] { calls.push_back("copy"); });
  EXPECT_FALSE(exists("profile_avatar_overlay"));
  h::hover(item("profile_avatar_area"));
  ASSERT_TRUE(exists("profile_avatar_overlay"));
  // The label holds a real line break, so the text is compared with "\n" in it.
  EXPECT_EQ(text("profile_avatar_overlay_label"), QStringLiteral("ALTERAR\nFOTO"));
  click("profile_avatar_area");
  win->profile().set_avatar_uploading(true);
  h::polish();
  // The pointer is still on the avatar, so the overlay stays and merely changes its label for the
  // duration of the upload.
  EXPECT_EQ(text("profile_avatar_overlay_label"), QStringLiteral("ENVIANDO..."));
  click("profile_avatar_area");  // ignored while uploading
  win->profile().set_avatar_uploading(false);
  h::hover_away(win->window(), {5, 5});
  click("profile_friend_code_button");
  click("profile_switch_account");
  click("profile_sign_out");
  // The avatar was clicked twice but "choose" appears once, which is the check that the click
  // during the upload was dropped.
  EXPECT_EQ(calls, (std::vector<std::string>{"choose", "copy", "switch", "sign out"}));
  // The two buttons sit at the ends of the content column (side margin 24).
  const QRectF column = h::scene_rect(item("profile_content_column"));
  // Compared with the content column and not with the window, so a change of the side margin shows
  // up only in the check of the column's left edge.
  EXPECT_NEAR(h::scene_rect(item("profile_switch_account")).left(), column.left(), 1);
  EXPECT_NEAR(h::scene_rect(item("profile_sign_out")).right(), column.right(), 1);
  EXPECT_NEAR(column.left(), 24, 1);
  // Reads the button's two colour properties directly, so neither hovering nor waiting for a fade
  // is needed.
  EXPECT_EQ(h::color_of(item("profile_sign_out"), "idleColor"), QColor(colors::kLine));
  EXPECT_EQ(h::color_of(item("profile_sign_out"), "hoverColor"), QColor(colors::kRedDark));
  EXPECT_EQ(h::scene_rect(item("profile_sign_out")).size(), QSizeF(170, 36));
}

}  // namespace

// The header's measures: each button is its label plus its icon, gap and side padding; the back
// button of another user's profile likewise; the report buttons tint red under the pointer.
TEST_F(ProfileScreenUi, HeaderButtonsKeepTheirPaddingsAndTheReportButtonsTintRed) {
  // Describes one button by the parts its width is made of. With extra 50 and gap 8, for example,
  // 42 px are left for the icon and both side paddings.
  struct Button {
    const char* name;
    const char* label;
    const char* icon;  // "": the icon is the first child of the button's inner row
    double extra;      // icon + gap + both paddings
    double gap;
  };
  // Checks that the button hugs its label. Its fatal assertions leave just this lambda, so a
  // missing button does not keep the following ones from being checked.
  auto check = [&](const Button& b) {
    SCOPED_TRACE(b.name);
    auto* button = item(b.name);
    auto* label = item(b.label);
    ASSERT_NE(button, nullptr);
    ASSERT_NE(label, nullptr);
    // Uses the label's implicit width, the room its text needs. A label squeezed or cut short by
    // its button would not pass.
    EXPECT_NEAR(button->width(), label->implicitWidth() + b.extra, 1.0);
    // With no icon name given, the first child of the label's parent is taken; value(0) gives null
    // for an empty list, which the next assertion catches.
    QQuickItem* icon = *b.icon ? item(b.icon) : label->parentItem()->childItems().value(0);
    ASSERT_NE(icon, nullptr);
    EXPECT_DOUBLE_EQ(h::scene_rect(label).left() - h::scene_rect(icon).right(), b.gap);
    // Icon and label are centred together.
    EXPECT_NEAR(h::scene_rect(icon).left() - h::scene_rect(button).left(),
                h::scene_rect(button).right() - h::scene_rect(label).right(), 1.0);
  };
  sign_in_own();
  for (const Button& b : {Button{"profile_edit_button", "profile_edit_button_label",
                                 "profile_edit_button_icon", 50, 8},
                          Button{"profile_friend_code_button", "profile_friend_code_button_label",
                                 "profile_friend_code_button_icon", 44, 6}})
    check(b);
  // The width check above ran with this label. An account id of another length changes the
  // button's width but not the difference of 44.
  EXPECT_EQ(text("profile_friend_code_button_label"), QStringLiteral("#1001"));
  // The friend code button sits 10 px after the edit button.
  EXPECT_DOUBLE_EQ(h::scene_rect(item("profile_friend_code_button")).left() -
                       h::scene_rect(item("profile_edit_button")).right(),
                   10);

  // Switches the same window from the own profile to Bruno's, so the message and back buttons are
  // measured after the header has changed over.
  show_other();
  for (const Button& b : {Button{"profile_message_button", "profile_message_button_label",
                                 "profile_message_button_icon", 50, 8},
                          Button{"profile_back_button", "profile_back_label", "", 42, 6}})
    check(b);

  // The profile's report button is there already; a comment row is needed for the second kind of
  // report button. It cannot be deleted, so reporting is its remaining action.
  win->profile().set_profile_comments(
      rows<ui::ProfileCommentItem>({comment("c1", "carla", false)}));
  h::polish();
  for (const char* name : {"profile_report_button", "profile_comment_report"}) {
    SCOPED_TRACE(name);
    auto* button = item(name);
    ASSERT_NE(button, nullptr);
    auto* icon = h::find_item(button, "report_flag_icon");
    // Idle means fully transparent, so alpha alone is checked; the colour beneath a zero alpha has
    // no visible effect.
    EXPECT_EQ(h::color_of(button).alpha(), 0);
    EXPECT_EQ(h::color_of(icon), QColor(colors::kMuted));
    h::hover(button);
    EXPECT_TRUE(
        h::wait_until([&] { return h::color_of(button) == QColor::fromRgba(colors::kRedA21); }));
    // The icon's colour is read right after the background has reached its tint, with no wait of
    // its own.
    EXPECT_EQ(h::color_of(icon), QColor(colors::kRedLight));
    // Moving away checks that the tint fades out again and leaves the pointer clear for the next
    // button.
    h::hover_away(win->window(), {5, 5});
    EXPECT_TRUE(h::wait_until([&] { return h::color_of(button).alpha() == 0; }));
  }
}

// The header card's fill runs at 135 degrees: colours agree along each anti-diagonal (x + y the
// same), darken towards the bottom-right, and the border frames it with 10 px corners.
TEST_F(ProfileScreenUi, TheHeaderCardFillRunsAtOneHundredThirtyFiveDegrees) {
  // Works on the painted pixels and not on properties, because the direction of a gradient shows
  // only in the picture.
  sign_in_own();
  auto* card = item("profile_header_card");
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(h::color_of(item("profile_header_frame"), "border.color"),
            QColor(colors::kBorderStrong));
  EXPECT_EQ(item("profile_header_frame")->property("radius").toDouble(), 10);
  const QImage shot = h::grab(win->window());
  const QRectF r = h::scene_rect(card);
  // The picture is in device pixels while the items are in logical ones. At a ratio of 2, a card
  // starting at 24 and an offset of 4 lead to pixel (24 + 4) * 2 = 56.
  const double dpr = shot.devicePixelRatio();
  auto at = [&](double x, double y) {
    return shot.pixelColor(static_cast<int>((r.left() + x) * dpr),
                           static_cast<int>((r.top() + y) * dpr));
  };
  // The sum of the three channels, 0 to 765. A tolerance of 3 thus allows about one step per
  // channel.
  auto lightness = [](QColor c) { return c.red() + c.green() + c.blue(); };
  // Points on empty areas of the card: the divider's row and the space right of the buttons.
  const double y0 = 4, d = 120;
  // Starts 300 px before the right edge, so that the furthest point, x0 + 2 * d, is still 60 px
  // inside the card.
  const double x0 = r.width() - 300;
  // Each pair has the same x + y: (x0 + 120, 4) and (x0, 124) both sum to x0 + 124, and the second
  // pair to x0 + 244. At 135 degrees such points share one colour.
  struct Pair {
    QPointF a, b;
  } same[] = {{{x0 + d, y0}, {x0, y0 + d}}, {{x0 + 2 * d, y0}, {x0 + d, y0 + d}}};
  for (const auto& p : same)
    EXPECT_NEAR(lightness(at(p.a.x(), p.a.y())), lightness(at(p.b.x(), p.b.y())), 3)
        << p.a.x() << "," << p.a.y();
  // Along a row the colour changes too (a vertical fill would keep it).
  EXPECT_GT(lightness(at(30, y0)), lightness(at(r.width() - 30, y0)) + 6);
  // The same column 120 px further down is darker. Together with the check along the row this
  // rules out a purely horizontal fill as well as a vertical one.
  EXPECT_GT(lightness(at(x0, y0)), lightness(at(x0, y0 + d)));
  // Ends of the line: the top-left is near kLine, the bottom-right near kBar.
  EXPECT_NEAR(lightness(at(12, 12)), 3 * 0x22, 6);
  // The expected sums are 3 * 0x22 = 102 at the start and 3 * 0x15 = 63 at the end. Both points
  // lie 12 px inside the edges, clear of the rounded corners and the border.
  EXPECT_NEAR(lightness(at(r.width() - 12, r.height() - 12)), 3 * 0x15, 6);
}

// A short comment keeps its header compact (the buttons follow the time); a long one takes the
// row's whole width less 72 and wraps.
TEST_F(ProfileScreenUi, CommentRowsHugShortTextsAndWrapLongOnes) {
  sign_in_own();
  ui::ProfileCommentItem short_one = comment("c1", "carla", true);
  short_one.content = "Oi";
  // Deletable as well, so both rows have a delete button and deletes[i] belongs to the same row as
  // columns[i].
  ui::ProfileCommentItem long_one = comment("c2", "bruno", true);
  // Sixty letters without a break followed by forty words of eight characters make 380 characters,
  // with one long unbreakable run at the start.
  long_one.content = std::string(60, 'x');
  for (int i = 0; i < 40; ++i) long_one.content += " palavra";
  win->profile().set_profile_comments(rows<ui::ProfileCommentItem>({short_one, long_one}));
  h::polish();
  const auto columns = h::find_items(win->window()->contentItem(), "profile_comment_column");
  const auto reports = h::find_items(win->window()->contentItem(), "profile_comment_report");
  const auto deletes = h::find_items(win->window()->contentItem(), "profile_comment_delete");
  const auto times = h::find_items(win->window()->contentItem(), "profile_comment_time");
  const auto texts = h::find_items(win->window()->contentItem(), "profile_comment_content");
  // The lists are indexed by row below, so a wrong number of rows has to stop the test here.
  ASSERT_EQ(columns.size(), 2);
  ASSERT_EQ(reports.size(), 2);
  ASSERT_EQ(deletes.size(), 2);
  // The widest a comment's column may get: its parent's width less the 72 px that are not
  // available to it.
  const double full = columns[0]->parentItem()->width() - 72;
  // Short: the report button right after the time, the delete button right after it.
  EXPECT_LT(columns[0]->width(), full);
  // The buttons follow without a gap: the left edge of one is the right edge of the item before
  // it.
  EXPECT_NEAR(h::scene_rect(reports[0]).left(), h::scene_rect(times[0]).right(), 0.5);
  EXPECT_NEAR(h::scene_rect(deletes[0]).left(), h::scene_rect(reports[0]).right(), 0.5);
  // Long: the whole width, the delete button at the right end, the report button halfway.
  EXPECT_DOUBLE_EQ(columns[1]->width(), full);
  EXPECT_NEAR(h::scene_rect(deletes[1]).right(), h::scene_rect(columns[1]).right(), 0.5);
  // Halfway means equal gaps on both sides of the report button, so the free space of the row is
  // shared evenly.
  EXPECT_NEAR(h::scene_rect(reports[1]).left() - h::scene_rect(times[1]).right(),
              h::scene_rect(deletes[1]).left() - h::scene_rect(reports[1]).right(), 1.0);
  // The short text is one line high, so the long one must take up more than three such lines,
  // which shows that it wraps.
  EXPECT_GT(texts[1]->height(), 3 * texts[0]->height());
  EXPECT_DOUBLE_EQ(texts[1]->width(), full);
}

// What assistive technology finds on the page: the header's four texts, the comments title with
// its icon, the comment field, the composer's letter, the publish button's icon and text, and the
// side cards' titles and status text, each with its role and its text as shown, following changes
// of the counts; the comment field takes its value from an accessibility action as from typing.
TEST_F(ProfileScreenUi, ThePageAnswersAssistiveTechnology) {
  sign_in_own();
  // One expected element: the item's name, the role it must report and the text it must answer
  // with.
  struct Node {
    const char* name;
    QAccessible::Role role;
    const char* label;  // nullptr: no label
  };
  // These are the values of sign_in_own() with no comments or friends set, hence the zero counts.
  // The icons have no label, so assistive technology gets their role and an empty text.
  const Node nodes[] = {
      {"profile_header_name", QAccessible::StaticText, "Alice Ramos"},
      {"profile_handle", QAccessible::StaticText, "@alice"},
      {"profile_presence_text", QAccessible::StaticText, "Disponível"},
      {"profile_bio", QAccessible::StaticText, "Exploradora de mundos abertos."},
      {"profile_comments_title_icon", QAccessible::Graphic, nullptr},
      {"profile_comments_title", QAccessible::StaticText, "COMENTÁRIOS DO PERFIL (0)"},
      {"profile_composer_letter", QAccessible::StaticText, "A"},
      {"profile_publish_icon", QAccessible::Graphic, nullptr},
      {"profile_publish_label", QAccessible::StaticText, "PUBLICAR COMENTÁRIO"},
      {"recent_games_title", QAccessible::StaticText, "JOGOS RECENTES"},
      {"profile_status_title", QAccessible::StaticText, "STATUS ATUAL"},
      {"profile_status_label", QAccessible::StaticText, "Online no HalvoLauncher"},
      {"profile_friends_title", QAccessible::StaticText, "AMIGOS (0)"},
  };
  for (const auto& n : nodes) {
    SCOPED_TRACE(n.name);
    // Fatal, since role and text are asked of the item next; a name missing from the page ends the
    // test here, with the name in the trace.
    ASSERT_NE(item(n.name), nullptr);
    EXPECT_EQ(h::accessible_role(item(n.name)), n.role);
    EXPECT_EQ(h::accessible_text(item(n.name)), n.label ? QString::fromUtf8(n.label) : QString());
  }
  auto* node = h::find_item(item("profile_comment_field"), "text_field_node");
  ASSERT_NE(node, nullptr);
  auto* field = QAccessible::queryAccessibleInterface(node);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->role(), QAccessible::EditableText);
  // The field is still empty here and answers with its placeholder as its name; its value is
  // checked once a text has been set.
  EXPECT_EQ(field->text(QAccessible::Name), QStringLiteral("Deixe um comentário neste perfil..."));
  // Cards, scroll view and touch areas stay out of the tree.
  for (const char* name : {"profile_scroll", "profile_header_card", "profile_header_frame",
                           "profile_header_background", "profile_composer", "profile_status_card",
                           "profile_avatar_area", "profile_status_dot", "profile_bio_box"})
    EXPECT_FALSE(h::is_accessible(item(name))) << name;

  // Labels follow the counts.
  win->profile().set_profile_comment_count(4);
  // Only the counts change, not the rows, so the accessible texts must be following the same
  // numbers as the visible titles.
  win->profile().set_profile_friends_count(12);
  h::polish();
  EXPECT_EQ(h::accessible_text(item("profile_comments_title")),
            QStringLiteral("COMENTÁRIOS DO PERFIL (4)"));
  EXPECT_EQ(h::accessible_text(item("profile_friends_title")), QStringLiteral("AMIGOS (12)"));

  // Setting the value is typing: the draft and the publish button follow.
  field->setText(QAccessible::Value, QStringLiteral("Boa partida!"));
  // Lets the new value reach the page before it is read back in two places: the page's draft
  // property and the accessible value itself.
  h::polish();
  EXPECT_EQ(screen()->property("new_comment_text").toString(), QStringLiteral("Boa partida!"));
  EXPECT_EQ(field->text(QAccessible::Value), QStringLiteral("Boa partida!"));
  // The publish button wakes up for a text set this way exactly as it does for a typed one; its
  // colour is waited for, not read at once.
  EXPECT_TRUE(h::wait_until([&] {
    return h::color_of(item("profile_publish_button")) == QColor(colors::kBlueSelection);
  }));
}

// Values that arrive after the page is shown (as the fill from the backend does) lay the header
// out afresh: the chip 10 px after the name, the presence row's cells 8 px apart in order, the
// bio box as tall as its text and padding.
TEST_F(ProfileScreenUi, TheHeaderFollowsValuesThatArriveAfterItIsShown) {
  // Shows the page with nothing but the login set, the reverse of sign_in_own(), and leaves
  // profile_is_own at its starting value. Positions computed for the empty texts must then be
  // corrected as the values come in.
  win->set_logged_in(true);
  win->set_current_page(3);
  h::polish();
  win->set_user_display_name("Alice Ramos");
  win->set_user_name("alice");
  win->set_user_account_id(1001);
  win->set_presence_status("online");
  win->profile().set_profile_country("Brasil");
  win->profile().set_profile_bio("Exploradora de mundos abertos.");
  h::wait_for_animations();
  EXPECT_NEAR(h::scene_rect(item("profile_country_chip")).left() -
                  h::scene_rect(item("profile_header_name")).right(),
              10, 1.0);
  // In the order they stand on screen; the loop measures each cell against the one before it,
  // three gaps in all.
  const char* row[] = {"profile_handle", "profile_account_code", "profile_presence_dot",
                       "profile_presence_text"};
  for (int i = 1; i < 4; ++i) {
    SCOPED_TRACE(row[i]);
    EXPECT_NEAR(h::scene_rect(item(row[i])).left() - h::scene_rect(item(row[i - 1])).right(), 8,
                1.0);
  }
  // Uses the text's implicit height, so a box still sized for the empty or placeholder bio would
  // fail. The padding takes 16 px of the height and 24 px of the width.
  EXPECT_NEAR(item("profile_bio_box")->height(), item("profile_bio")->implicitHeight() + 16, 1.0);
  EXPECT_NEAR(item("profile_bio")->width(), item("profile_bio_box")->width() - 24, 1.0);
}

// The edit card: centred with at least 24 px above and below in a tall page; in a page shorter
// than it, held to the page's height less 48 but not below its minimum (the three fields at
// 32 px), 24 px from the top; 500 px wide, centred in the band 24 px in from the window's sides.
TEST_F(ProfileScreenUi, TheEditCardKeepsItsHeightAndCentresInThePage) {
  // The three window sizes cover a page with room to spare, a larger one, and one too short for
  // the card.
  struct Case {
    int window_width, window_height;
  };
  for (const Case c : {Case{1280, 900}, Case{1600, 1000}, Case{1280, 420}}) {
    SCOPED_TRACE(testing::Message() << c.window_width << "x" << c.window_height);
    win->window()->resize(c.window_width, c.window_height);
    sign_in_own();
    // The form stays open from one size to the next, so the button is clicked only in the first
    // round. Later rounds check that the open card follows the resize.
    if (!exists("profile_edit_card")) h::click(item("profile_edit_button"));
    h::wait_for_animations();
    auto* card = item("profile_edit_card");
    auto* form = item("profile_edit_form");
    ASSERT_NE(card, nullptr);
    ASSERT_NE(form, nullptr);
    const QRectF r = h::scene_rect(card);
    const QRectF area = h::scene_rect(form);
    // The height the card would like: its content plus 24 px of padding at the top and at the
    // bottom.
    const double natural = card->childItems().value(0)->implicitHeight() + 48;
    // The card can give way only through its three fields, each down to 32 px. If a field wants 40
    // px, for example, the minimum is 3 * 8 = 24 px below the natural height.
    const double minimum = natural - 3 * (item("profile_edit_name")->implicitHeight() - 32);
    // The order of the clamps matters: the minimum wins over the page. With natural 520, minimum
    // 496 and an area of 420, min gives 372 and max raises it to 496, so the card is then taller
    // than the room it has.
    EXPECT_DOUBLE_EQ(r.height(), std::max(minimum, std::min(natural, area.height() - 48)));
    EXPECT_DOUBLE_EQ(r.width(), 500);
    // Half of the spare height is added to the 24 px margin. When the card does not fit, the spare
    // is cut off at 0 and the card starts exactly 24 px from the top.
    EXPECT_NEAR(r.top() - area.top(), 24 + std::max(area.height() - 48 - r.height(), 0.0) / 2, 1.0);
    // For a 1280 px window this is 24 + (1280 - 48 - 500) / 2 = 390, and for 1600 px it is 550.
    EXPECT_NEAR(r.left(), 24 + std::max(c.window_width - 48 - 500, 0) / 2.0, 1.0);
  }
  // The save and close buttons fade under the pointer.
  EXPECT_EQ(item("profile_edit_save")->property("fade").toInt(), 120);
  EXPECT_EQ(item("profile_edit_close")->property("fade").toInt(), 120);
}
