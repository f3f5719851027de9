// The main window's account dialog loaded offscreen: the modal frame's geometry and height rule,
// the title and bodies by mode and sign-in state, the tabs, the forms' submit (Enter in the
// password field unless busy), plain-text messages, the account view's presence and buttons.
#include <QAccessible>
#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "support/ui/harness.h"
#include "ui/theme_colors.h"
#include "ui/windows/account_area.h"
#include "ui/windows/main_window.h"

namespace ui = halvolauncher::ui;
namespace h = halvotest::ui;
namespace colors = halvolauncher::ui::colors;

// Builds a new main window for each test, opens the account dialog in it and drives it as a user
// and as the launcher's code would. State goes in through the window and its account() area,
// h::polish() runs before the effect is read, and results come back as scene rectangles, item
// properties, grabbed pixels and callback records. Items are found by object name. The two forms
// share names such as username_field and submit_button, so these are looked up inside their own
// loader. Modes are plain integers here: 0 signs in, 1 creates an account and 2 is the profile.
int main(int argc, char** argv) { return h::run_ui_tests(argc, argv); }

namespace {

// googletest makes a new fixture for each test, so mode, busy state and sign-in never carry over
// from one test to the next; within a table loop they do. The window outlives the test body, so a
// handler that captures the body's locals by reference may be raised just while the body runs.
class AccountDialogUi : public ::testing::Test {
 protected:
  // A failed ASSERT here ends SetUp and googletest then skips the test body, which is why the
  // tests use win without checking it. The dialog is left open in its initial mode, signed out.
  void SetUp() override {
    auto w = ui::MainWindow::create();
    ASSERT_TRUE(w.has_value()) << w.error().chain();
    win.emplace(std::move(*w));
    win->show();
    ASSERT_TRUE(h::show_and_expose(win->window()));
    // Parks the pointer away from the controls, so that no colour check starts on a hovered one.
    h::hover_away(win->window(), {5, 5});
    win->account().set_account_dialog_visible(true);
    h::polish();
  }
  QQuickItem* item(const char* name) {
    return h::find_item(win->window(), QString::fromUtf8(name));
  }
  // Searches below one loader instead of the whole window, since both forms hold a username_field,
  // a password_field and a submit_button. An unknown loader gives nullptr.
  QQuickItem* in(const char* loader, const char* name) {
    auto* l = item(loader);
    return l ? h::find_item(l, QString::fromUtf8(name)) : nullptr;
  }
  // Sets the text of the inner input item directly, without key events or focus, so spaces arrive
  // exactly as written. The field must not be null and must expose its input.
  void type_into(QQuickItem* field, const QString& text) {
    auto* input = field->property("input").value<QQuickItem*>();
    input->setProperty("text", text);
  }
  // Optional because the window comes from a create() that can fail; SetUp fills it once the
  // result is checked.
  std::optional<ui::MainWindow> win;
};

TEST_F(AccountDialogUi, TheFrameCoversThePageAreaAndCentresTheCard) {
  auto* frame = item("account_dialog_frame");
  ASSERT_NE(frame, nullptr);
  const QRectF clip = h::scene_rect(item("page_clip"));
  const QRectF backdrop = h::scene_rect(frame);
  EXPECT_DOUBLE_EQ(backdrop.top(), clip.top() + 38);
  EXPECT_DOUBLE_EQ(backdrop.width(), clip.width());
  EXPECT_DOUBLE_EQ(backdrop.bottom(), clip.bottom());
  const QRectF card = h::scene_rect(item("modal_card"));
  EXPECT_DOUBLE_EQ(card.width(), 440);
  EXPECT_NEAR(card.center().x(), backdrop.center().x(), 0.5);
  // The backdrop's height less 24 px above and below the card. With a clip 700 px high this is 700
  // - 38 - 48 = 614; a 400 px card then starts 24 + 214 / 2 = 131 px below the backdrop's top. A
  // card that fills the space starts at 24, as the max() stops at zero.
  const double available = clip.height() - 38 - 48;
  EXPECT_NEAR(card.top() - backdrop.top(), 24 + std::max(0.0, available - card.height()) / 2, 0.5);
  EXPECT_LE(card.height(), available + 0.5);
  EXPECT_DOUBLE_EQ(item("modal_card")->property("radius").toDouble(), 10);
  EXPECT_DOUBLE_EQ(h::scene_rect(item("account_dialog_close")).width(), 28);
  // Under the header, the 1 px kLine divider across the column, 16 px from the header above
  // and from the tabs below; it is drawn.
  ASSERT_NE(item("account_dialog_divider"), nullptr);
  const QRectF header = h::scene_rect(item("account_dialog_header"));
  const QRectF divider = h::scene_rect(item("account_dialog_divider"));
  EXPECT_DOUBLE_EQ(divider.height(), 1);
  EXPECT_DOUBLE_EQ(divider.left(), card.left() + 24);
  // The card's 440 px less 24 px on each side.
  EXPECT_DOUBLE_EQ(divider.width(), 392);
  EXPECT_DOUBLE_EQ(divider.top(), header.bottom() + 16);
  EXPECT_DOUBLE_EQ(h::scene_rect(item("account_dialog_tabs")).top(), divider.bottom() + 16);
  const QImage shot = h::grab(win->window());
  EXPECT_EQ(h::pixel(shot, QPointF(divider.center().x(), divider.top())), QColor(colors::kLine));
  // Samples 2.5 px above the line, inside the 16 px gap, where the card's own colour must show:
  // the divider is a thin line and not the edge of a larger fill.
  EXPECT_EQ(h::pixel(shot, divider.center() - QPointF(0, 3)), QColor(colors::kBar));
  EXPECT_DOUBLE_EQ(item("account_dialog_close")->property("radius").toDouble(), 4);

  // A short window: the card takes the space left, no less than its minimum.
  win->window()->resize(1040, 420);
  // The new size reaches the scene some time after resize(), so rectangles read before this wait
  // could still be those of the tall window.
  h::wait_for_size(win->window(), QSize(1040, 420));
  const QRectF short_clip = h::scene_rect(item("page_clip"));
  const QRectF short_card = h::scene_rect(item("modal_card"));
  // The 93 px floor takes over once the clip is under 93 + 86 = 179 px high; above that the card
  // gets the clip's height less 86.
  EXPECT_NEAR(short_card.height(), std::max(93.0, short_clip.height() - 38 - 48), 0.5);

  int closes = 0;
  // The handler counts and does not hide the dialog, so the close button is still there to click
  // after the backdrop has raised its own close.
  win->account().on_close_account_dialog([&] { ++closes; });
  h::click(item("modal_card_area"));
  EXPECT_EQ(closes, 0);  // the card swallows its clicks
  // The card starts 24 px below the backdrop's top, so this point is on the bare backdrop; its
  // middle lies under the card.
  h::click(item("modal_backdrop_area"), {5, 5});
  h::click(item("account_dialog_close"));
  EXPECT_EQ(closes, 2);
}

// At the window's default height the create-account form is taller than the space left: the
// card scrolls (wheel) so its button can be reached and clicked; the sign-in form fits and does
// not scroll.
TEST_F(AccountDialogUi, ATallFormScrollsInsideTheCard) {
  auto* clip = item("modal_card_clip");
  ASSERT_NE(clip, nullptr);
  // The starting state is the sign-in form, the case that fits; the same clip is checked again
  // after the mode changes.
  EXPECT_FALSE(clip->property("interactive").toBool());
  EXPECT_FALSE(item("modal_scroll_bar")->isVisible());

  win->account().set_account_dialog_mode(1);
  h::polish();
  const QRectF card = h::scene_rect(item("modal_card"));
  auto* button = in("account_dialog_sign_up_form", "submit_button");
  ASSERT_NE(button, nullptr);
  // Fatal, because the wheel steps below mean nothing on a clip that does not scroll.
  ASSERT_TRUE(clip->property("interactive").toBool());
  EXPECT_TRUE(item("modal_scroll_bar")->isVisible());
  // Shows that the button really starts below the card's edge, so that reaching it later is the
  // work of the scrolling.
  EXPECT_GT(h::scene_rect(button).bottom(), card.bottom());

  const QPoint inside = card.center().toPoint();
  for (int i = 0; i < 10; ++i) {
    // An angle delta of -120 is one notch of a common mouse wheel, turned down. The pixel delta is
    // left empty, so the angle is what moves the content.
    QWheelEvent wheel(inside, win->window()->mapToGlobal(inside), {}, {0, -120}, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(win->window(), &wheel);
  }
  // Scrolling may go on after the events are sent, so the button's position is polled. The card's
  // rectangle can be the one read earlier, because the content moves and the card does not.
  ASSERT_TRUE(h::wait_until([&] { return h::scene_rect(button).bottom() <= card.bottom(); }));
  int registered = 0;
  win->account().on_register(
      [&](const std::string&, const std::string&, const std::string&) { ++registered; });
  h::click(button);
  EXPECT_EQ(registered, 1);
}

// The create-account form's labels and placeholders; the invite code's label is a hint, 11 px in
// the default weight.
TEST_F(AccountDialogUi, TheCreateAccountFormTexts) {
  win->account().set_account_dialog_mode(1);
  h::polish();
  const struct {
    const char* field;
    const char* label;
    const char* placeholder;
  } rows[] = {
      {"username_field", "Nome de Usuário (Nick):", "Ex: ShadowHunter"},
      {"email_field", "E-mail:", "seu.email@exemplo.com"},
      {"password_field", "Senha:", "Mínimo 6 caracteres"},
      {"invite_code_field", "Código de convite (se tiver)", "XXXXX-XXXXX-XXXXX"},
  };
  for (const auto& r : rows) {
    auto* field = in("account_dialog_sign_up_form", r.field);
    // A label is named after its field: "email_field" gives "email_field_label". The temporary
    // string lives until the end of the full expression, so the pointer stays valid during the
    // lookup.
    auto* label = in("account_dialog_sign_up_form", (std::string(r.field) + "_label").c_str());
    ASSERT_TRUE(field && label) << r.field;
    EXPECT_EQ(h::text_of(label), QString::fromUtf8(r.label)) << r.field;
    EXPECT_EQ(field->property("placeholder_text").toString(), QString::fromUtf8(r.placeholder));
    const bool hint = std::string(r.field) == "invite_code_field";
    const QFont font = label->property("font").value<QFont>();
    EXPECT_EQ(font.pixelSize(), hint ? 11 : 12) << r.field;
    EXPECT_EQ(font.weight(), hint ? QFont::Normal : QFont::DemiBold) << r.field;
  }
}

// The title follows the mode alone, while the bodies depend on sign-in too: once signed in, the
// account view replaces tabs and forms even in mode 0. The unknown mode 7 falls back to the
// sign-in title but loads no form.
TEST_F(AccountDialogUi, TitleAndBodiesFollowModeAndSignIn) {
  struct Case {
    bool logged_in;
    int mode;
    const char* title;
    bool tabs, login, sign_up, view;
  } cases[] = {
      {false, 0, "INICIAR SESSÃO", true, true, false, false},
      {false, 1, "CRIAR CONTA", true, false, true, false},
      {false, 2, "PERFIL HALVO", true, false, false, false},
      {false, 7, "INICIAR SESSÃO", true, false, false, false},
      {true, 2, "PERFIL HALVO", false, false, false, true},
      {true, 0, "INICIAR SESSÃO", false, false, false, true},
  };
  for (const auto& c : cases) {
    win->set_logged_in(c.logged_in);
    win->account().set_account_dialog_mode(c.mode);
    h::polish();
    EXPECT_EQ(h::text_of(item("account_dialog_title")), QString::fromUtf8(c.title)) << c.mode;
    auto present = [&](const char* loader) {
      // A loader without content has a null item, so this tells a body that was not created from
      // one that is merely hidden.
      return item(loader)->property("item").value<QQuickItem*>() != nullptr;
    };
    EXPECT_EQ(present("account_dialog_tabs"), c.tabs) << c.mode;
    EXPECT_EQ(present("account_dialog_login_form"), c.login) << c.mode;
    EXPECT_EQ(present("account_dialog_sign_up_form"), c.sign_up) << c.mode;
    EXPECT_EQ(present("account_dialog_account_view"), c.view) << c.mode;
  }
}

TEST_F(AccountDialogUi, TabsRaiseTheModeAlsoOnTheActiveTab) {
  std::vector<int> modes;
  // The handler records the request and leaves the mode as it is. The sign-in tab therefore stays
  // the active one through both clicks, which the colours below confirm.
  win->account().on_set_account_dialog_mode(
      [&](ui::AccountDialogMode m) { modes.push_back(static_cast<int>(m)); });
  h::click(item("sign_in_tab"));
  h::click(item("create_account_tab"));
  EXPECT_EQ(modes, (std::vector<int>{0, 1}));
  // The last click left the pointer on the create-account tab. Its hover shade has to fade before
  // the idle colour shows, hence the wait on that tab.
  h::hover_away(win->window(), {5, 5});
  EXPECT_EQ(h::color_of(item("sign_in_tab")), QColor(colors::kBlue));
  EXPECT_TRUE(h::wait_until(
      [&] { return h::color_of(item("create_account_tab")) == QColor(colors::kBar); }));
}

TEST_F(AccountDialogUi, FormsSubmitAsTypedAndEnterDoesNothingWhileBusy) {
  std::vector<std::pair<std::string, std::string>> logins;
  win->account().on_login(
      [&](const std::string& l, const std::string& p) { logins.emplace_back(l, p); });
  auto* user = in("account_dialog_login_form", "username_field");
  auto* pass = in("account_dialog_login_form", "password_field");
  ASSERT_TRUE(user && pass);
  // The outer spaces show that the form hands over both texts untrimmed.
  type_into(user, " alice ");
  type_into(pass, " pw ");
  h::click(in("account_dialog_login_form", "submit_button"));
  pass->property("input").value<QQuickItem*>()->forceActiveFocus();
  QTest::keyClick(win->window(), Qt::Key_Return);
  user->property("input").value<QQuickItem*>()->forceActiveFocus();
  QTest::keyClick(win->window(), Qt::Key_Return);  // Enter in the login field does nothing
  // Three attempts give two logins: the click and Enter in the password field count, Enter in the
  // login field does not. Fatal because logins[1] is read next.
  ASSERT_EQ(logins.size(), 2u);
  EXPECT_EQ(logins[1], std::make_pair(std::string(" alice "), std::string(" pw ")));
  // The password field never reports its text.
  auto hides_password = [](QQuickItem* field) {
    auto* node = h::find_item(field, QStringLiteral("text_field_node"));
    if (node == nullptr) return false;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(node);
    return iface != nullptr && iface->state().passwordEdit &&
           !iface->text(QAccessible::Value).contains(QStringLiteral("pw")) &&
           !iface->text(QAccessible::Value).contains(QStringLiteral("segredo1"));
  };
  EXPECT_TRUE(hides_password(pass));
  win->account().set_account_dialog_busy(true);
  h::polish();
  EXPECT_EQ(h::text_of(in("account_dialog_login_form", "submit_label")),
            QStringLiteral("Conectando..."));
  // While busy, neither Enter nor a click may add a login, so the count stays at the two made
  // before.
  pass->property("input").value<QQuickItem*>()->forceActiveFocus();
  QTest::keyClick(win->window(), Qt::Key_Return);
  h::click(in("account_dialog_login_form", "submit_button"));
  EXPECT_EQ(logins.size(), 2u);

  // Holds both a tag and entities: read as rich text it would lose the tags and turn &lt;x&gt;
  // into <x>. The exact string must come back.
  win->account().set_account_dialog_message("<i>Erro</i> &lt;x&gt;");
  h::polish();
  auto* message = in("account_dialog_login_form", "message_text");
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->property("textFormat").toInt(), Qt::PlainText);
  EXPECT_EQ(h::text_of(message), QStringLiteral("<i>Erro</i> &lt;x&gt;"));

  // Sign-up: three texts; the invite code is the window's.
  win->account().set_account_dialog_busy(false);
  win->account().set_account_dialog_mode(1);
  h::polish();
  std::vector<std::string> registered;
  win->account().on_register([&](const std::string& u, const std::string& e, const std::string& p) {
    registered = {u, e, p};
  });
  type_into(in("account_dialog_sign_up_form", "username_field"), "novo");
  type_into(in("account_dialog_sign_up_form", "email_field"), "novo@example.com");
  auto* signup_pass = in("account_dialog_sign_up_form", "password_field");
  type_into(signup_pass, "segredo1");
  auto* invite = in("account_dialog_sign_up_form", "invite_code_field");
  invite->property("input").value<QQuickItem*>()->forceActiveFocus();
  // Real key presses, unlike type_into, so the code takes the path of a user's typing into the
  // window's property. The register handler has no parameter for it.
  for (char ch : std::string("CODE-1")) QTest::keyClick(win->window(), ch);
  EXPECT_EQ(win->account().get_signup_invite_code(), "CODE-1");
  signup_pass->property("input").value<QQuickItem*>()->forceActiveFocus();
  QTest::keyClick(win->window(), Qt::Key_Return);
  EXPECT_EQ(registered, (std::vector<std::string>{"novo", "novo@example.com", "segredo1"}));
  EXPECT_TRUE(hides_password(signup_pass));
}

// The display name is left empty, so the name line falls back to the user name. The buttons are
// measured against the card after the last status of the table.
TEST_F(AccountDialogUi, TheAccountViewShowsThePresenceAndKeepsItsButtonsInside) {
  win->set_logged_in(true);
  win->account().set_account_dialog_mode(2);
  win->set_user_name("alice");
  win->set_user_email("alice@example.com");
  win->set_user_display_name("");
  win->set_user_initial("A");
  // Statuses match by exact case: "Online" is not "online" and reads as offline. Invisible and
  // offline share a dot colour and differ in their text.
  struct Case {
    const char* status;
    const char* text;
    const char* dot;
  } cases[] = {{"in_game", "Em jogo", colors::name<colors::kGreen>},
               {"online", "Disponível", colors::name<colors::kBlue>},
               {"away", "Ausente", colors::name<colors::kAmber>},
               {"invisible", "Invisível", colors::name<colors::kBorderStrong>},
               {"offline", "Offline", colors::name<colors::kBorderStrong>},
               {"Online", "Offline", colors::name<colors::kBorderStrong>}};
  for (const auto& c : cases) {
    win->set_presence_status(c.status);
    h::polish();
    EXPECT_EQ(h::text_of(in("account_dialog_account_view", "status_text")),
              QString::fromUtf8(c.text))
        << c.status;
    EXPECT_EQ(h::color_of(in("account_dialog_account_view", "status_dot")), QColor(c.dot))
        << c.status;
  }
  EXPECT_EQ(h::text_of(in("account_dialog_account_view", "name_text")), QStringLiteral("alice"));
  EXPECT_EQ(h::text_of(in("account_dialog_account_view", "handle_text")),
            QStringLiteral("@alice • alice@example.com"));
  const QRectF card = h::scene_rect(item("modal_card"));
  double widths[3];
  int i = 0;
  for (auto name : {"close_button", "switch_account_button", "sign_out_button"}) {
    const QRectF r = h::scene_rect(in("account_dialog_account_view", name));
    EXPECT_GE(r.left(), card.left()) << name;
    EXPECT_LE(r.right(), card.right()) << name;
    // Three buttons of at least 124 px take 372 of the card's 440 px, which leaves 68 for gaps and
    // margins. The half pixel allows for rounding in the layout.
    EXPECT_GE(r.width(), 124 - 0.5) << name;
    widths[i++] = r.width();
  }
  EXPECT_NEAR(widths[0], widths[1], 1);
  EXPECT_NEAR(widths[1], widths[2], 1);
  int switches = 0, outs = 0, closes = 0;
  // These handlers count without closing or signing out, so the view and its other buttons remain
  // for the next click.
  win->account().on_switch_account([&] { ++switches; });
  win->account().on_sign_out([&] { ++outs; });
  win->account().on_close_account_dialog([&] { ++closes; });
  h::click(in("account_dialog_account_view", "close_button"));
  h::click(in("account_dialog_account_view", "switch_account_button"));
  h::click(in("account_dialog_account_view", "sign_out_button"));
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(switches, 1);
  EXPECT_EQ(outs, 1);
}

}  // namespace

// Each control of the dialog turns to its hovered colour over its fade and back when the
// pointer leaves; the sign-out and sign-up buttons have no hover shade.
TEST_F(AccountDialogUi, HoverColoursAndTheirFades) {
  // One row per control. Equal idle and hover colours mark a control that must not change under
  // the pointer, such as the tab that is already active.
  struct Case {
    int mode;
    const char* loader;
    const char* name;
    const char* idle;
    const char* hover;
    int fade;
  };
  const Case cases[] = {
      {0, "account_dialog_tabs", "create_account_tab", colors::name<colors::kBar>,
       colors::name<colors::kLine>, 120},
      {0, "account_dialog_tabs", "sign_in_tab", colors::name<colors::kBlue>,
       colors::name<colors::kBlue>, 120},
      {0, "account_dialog_login_form", "submit_button", colors::name<colors::kBlueSelection>,
       colors::name<colors::kBlue>, 150},
      {1, "account_dialog_sign_up_form", "submit_button", colors::name<colors::kGreen>,
       colors::name<colors::kGreen>, 150},
      {2, "account_dialog_account_view", "close_button", colors::name<colors::kPressed>,
       colors::name<colors::kBorderStrong>, 150},
      {2, "account_dialog_account_view", "switch_account_button",
       colors::name<colors::kBlueSelection>, colors::name<colors::kBlue>, 150},
      {2, "account_dialog_account_view", "sign_out_button", colors::name<colors::kRed>,
       colors::name<colors::kRed>, 150},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.loader) + "/" + c.name);
    // The account view loads just when signed in and the forms just when signed out, so the
    // sign-in state has to go with the row's mode.
    win->set_logged_in(c.mode == 2);
    win->account().set_account_dialog_mode(c.mode);
    h::wait_for_animations();
    // Looked up again for each row: a loader drops its content when the mode moves on, so a
    // pointer from an earlier row may no longer be valid.
    QQuickItem* button = in(c.loader, c.name);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->property("fade").toInt(), c.fade);
    EXPECT_EQ(h::color_of(button), QColor(c.idle));
    h::hover(button);
    // The colour passes through shades in between during the fade, so the final one is polled for;
    // a single read could catch a mixture.
    EXPECT_TRUE(h::wait_until([&] { return h::color_of(button) == QColor(c.hover); }));
    // Also prepares the next row, whose idle colour is read without waiting for a pointer to
    // leave.
    h::hover_away(win->window(), {5, 5});
    EXPECT_TRUE(h::wait_until([&] { return h::color_of(button) == QColor(c.idle); }));
  }
}
