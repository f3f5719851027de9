// The keyboard focus of every form with text fields, driven by real key and pointer events on a
// shown window: no field takes the focus when the form is shown; Tab and Shift+Tab move it
// through the fields in tree order (wrapping around the form, never into the fields behind a
// dialog), each typed text lands in the field that has the focus, and Enter in the password
// field of the sign-in forms submits.
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/ui/harness.h"
#include "ui/windows/game_settings_window.h"
#include "ui/windows/login_window.h"
#include "ui/windows/main_window.h"
#include "ui/windows/settings_window.h"

namespace ui = halvolauncher::ui;
namespace h = halvotest::ui;

int main(int argc, char** argv) { return h::run_ui_tests(argc, argv); }

namespace {

// A shown window and what keeps it alive.
struct Shown {
  std::shared_ptr<void> owner;
  QQuickWindow* window = nullptr;
};

template <class W, class Prepare>
Shown show(Prepare prepare) {
  auto created = W::create();
  EXPECT_TRUE(created.has_value()) << created.error().chain();
  if (!created) return {};
  auto owner = std::make_shared<W>(std::move(*created));
  owner->show();
  EXPECT_TRUE(h::show_and_expose(owner->window()));
  owner->window()->requestActivate();
  EXPECT_TRUE(QTest::qWaitForWindowActive(owner->window()));
  prepare(*owner);
  h::settle();
  return {owner, owner->window()};
}

void sign_in(const ui::MainWindow& w) {
  w.set_logged_in(true);
  w.set_profile_is_own(true);
  w.set_user_name("alice");
  w.set_profile_user_id("id-alice");
  w.set_profile_user_name("alice");
}

struct FormCase {
  const char* form;
  std::function<Shown()> open;
  std::vector<const char*> fields;  // in tree order
  // Tab with no focused element reaches the first field (the form is the window's only one);
  // otherwise the walk starts with a click on the first field.
  bool tab_from_nothing;
};

const FormCase kForms[] = {
    {"sign-in",
     [] {
       return show<ui::LoginWindow>([](const ui::LoginWindow& w) {
         w.set_has_saved_accounts(false);
         w.set_show_login_form(true);
         w.set_form_tab(0);
       });
     },
     {"username_field", "password_field"},
     true},
    {"sign-up",
     [] {
       return show<ui::LoginWindow>([](const ui::LoginWindow& w) {
         w.set_has_saved_accounts(false);
         w.set_show_login_form(true);
         w.set_form_tab(1);
       });
     },
     {"signup_username_field", "signup_email_field", "signup_password_field", "invite_code_field"},
     true},
    {"account dialog sign-in",
     [] {
       return show<ui::MainWindow>([](const ui::MainWindow& w) {
         w.set_account_dialog_mode(0);
         w.set_account_dialog_visible(true);
       });
     },
     {"username_field", "password_field"},
     false},
    {"account dialog sign-up",
     [] {
       return show<ui::MainWindow>([](const ui::MainWindow& w) {
         w.set_account_dialog_mode(1);
         w.set_account_dialog_visible(true);
       });
     },
     {"username_field", "email_field", "password_field", "invite_code_field"},
     false},
    {"profile edit",
     [] {
       return show<ui::MainWindow>([](const ui::MainWindow& w) {
         sign_in(w);
         w.set_current_page(3);
         h::settle();
         h::click(h::find_item(w.window(), QStringLiteral("profile_edit_button")));
       });
     },
     {"profile_edit_name", "profile_edit_country", "profile_edit_bio"},
     false},
    {"product activation",
     [] {
       return show<ui::MainWindow>(
           [](const ui::MainWindow& w) { w.set_redeem_dialog_visible(true); });
     },
     {"redeem_code_field"},
     false},
    {"settings",
     [] { return show<ui::SettingsWindow>([](const ui::SettingsWindow&) {}); },
     {"settings_server_url", "settings_root_folder", "settings_launch_args"},
     true},
    {"game properties, general",
     [] {
       return show<ui::GameSettingsWindow>(
           [](const ui::GameSettingsWindow& w) { w.set_current_tab(0); });
     },
     {"launch_options_input"},
     true},
    {"game properties, betas",
     [] {
       return show<ui::GameSettingsWindow>(
           [](const ui::GameSettingsWindow& w) { w.set_current_tab(2); });
     },
     {"beta_code_input"},
     true},
};

// Types the text into the window, one key press per character.
void type(QQuickWindow* window, const QString& text) {
  for (QChar c : text) QTest::keyClick(window, c.toLatin1());
}

// The field that holds the focus (its input), or nullptr.
QQuickItem* field_input(QQuickWindow* window, const char* name) {
  QQuickItem* field = h::find_item(window, QString::fromUtf8(name));
  return field ? field->property("input").value<QQuickItem*>() : nullptr;
}

std::string focused_field(QQuickWindow* window, const std::vector<const char*>& fields) {
  QQuickItem* focus = window->activeFocusItem();
  for (const char* name : fields)
    if (focus != nullptr && focus == field_input(window, name)) return name;
  if (focus == nullptr || focus == window->contentItem()) return "(nothing)";
  auto* input = qobject_cast<QQuickItem*>(focus);
  return "(another item: " + input->objectName().toStdString() + ")";
}

TEST(FormFocus, TabAndShiftTabWalkTheFieldsInTreeOrder) {
  for (const auto& c : kForms) {
    SCOPED_TRACE(c.form);
    Shown shown = c.open();
    QQuickWindow* w = shown.window;
    ASSERT_NE(w, nullptr);
    std::vector<QString> texts;  // each field's text as it is before the typing
    for (const char* name : c.fields) {
      ASSERT_NE(field_input(w, name), nullptr) << name;
      texts.push_back(field_input(w, name)->property("text").toString());
    }
    EXPECT_EQ(focused_field(w, c.fields), "(nothing)");

    if (c.tab_from_nothing)
      QTest::keyClick(w, Qt::Key_Tab);
    else
      h::click(h::find_item(w, QString::fromUtf8(c.fields.front())));
    ASSERT_EQ(focused_field(w, c.fields), c.fields.front());

    // Forward: type a text into each field, then Tab; the last Tab wraps to the first.
    for (std::size_t i = 0; i < c.fields.size(); ++i) {
      EXPECT_EQ(focused_field(w, c.fields), c.fields[i]);
      type(w, QStringLiteral("f%1").arg(i));
      QTest::keyClick(w, Qt::Key_Tab);
    }
    EXPECT_EQ(focused_field(w, c.fields), c.fields.front());
    // Backward: Shift+Tab from the first wraps to the last, then walks back to the first.
    for (std::size_t i = c.fields.size(); i-- > 0;) {
      QTest::keyClick(w, Qt::Key_Tab, Qt::ShiftModifier);
      EXPECT_EQ(focused_field(w, c.fields), c.fields[i]);
    }
    for (std::size_t i = 0; i < c.fields.size(); ++i)
      EXPECT_EQ(field_input(w, c.fields[i])->property("text").toString(),
                texts[i] + QStringLiteral("f%1").arg(i))
          << c.fields[i];
  }
}

TEST(FormFocus, TheSignInFormsAreUsedFromTheKeyboard) {
  Shown shown = show<ui::LoginWindow>([](const ui::LoginWindow& w) {
    w.set_has_saved_accounts(false);
    w.set_show_login_form(true);
    w.set_form_tab(0);
  });
  auto& login = *std::static_pointer_cast<ui::LoginWindow>(shown.owner);
  QQuickWindow* w = shown.window;
  std::vector<std::pair<std::string, std::string>> logins;
  login.on_login([&](const std::string& l, const std::string& p) { logins.emplace_back(l, p); });
  h::click(h::find_item(w, QStringLiteral("username_field")));
  type(w, QStringLiteral("alice"));
  QTest::keyClick(w, Qt::Key_Return);  // Enter in the user name does not submit
  EXPECT_TRUE(logins.empty());
  QTest::keyClick(w, Qt::Key_Tab);
  type(w, QStringLiteral("alice123"));
  QTest::keyClick(w, Qt::Key_Return);
  EXPECT_EQ(logins, (std::vector<std::pair<std::string, std::string>>{{"alice", "alice123"}}));

  std::vector<std::string> registered;
  login.on_register([&](const std::string& u, const std::string& e, const std::string& p) {
    registered = {u, e, p};
  });
  login.set_form_tab(1);
  h::settle();
  QTest::keyClick(w, Qt::Key_Tab);
  for (const char* text : {"novo", "novo@example.com", "segredo1"}) {
    type(w, QString::fromUtf8(text));
    if (std::string(text) != "segredo1") QTest::keyClick(w, Qt::Key_Tab);
  }
  QTest::keyClick(w, Qt::Key_Return);
  EXPECT_EQ(registered, (std::vector<std::string>{"novo", "novo@example.com", "segredo1"}));
}

}  // namespace
