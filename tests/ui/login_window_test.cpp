// The login window loaded offscreen: frameless 480 x 570, the page rule, the picker's rows and
// buttons (kept inside the card under a long error), the sign-in card's tabs, forms and busy
// state, plain-text errors and password fields that never report their text.
#include "handlers/auth/login_window.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "support/ui/harness.h"
#include "ui/row_model.h"
#include "ui/theme_colors.h"
#include "ui/windows/login_window.h"

namespace hl = halvolauncher;
namespace ui = halvolauncher::ui;
namespace h = halvotest::ui;
namespace colors = halvolauncher::ui::colors;
using hl::handlers::auth::SavedAccountItem;

// Drives the login window through its setters, simulated input and accessibility interfaces, and
// checks what it shows and which callbacks it raises. The fixture opens a fresh window per test;
// the flags for the login form and for saved accounts decide whether the account picker or the
// sign-in card exists. Changing a flag or tab can replace the items on the page, so tests polish
// the layout after a change and then look the items up by name. Positions are checked against the
// fixed 480 x 570 window, whose page area ends at y = 546.
int main(int argc, char** argv) { return h::run_ui_tests(argc, argv); }

namespace {

// Wraps the rows in a new shared model, the form in which the window takes its accounts.
std::shared_ptr<ui::RowModel<SavedAccountItem>> accounts(std::vector<SavedAccountItem> rows) {
  auto model = std::make_shared<ui::RowModel<SavedAccountItem>>();
  model->set_rows(std::move(rows));
  return model;
}

// The second account has an empty display name on purpose: its row has to fall back to the user
// name. The ids u-1 and u-2 are what the select and remove callbacks report.
const std::vector<SavedAccountItem> kTwo = {
    {"A", "Alice Andrade", "alice@example.com", "u-1", "alice"},
    {"B", "", "bruno@example.com", "u-2", "bruno"},
};

class LoginWindowUi : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed creation ends SetUp at the assertion, and GoogleTest then skips the test body, so
    // win is filled whenever a test runs.
    auto w = ui::LoginWindow::create();
    ASSERT_TRUE(w.has_value()) << w.error().chain();
    win.emplace(std::move(*w));
    win->show();
    ASSERT_TRUE(h::show_and_expose(win->window()));
    // Parks the pointer 10 px from the right and bottom edges, so that no control under test
    // starts out hovered.
    h::hover_away(win->window(), {470, 560});
  }
  // Returns the item currently in the window under that object name. Tests compare the result with
  // nullptr to learn that a page or form is absent, so pointers should be fetched again after a
  // page change.
  QQuickItem* item(const char* name) {
    return h::find_item(win->window(), QString::fromUtf8(name));
  }
  // Brings up the picker: it needs saved accounts present and the login form off, so both flags
  // are set along with the model. A test that wants the sign-in card with a back link calls this
  // first and then turns the form on.
  void with_accounts(std::vector<SavedAccountItem> rows) {
    win->set_saved_accounts(accounts(std::move(rows)));
    win->set_has_saved_accounts(true);
    win->set_show_login_form(false);
    h::polish();
  }
  std::optional<ui::LoginWindow> win;
};

TEST_F(LoginWindowUi, AFramelessFixedWindowWithACard) {
  QQuickWindow* w = win->window();
  EXPECT_EQ(w->title(), QStringLiteral("Entrar no HalvoLauncher"));
  EXPECT_TRUE(w->flags() & Qt::FramelessWindowHint);
  EXPECT_EQ(w->size(), QSize(480, 570));
  // Minimum and maximum both equal the size, which is what keeps the window from being resized.
  EXPECT_EQ(w->minimumSize(), QSize(480, 570));
  EXPECT_EQ(w->maximumSize(), QSize(480, 570));
  // The window's own background is fully transparent, so the area outside the frame's 12 px
  // rounded corners shows what lies behind the window.
  EXPECT_EQ(w->color().alpha(), 0);
  auto* frame = item("login_frame");
  EXPECT_EQ(h::color_of(frame), QColor(colors::kBar));
  EXPECT_DOUBLE_EQ(frame->property("radius").toDouble(), 12);
  EXPECT_TRUE(frame->clip());
  // The accent line is the card's first child, 2 px along the top.
  auto children = frame->childItems();
  ASSERT_FALSE(children.isEmpty());
  EXPECT_EQ(children.first()->objectName(), QStringLiteral("login_accent_line"));
  EXPECT_EQ(h::scene_rect(children.first()), QRectF(0, 0, 480, 2));
  // The margins add up: 24 + 432 + 24 = 480 across. The title row ends at 52, the page starts 14
  // px lower at 66 and ends at 546, 24 px above the window's bottom edge.
  EXPECT_EQ(h::scene_rect(item("login_title_row")), QRectF(24, 24, 432, 28));
  EXPECT_EQ(h::scene_rect(item("login_page")), QRectF(24, 66, 432, 480));
  // The title-bar buttons have no border.
  EXPECT_EQ(item("login_close")->property("border").value<QObject*>()->property("width").toDouble(),
            0);
}

// The title bar as a screen reader meets it, ahead of the page: an unnamed image, the texts
// "HALVOLAUNCHER" and "AUTENTICAÇÃO", then the two buttons' icons as unnamed images; no button,
// no action, no other string property.
// Its logos (the frame's, the card's and the picker's) are drawn without Qt Quick's Image, which
// loads every image plugin to list the formats; ctest runs each test in a process of its own.
TEST_F(LoginWindowUi, ItsLogosShowWithoutLoadingAnyImagePlugin) {
  // The accounts are loaded before the form is turned on, so the picker page has been set up as
  // well as the sign-in card by the time the loaded libraries are inspected.
  with_accounts(kTwo);
  win->set_show_login_form(true);
  h::polish();
  for (auto name : {"login_logo", "login_card_logo"}) {
    auto* logo = item(name);
    ASSERT_NE(logo, nullptr) << name;
    EXPECT_EQ(logo->property("sourceSize").toSize(), QSize(256, 256)) << name;
  }
  // The logo's blue square is drawn in its box.
  const QImage shot = h::grab(win->window());
  const QColor blue =
      h::pixel(shot, h::scene_rect(item("login_card_logo")).center() + QPointF(0, 16));
  // The sample lies 16 px below the logo's centre. Asking for blue to exceed red by more than 40
  // rules out white, grey and black, where the two are equal, without fixing an exact shade.
  EXPECT_GT(blue.blue(), blue.red() + 40) << blue.name().toStdString();
  // On Linux this file lists what is mapped into the process, shared libraries with their paths
  // included, so a loaded image plugin would appear with its directory name.
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);)
    EXPECT_EQ(line.find("/imageformats/"), std::string::npos) << line;
}

TEST_F(LoginWindowUi, TheTitleBarToAssistiveTechnology) {
  struct Node {
    QAccessible::Role role;
    QString name;
    QAccessibleInterface* at;
  };
  // The accessible tree flattened in the order a depth-first walk meets it: a parent comes before
  // its children, and the window itself is not included.
  std::vector<Node> nodes;
  // A std::function and not a plain lambda, because the body has to call itself by name.
  std::function<void(QAccessibleInterface*)> visit = [&](QAccessibleInterface* at) {
    for (int i = 0; i < at->childCount(); ++i) {
      if (QAccessibleInterface* c = at->child(i)) {
        nodes.push_back({c->role(), c->text(QAccessible::Name), c});
        visit(c);
      }
    }
  };
  visit(QAccessible::queryAccessibleInterface(win->window()));
  const std::pair<QAccessible::Role, QString> expected[] = {
      {QAccessible::Graphic, QString()},
      {QAccessible::StaticText, QStringLiteral("HALVOLAUNCHER")},
      {QAccessible::StaticText, QString::fromUtf8("AUTENTICAÇÃO")},
      {QAccessible::Graphic, QString()},
      {QAccessible::Graphic, QString()},
  };
  // The loop below and the later use of nodes[4] index without further checks, so fewer than five
  // nodes must stop the test here. More are fine: the page's own nodes follow the title bar's.
  ASSERT_GE(nodes.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(nodes[i].role, expected[i].first);
    EXPECT_EQ(nodes[i].name, expected[i].second);
    EXPECT_EQ(nodes[i].at->text(QAccessible::Description), QString());
    EXPECT_EQ(nodes[i].at->text(QAccessible::Value), QString());
    // Qt Quick offers its focus request on every text; no element offers anything else.
    auto* actions = nodes[i].at->actionInterface();
    QStringList names = actions ? actions->actionNames() : QStringList();
    names.removeAll(QAccessibleActionInterface::setFocusAction());
    EXPECT_TRUE(names.isEmpty()) << names.join(",").toStdString();
  }
  // Covers the whole walk, the page included, not just the five title-bar nodes.
  for (const auto& n : nodes) EXPECT_NE(n.role, QAccessible::Button) << n.name.toStdString();
  // The close icon's default action, asked for anyway, does not close the window.
  const QRectF icon = h::scene_rect(item("login_close_icon"));
  // Ties the fifth node to the close icon by position, since it has no name to check: both centres
  // must be the same point on the screen.
  EXPECT_EQ(nodes[4].at->rect().center(), win->window()->mapToGlobal(icon.center().toPoint()));
  int closes = 0;
  win->on_close([&] { ++closes; });
  auto* actions = nodes[4].at->actionInterface();
  ASSERT_NE(actions, nullptr);
  actions->doAction(QAccessibleActionInterface::pressAction());
  // Delivers anything the action may have queued, so that a late close call would be counted
  // before the check.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(closes, 0);
}

// Walks the truth table of the two flags. The picker appears for one pair, form off and accounts
// present; the other three give the sign-in card. The back link needs the card and saved accounts
// together, so it shows for true/true and is absent for true/false and false/false.
TEST_F(LoginWindowUi, ExactlyOnePageByTheRule) {
  struct Case {
    bool show_login_form;
    bool has_saved_accounts;
    bool picker;
  } cases[] = {
      {false, true, true}, {false, false, false}, {true, true, false}, {true, false, false}};
  for (const auto& c : cases) {
    win->set_show_login_form(c.show_login_form);
    win->set_has_saved_accounts(c.has_saved_accounts);
    h::polish();
    // Comparing presence with the expected flag checks both directions, and the negated flag on
    // the next line makes the two pages exclude each other.
    EXPECT_EQ(item("account_picker") != nullptr, c.picker);
    EXPECT_EQ(item("login_card") != nullptr, !c.picker);
    EXPECT_EQ(item("back_link") != nullptr, !c.picker && c.has_saved_accounts);
  }
}

// A name and an e-mail longer than the row end in an ellipsis before the remove button: one line
// each, never over the cross nor out of the row (the fixed window has one size).
TEST_F(LoginWindowUi, LongAccountTextsAreElidedBeforeTheRemoveButton) {
  // 120 wide letters for the name, and an e-mail of 90 + 12 = 102 characters, both far too long
  // for a 432 px page.
  const std::string long_name(120, 'N');
  with_accounts({{"N", long_name, std::string(90, 'e') + "@example.com", "u-1", "nome"}});
  QQuickItem* title = item("saved_account_title");
  QQuickItem* subtitle = item("saved_account_subtitle");
  QQuickItem* cross = item("remove_button");
  ASSERT_TRUE(title && subtitle && cross);
  for (QQuickItem* text : {title, subtitle}) {
    SCOPED_TRACE(text->objectName().toStdString());
    // Text sets truncated when it had to elide, so this fails if the text fits or simply
    // overflows.
    EXPECT_TRUE(text->property("truncated").toBool());
    EXPECT_EQ(text->property("lineCount").toInt(), 1);
    EXPECT_LE(h::scene_rect(text).right(), h::scene_rect(cross).left());
    // The cross's parent stands for the row here; both texts must stay between its top and bottom.
    EXPECT_GE(h::scene_rect(text).top(), h::scene_rect(cross->parentItem()).top());
    EXPECT_LE(h::scene_rect(text).bottom(), h::scene_rect(cross->parentItem()).bottom());
  }
}

TEST_F(LoginWindowUi, ThePickerRowsAndButtons) {
  with_accounts(kTwo);
  // Item names repeat from row to row, so the rows are told apart by their place in the list
  // found, which follows the model's order.
  auto rows = h::find_items(item("account_picker"), QStringLiteral("saved_account_title"));
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(h::text_of(rows[0]), QStringLiteral("Alice Andrade"));
  EXPECT_EQ(h::text_of(rows[1]), QStringLiteral("bruno"));  // no display name: the user name
  auto subtitles = h::find_items(item("account_picker"), QStringLiteral("saved_account_subtitle"));
  EXPECT_EQ(h::text_of(subtitles[1]), QStringLiteral("@bruno • bruno@example.com"));
  EXPECT_DOUBLE_EQ(h::scene_rect(item("account_list")).height(), 220);

  std::vector<std::string> selected, removed;
  win->on_select_saved_account([&](const std::string& id) { selected.push_back(id); });
  win->on_remove_saved_account([&](const std::string& id) { removed.push_back(id); });
  auto areas = h::find_items(item("account_picker"), QStringLiteral("saved_account_area"));
  // The click goes to row 1 and the removal below to row 0. If the cross also selected its row,
  // selected would hold u-2 and u-1 and the comparison would fail.
  h::click(areas[1]);
  auto crosses = h::find_items(item("account_picker"), QStringLiteral("remove_area"));
  h::click(crosses[0]);
  EXPECT_EQ(selected, std::vector<std::string>{"u-2"});
  EXPECT_EQ(removed, std::vector<std::string>{"u-1"});  // the cross never also selects

  // Hovering a row outlines it in blue.
  auto* row = areas[0]->parentItem();
  h::hover(areas[0], {40, 30});
  EXPECT_TRUE(
      h::wait_until([&] { return h::color_of(row, "border.color") == QColor(colors::kBlue); }));

  int closes = 0;
  win->on_close([&] { ++closes; });
  h::click(item("quit_button"));
  EXPECT_EQ(closes, 1);

  // While busy, a row click and add-account do nothing.
  win->set_busy(true);
  h::polish();
  h::click(areas[0]);
  h::click(item("add_account_button"));
  EXPECT_EQ(selected.size(), 1u);
  EXPECT_FALSE(win->state().show_login_form());
  win->set_busy(false);

  // An error and the sign-up tab are set first so that the resets can be seen: add-account has to
  // open the form, clear the message and return to tab 0.
  win->set_error_message("falhou");
  win->set_form_tab(1);
  h::polish();
  h::click(item("add_account_button"));
  h::polish();
  EXPECT_TRUE(win->state().show_login_form());
  EXPECT_EQ(win->state().error_message(), QString());
  EXPECT_EQ(win->state().form_tab(), 0);
  EXPECT_NE(item("login_form"), nullptr);
}

TEST_F(LoginWindowUi, ALongErrorKeepsThePickerButtonsInsideTheCard) {
  with_accounts(kTwo);
  // One sentence is 43 characters, so the rounds show 43 and 516 characters: a short error, and
  // one far taller than the picker could spare without giving way elsewhere.
  for (int lines : {1, 12}) {
    QString text;
    for (int i = 0; i < lines; ++i)
      text += QStringLiteral("Uma mensagem de erro bem longa que quebra. ");
    win->set_error_message(text.toStdString());
    h::polish();
    ASSERT_NE(item("picker_error_box"), nullptr);
    const QRectF quit = h::scene_rect(item("quit_button"));
    // 570 - 24 = 546 is the page's lower edge, with half a pixel of slack for fractional layout.
    EXPECT_LE(quit.bottom(), 570 - 24 + 0.5) << lines;
    // The buttons must also start below the error box, so they cannot stay inside the card by
    // sliding underneath the message.
    EXPECT_GE(h::scene_rect(item("add_account_button")).top(),
              h::scene_rect(item("picker_error_box")).bottom())
        << lines;
  }
}

// No accounts are set in this test, which is why the back link is expected to be absent while the
// card is shown.
TEST_F(LoginWindowUi, TheCardFollowsTheTabAndShowsErrorsAsPlainText) {
  win->set_show_login_form(true);
  win->set_form_tab(0);
  h::polish();
  EXPECT_EQ(h::text_of(item("login_card_heading")), QStringLiteral("Entrar na Halvo Studios"));
  EXPECT_EQ(h::color_of(item("login_tab")), QColor(colors::kBlue));
  EXPECT_EQ(h::color_of(item("signup_tab")), QColor(colors::kHover));
  EXPECT_EQ(item("back_link"), nullptr);

  // Contains a tag and an entity on purpose. Both have to come back literally, so a message cannot
  // style the card or be altered by it.
  win->set_error_message("<b>Falha</b> &amp; erro");
  h::polish();
  auto* text = item("error_text");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->property("textFormat").toInt(), Qt::PlainText);
  EXPECT_EQ(h::text_of(text), QStringLiteral("<b>Falha</b> &amp; erro"));

  // Switching tabs by click also discards the current error, unlike the form_tab setter, which is
  // used elsewhere with a message left in place.
  h::click(item("signup_tab"));
  h::polish();
  EXPECT_EQ(win->state().form_tab(), 1);
  EXPECT_EQ(win->state().error_message(), QString());
  EXPECT_EQ(h::text_of(item("login_card_heading")), QStringLiteral("Criar Conta Halvo"));
  EXPECT_NE(item("signup_form"), nullptr);
  EXPECT_EQ(item("login_form"), nullptr);

  // Another value: sign-up texts, no form, both tabs inactive.
  win->set_form_tab(2);
  h::polish();
  EXPECT_EQ(item("signup_form"), nullptr);
  EXPECT_EQ(item("login_form"), nullptr);
  EXPECT_EQ(h::color_of(item("login_tab")), QColor(colors::kHover));
  EXPECT_EQ(h::color_of(item("signup_tab")), QColor(colors::kHover));
}

// The sign-up form after the back link fills the page; an error box on top would push its button
// out of the window. The page then scrolls (wheel) so the button can still be clicked.
TEST_F(LoginWindowUi, ASignUpErrorKeepsTheButtonReachable) {
  // Saved accounts are needed for the back link, whose height is part of what fills the page.
  with_accounts(kTwo);
  win->set_show_login_form(true);
  win->set_form_tab(1);
  h::polish();
  auto* scroll = item("login_page_scroll");
  ASSERT_NE(scroll, nullptr);
  // While everything fits, the page must not scroll, and the card sits at the page's origin (24,
  // 66).
  EXPECT_FALSE(scroll->property("interactive").toBool());
  EXPECT_EQ(h::scene_rect(item("login_card")).topLeft(), QPointF(24, 66));

  win->set_error_message("Este código de convite já foi usado ou não existe. Peça outro código.");
  h::polish();
  ASSERT_NE(item("error_box"), nullptr);
  EXPECT_TRUE(scroll->property("interactive").toBool());
  EXPECT_TRUE(item("login_page_scroll_bar")->isVisible());
  // 546 is where the visible page ends (66 + 480). This confirms that the error really pushed the
  // button past it; without that the scrolling below would prove nothing.
  EXPECT_GT(h::scene_rect(item("signup_button")).bottom(), 546);

  const QPoint inside(240, 300);
  // Ten downward notches are meant to be more than enough to reach the end, so the test does not
  // depend on the distance of a single notch.
  for (int i = 0; i < 10; ++i) {
    QWheelEvent wheel(inside, win->window()->mapToGlobal(inside), {}, {0, -120}, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(win->window(), &wheel);
  }
  // The page may glide after the events, so the button's position is polled until its lower edge
  // is back within 546.
  ASSERT_TRUE(
      h::wait_until([&] { return h::scene_rect(item("signup_button")).bottom() <= 546 + 0.5; }));
  int registered = 0;
  win->on_register(
      [&](const std::string&, const std::string&, const std::string&) { ++registered; });
  h::click(item("signup_button"));
  // No field was filled in, yet the callback runs: the window passes the form on and leaves
  // checking the values to its receiver.
  EXPECT_EQ(registered, 1);

  // Removing the error must undo the scroll as well. The card has to be back at (24, 66), not left
  // shifted on a page that no longer scrolls.
  win->set_error_message("");
  h::polish();
  EXPECT_FALSE(scroll->property("interactive").toBool());
  EXPECT_EQ(h::scene_rect(item("login_card")).topLeft(), QPointF(24, 66));
}

TEST_F(LoginWindowUi, FormPlaceholders) {
  win->set_show_login_form(true);
  const struct {
    int tab;
    const char* field;
    const char* placeholder;
  } rows[] = {
      {0, "username_field", "Digite seu usuário ou e-mail"},
      {0, "password_field", "Digite sua senha"},
      {1, "signup_username_field", "Seu nick na plataforma"},
      {1, "signup_password_field", "Crie uma senha segura"},
      {1, "invite_code_field", "XXXXX-XXXXX-XXXXX — obrigatório no acesso antecipado"},
  };
  // A form exists only while its tab is chosen, so the tab is set and the layout polished before
  // the field is looked up.
  for (const auto& r : rows) {
    win->set_form_tab(r.tab);
    h::polish();
    auto* field = item(r.field);
    ASSERT_NE(field, nullptr) << r.field;
    EXPECT_EQ(field->property("placeholder_text").toString(), QString::fromUtf8(r.placeholder));
  }
  // Relies on the table ending with rows of tab 1, which leaves the sign-up form in place.
  EXPECT_EQ(item("signup_password_field")->property("input_type").toString(), "password");
}

TEST_F(LoginWindowUi, TheFormsSubmitAsTypedAndNotWhileBusy) {
  win->set_show_login_form(true);
  win->set_form_tab(0);
  h::polish();
  std::vector<std::pair<std::string, std::string>> logins;
  win->on_login([&](const std::string& l, const std::string& p) { logins.emplace_back(l, p); });
  // The field wraps an inner text item, reachable through its input property; text and keyboard
  // focus go to that item.
  auto* user = item("username_field")->property("input").value<QQuickItem*>();
  auto* pass = item("password_field")->property("input").value<QQuickItem*>();
  // The surrounding spaces are deliberate: the callback must receive both texts untrimmed.
  user->setProperty("text", QStringLiteral(" alice "));
  pass->setProperty("text", QStringLiteral(" s3nha "));
  h::click(item("submit_button"));
  // Second way to submit: Return pressed in the password field. Together with the click it makes
  // two logins.
  pass->forceActiveFocus();
  QTest::keyClick(win->window(), Qt::Key_Return);
  ASSERT_EQ(logins.size(), 2u);
  EXPECT_EQ(logins[0], std::make_pair(std::string(" alice "), std::string(" s3nha ")));

  // Both ways to submit are tried again while busy, and the count has to stay at 2.
  win->set_busy(true);
  h::polish();
  EXPECT_EQ(h::text_of(item("submit_label")), QStringLiteral("CONECTANDO..."));
  h::click(item("submit_button"));
  pass->forceActiveFocus();
  QTest::keyClick(win->window(), Qt::Key_Return);
  EXPECT_EQ(logins.size(), 2u);
  win->set_busy(false);

  // Sign-up: the three texts, and the invite code kept in the window.
  win->set_form_tab(1);
  h::polish();
  std::vector<std::string> registered;
  win->on_register([&](const std::string& u, const std::string& e, const std::string& p) {
    registered = {u, e, p};
  });
  item("signup_username_field")->setProperty("text", QStringLiteral("novo"));
  item("signup_email_field")->setProperty("text", QStringLiteral("novo@example.com"));
  item("signup_password_field")
      ->property("input")
      .value<QQuickItem*>()
      ->setProperty("text", QStringLiteral("segredo1"));
  auto* invite = item("invite_code_field");
  invite->property("input").value<QQuickItem*>()->forceActiveFocus();
  // Typed key by key rather than set as a property, so the code travels the path of real input
  // into the window's invite code.
  for (char c : std::string("AB-12")) QTest::keyClick(win->window(), c);
  EXPECT_EQ(win->get_invite_code(), "AB-12");
  h::click(item("signup_button"));
  // The callback carries three values and no invite code; that one is read from the window with
  // get_invite_code.
  EXPECT_EQ(registered, (std::vector<std::string>{"novo", "novo@example.com", "segredo1"}));
  // The code outlives the form.
  win->set_form_tab(0);
  h::polish();
  win->set_form_tab(1);
  h::polish();
  // The form was removed and built again in between, so the text can only have come back from the
  // value kept in the window.
  EXPECT_EQ(item("invite_code_field")->property("text").toString(), QStringLiteral("AB-12"));
}

// A typed password does not outlive the window's hiding: shown again (after a sign-out), both
// forms offer an empty password field and the eye toggle has nothing to reveal; the other texts
// stay.
TEST_F(LoginWindowUi, AHiddenWindowKeepsNoPassword) {
  win->set_show_login_form(true);
  // Each row pairs a field whose text must survive hiding with the password field that must be
  // emptied, one pair per tab.
  const struct {
    int tab;
    const char* kept;
    const char* password;
  } forms[] = {{0, "username_field", "password_field"},
               {1, "signup_username_field", "signup_password_field"}};
  for (const auto& f : forms) {
    SCOPED_TRACE(f.password);
    win->set_form_tab(f.tab);
    h::polish();
    h::click(item(f.kept));
    for (char c : std::string("alice")) QTest::keyClick(win->window(), c);
    h::click(item(f.password));
    for (char c : std::string("alice123")) QTest::keyClick(win->window(), c);
    // Proves that the typing arrived. Without it, the empty check after the hide could pass on a
    // field that was never filled.
    ASSERT_EQ(item(f.password)->property("text").toString(), QStringLiteral("alice123"));
    win->hide();
    h::polish();
    // Brought back through the window's own restore call, then exposed again so that the following
    // click is delivered.
    win->restore_window();
    ASSERT_TRUE(h::show_and_expose(win->window()));
    EXPECT_EQ(item(f.password)->property("text").toString(), QString());
    EXPECT_EQ(item(f.kept)->property("text").toString(), QStringLiteral("alice"));
    // The field is clicked first so the toggle is looked for while the field is in use; with no
    // text in it, no toggle item may exist.
    h::click(item(f.password));
    EXPECT_EQ(h::find_item(item(f.password), QStringLiteral("text_field_toggle")), nullptr);
  }
}

// Checks both password fields as a screen reader sees them: the reported value must not contain
// the text, and the element must be flagged as a password edit.
TEST_F(LoginWindowUi, PasswordFieldsNeverReportTheirText) {
  win->set_show_login_form(true);
  for (int tab : {0, 1}) {
    win->set_form_tab(tab);
    h::polish();
    const char* name = tab == 0 ? "password_field" : "signup_password_field";
    auto* field = item(name);
    ASSERT_NE(field, nullptr);
    field->property("input").value<QQuickItem*>()->setProperty("text", QStringLiteral("segredo"));
    // The accessible element is a child item of the field, so the interface is requested for that
    // node and not for the field itself.
    auto* node = h::find_item(field, QStringLiteral("text_field_node"));
    ASSERT_NE(node, nullptr);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(node);
    ASSERT_NE(iface, nullptr);
    EXPECT_FALSE(iface->text(QAccessible::Value).contains(QStringLiteral("segredo")));
    EXPECT_TRUE(iface->state().passwordEdit);
  }
}

}  // namespace

// Hovering each control of the picker page and the title bar turns it to its hovered colour
// over its own fade, and leaving brings the idle colour back.
TEST_F(LoginWindowUi, HoverColoursAndTheirFades) {
  with_accounts(kTwo);
  // The first account's row. The pointer enters its area, but the colour that changes belongs to
  // the parent.
  auto* row_area = h::find_items(item("account_picker"), QStringLiteral("saved_account_area"))[0];
  const QColor clear(0, 0, 0, 0);
  // The items are looked up once, for the whole table; this holds because no case changes the
  // page. The close and minimize buttons appear twice, once for the background and once for the
  // icon, since the two change colour separately.
  const struct {
    QQuickItem* hovered;  // where the pointer goes
    QQuickItem* painted;  // whose colour changes
    const char* property;
    QColor idle;
    QColor hover;
    int fade;  // ms; -1 where the element animates by a Behavior of its own
  } cases[] = {
      {item("login_close"), item("login_close"), "color", clear, QColor(colors::kRed), 100},
      {item("login_close"), item("login_close_icon"), "color", QColor(colors::kIdle), Qt::white,
       -1},
      {item("login_minimize"), item("login_minimize"), "color", clear, QColor(colors::kLine), 100},
      {item("login_minimize"), item("login_minimize_icon"), "color", QColor(colors::kIdle),
       Qt::white, -1},
      {item("add_account_button"), item("add_account_button"), "color", clear,
       QColor::fromRgbF(0x1D / 255.0, 0x4E / 255.0, 0xD8 / 255.0, 0.13), 150},
      {item("quit_button"), item("quit_button"), "color", QColor(colors::kHover),
       QColor(colors::kLine), 150},
      {row_area, row_area->parentItem(), "color", QColor(colors::kHover), QColor(colors::kLine),
       -1},
  };
  // Compares colours with a tolerance of 1 per channel, because fractions do not fall on whole
  // steps: an alpha of 0.13 is 33.15 of 255. Two fully transparent colours count as equal whatever
  // their red, green and blue, since neither paints anything.
  const auto near = [](QColor a, QColor b) {
    if (a.alpha() == 0 && b.alpha() == 0) return true;
    return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1 &&
           std::abs(a.blue() - b.blue()) <= 1 && std::abs(a.alpha() - b.alpha()) <= 1;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.painted->objectName().toStdString());
    // Confirms the idle colour before the pointer moves, so that the change seen afterwards is
    // caused by the hover.
    EXPECT_TRUE(near(h::color_of(c.painted, c.property), c.idle));
    // The value -1 marks elements that have no fade property to compare; their colours are still
    // checked.
    if (c.fade >= 0) {
      EXPECT_EQ(c.painted->property("fade").toInt(), c.fade);
    }
    h::hover(c.hovered);
    EXPECT_TRUE(h::wait_until([&] { return near(h::color_of(c.painted, c.property), c.hover); }));
    // Leaving also prepares the next case, which may use the same button and expects to find it
    // idle.
    h::hover_away(win->window(), {470, 560});
    EXPECT_TRUE(h::wait_until([&] { return near(h::color_of(c.painted, c.property), c.idle); }));
  }
}
