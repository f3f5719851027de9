// The keyboard focus of every form with text fields, driven by real key and pointer events on a
// shown window: no field takes the focus when the form is shown; Tab and Shift+Tab move it
// through the fields in tree order (wrapping around the form, never into the fields behind a
// dialog), each typed text lands in the field that has the focus, and Enter in the password
// field of the sign-in forms submits. While a dialog of the main window is open, Tab and
// Shift+Tab from wherever the focus is go into the dialog, never to a field behind it; a click on
// a field or a tab behind it (the page's top band stays undimmed) takes nothing, and Escape closes
// only the dialogs that close on it.
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/ui/harness.h"
#include "ui/windows/account_area.h"
#include "ui/windows/game_settings_window.h"
#include "ui/windows/library_area.h"
#include "ui/windows/login_window.h"
#include "ui/windows/main_window.h"
#include "ui/windows/profile_area.h"
#include "ui/windows/settings_window.h"
#include "ui/windows/store_area.h"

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
  h::polish();
  return {owner, owner->window()};
}

void sign_in(const ui::MainWindow& w) {
  w.set_logged_in(true);
  w.profile().set_profile_is_own(true);
  w.set_user_name("alice");
  w.profile().set_profile_user_id("id-alice");
  w.profile().set_profile_user_name("alice");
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
         w.account().set_account_dialog_mode(0);
         w.account().set_account_dialog_visible(true);
       });
     },
     {"username_field", "password_field"},
     false},
    {"account dialog sign-up",
     [] {
       return show<ui::MainWindow>([](const ui::MainWindow& w) {
         w.account().set_account_dialog_mode(1);
         w.account().set_account_dialog_visible(true);
       });
     },
     {"username_field", "email_field", "password_field", "invite_code_field"},
     false},
    {"profile edit",
     [] {
       return show<ui::MainWindow>([](const ui::MainWindow& w) {
         sign_in(w);
         w.set_current_page(3);
         h::polish();
         h::click(h::find_item(w.window(), QStringLiteral("profile_edit_button")));
       });
     },
     {"profile_edit_name", "profile_edit_country", "profile_edit_bio"},
     false},
    {"product activation",
     [] {
       return show<ui::MainWindow>(
           [](const ui::MainWindow& w) { w.store().set_redeem_dialog_visible(true); });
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

bool inside(const QQuickItem* item, const QQuickItem* root) {
  for (; item != nullptr; item = item->parentItem())
    if (item == root) return true;
  return false;
}

// The inputs of every text field of the window that lie outside `dialog`.
QList<QQuickItem*> inputs_behind(QQuickWindow* window, const QQuickItem* dialog) {
  QList<QQuickItem*> behind;
  for (const char* name : {"text_field_input", "input_box_input"})
    for (QQuickItem* input : h::find_items(window->contentItem(), QString::fromUtf8(name)))
      if (!inside(input, dialog)) behind.push_back(input);
  return behind;
}

std::vector<std::string> texts_of(const QList<QQuickItem*>& inputs) {
  std::vector<std::string> texts;
  for (QQuickItem* input : inputs)
    texts.push_back(input->property("text").toString().toStdString());
  return texts;
}

// Scrolls the flickable that holds the item until the item lies inside the page area.
bool bring_into_view(QQuickWindow* window, QQuickItem* item) {
  const QRectF area = h::scene_rect(h::find_item(window, QStringLiteral("page_clip")));
  const auto in_view = [&] { return area.contains(h::scene_rect(item)); };
  if (in_view()) return true;
  QQuickItem* flick = item->parentItem();
  while (flick != nullptr && !flick->inherits("QQuickFlickable")) flick = flick->parentItem();
  if (flick == nullptr) return false;
  const QRectF view = h::scene_rect(flick);
  const double y =
      flick->property("contentY").toDouble() + h::scene_rect(item).top() - view.top() - 40;
  flick->setProperty("contentY", std::max(0.0, y));
  return h::wait_until(in_view);
}

void click_in_view(QQuickWindow* window, const char* name) {
  QQuickItem* item = h::find_item(window, QString::fromUtf8(name));
  ASSERT_NE(item, nullptr) << name;
  ASSERT_TRUE(bring_into_view(window, item)) << name;
  h::click(item);
}

// A dialog of the main window, opened as the app does over a page that has text fields.
struct DialogCase {
  const char* dialog;
  std::function<void(const ui::MainWindow&)> show_page;  // the page behind
  std::function<void(const ui::MainWindow&)> open;
  std::function<void(const ui::MainWindow&)> close;
  const char* frame;                // the dialog's item
  const char* backdrop;             // its dimmed backdrop
  std::vector<const char*> fields;  // the dialog's fields in tree order, if it has any
  const char* behind;               // a field of the page behind
};

void show_store(const ui::MainWindow& w) { w.set_current_page(0); }

const DialogCase kDialogs[] = {
    {"account dialog sign-in",
     show_store,
     [](const ui::MainWindow& w) {
       w.account().set_account_dialog_mode(0);
       w.account().set_account_dialog_visible(true);
     },
     [](const ui::MainWindow& w) { w.account().set_account_dialog_visible(false); },
     "account_dialog_frame",
     "modal_backdrop_area",
     {"username_field", "password_field"},
     "store_search"},
    {"account dialog sign-up",
     show_store,
     [](const ui::MainWindow& w) {
       w.account().set_account_dialog_mode(1);
       w.account().set_account_dialog_visible(true);
     },
     [](const ui::MainWindow& w) { w.account().set_account_dialog_visible(false); },
     "account_dialog_frame",
     "modal_backdrop_area",
     {"username_field", "email_field", "password_field", "invite_code_field"},
     "store_search"},
    {"product activation",
     [](const ui::MainWindow& w) {
       sign_in(w);
       w.set_current_page(2);
     },
     [](const ui::MainWindow& w) { w.store().set_redeem_dialog_visible(true); },
     [](const ui::MainWindow& w) { w.store().set_redeem_dialog_visible(false); },
     "activate_product_dialog_frame",
     "modal_backdrop_area",
     {"redeem_code_field"},
     "find_players_field"},
    {"profile edit",
     [](const ui::MainWindow& w) {
       sign_in(w);
       w.set_current_page(3);
     },
     [](const ui::MainWindow& w) { click_in_view(w.window(), "profile_edit_button"); },
     [](const ui::MainWindow& w) {
       h::click(h::find_item(w.window(), QStringLiteral("profile_edit_close")));
     },
     "profile_edit_form",
     "profile_edit_backdrop",
     {"profile_edit_name", "profile_edit_country", "profile_edit_bio"},
     "profile_comment_field"},
    // Dialogs without fields: Tab reaches nothing behind them either.
    {"checkout",
     show_store,
     [](const ui::MainWindow& w) {
       w.store().set_checkout_title("Jogo");
       w.store().set_checkout_visible(true);
     },
     [](const ui::MainWindow& w) { w.store().set_checkout_visible(false); },
     "checkout_dialog_frame",
     "modal_backdrop_area",
     {},
     "store_search"},
    {"move dialog",
     show_store,
     [](const ui::MainWindow& w) { w.library().set_move_install_dialog_visible(true); },
     [](const ui::MainWindow& w) { w.library().set_move_install_dialog_visible(false); },
     "move_dialog_frame",
     "modal_backdrop_area",
     {},
     "store_search"},
};

// Where the focus is when the first key is pressed with the dialog open.
enum class Start { kNothingFocused, kFieldBehindFocused, kBackdropClicked };
const char* describe(Start start) {
  switch (start) {
    case Start::kNothingFocused:
      return "nothing focused";
    case Start::kFieldBehindFocused:
      return "a field behind focused";
    case Start::kBackdropClicked:
      return "after a backdrop click";
  }
  return "";
}

// Clicks the dialog's backdrop over the field behind (or off the card where the card covers it).
void click_backdrop(QQuickWindow* w, QQuickItem* dialog, const DialogCase& c) {
  QQuickItem* backdrop = h::find_item(dialog, QString::fromUtf8(c.backdrop));
  ASSERT_NE(backdrop, nullptr);
  const QRectF area = h::scene_rect(backdrop);
  const QPointF over_field = h::scene_rect(h::find_item(w, QString::fromUtf8(c.behind))).center();
  bool under_card = false;
  for (const char* card : {"modal_card", "profile_edit_card"})
    if (QQuickItem* item = h::find_item(dialog, QString::fromUtf8(card)))
      under_card = under_card || h::scene_rect(item).contains(over_field);
  const QPointF at = area.contains(over_field) && !under_card
                         ? over_field
                         : QPointF(area.left() + 8, area.bottom() - 8);
  h::click(backdrop, backdrop->mapFromScene(at));
}

// One shown main window: the dialog is opened, used from the keyboard and closed once per start.
void walk_into_dialog(const DialogCase& c, QSize size, bool forward) {
  Shown shown = show<ui::MainWindow>([&](const ui::MainWindow& w) {
    w.window()->resize(size);
    c.show_page(w);
  });
  ASSERT_NE(shown.window, nullptr);
  auto& main = *std::static_pointer_cast<ui::MainWindow>(shown.owner);
  QQuickWindow* w = shown.window;
  ASSERT_TRUE(h::wait_until([&] { return w->size() == size; }));
  ASSERT_NE(field_input(w, c.behind), nullptr);
  int round = 0;
  for (const Start start :
       {Start::kNothingFocused, Start::kFieldBehindFocused, Start::kBackdropClicked}) {
    SCOPED_TRACE(describe(start));
    if (start == Start::kFieldBehindFocused) {
      click_in_view(w, c.behind);
      ASSERT_EQ(w->activeFocusItem(), field_input(w, c.behind));
    }
    c.open(main);
    h::polish();
    QQuickItem* dialog = h::find_item(w, QString::fromUtf8(c.frame));
    ASSERT_NE(dialog, nullptr);
    const QList<QQuickItem*> behind = inputs_behind(w, dialog);
    ASSERT_TRUE(behind.contains(field_input(w, c.behind)));
    const std::vector<std::string> behind_texts = texts_of(behind);
    if (start == Start::kBackdropClicked) click_backdrop(w, dialog, c);
    // Nothing behind holds the focus, not even the field that held it when the dialog opened:
    // what is typed now reaches no field.
    EXPECT_FALSE(behind.contains(w->activeFocusItem()));
    std::vector<QString> texts;
    for (const char* name : c.fields) {
      ASSERT_NE(field_input(w, name), nullptr) << name;
      texts.push_back(field_input(w, name)->property("text").toString());
    }
    type(w, QStringLiteral("z"));
    EXPECT_EQ(texts_of(behind), behind_texts);
    QTest::keyClick(w, Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
    const QString typed = QStringLiteral("k%1").arg(round++);
    type(w, typed);
    if (!c.fields.empty()) {
      const std::size_t landed = forward ? 0 : c.fields.size() - 1;
      EXPECT_EQ(focused_field(w, c.fields), c.fields[landed]);
      for (std::size_t i = 0; i < c.fields.size(); ++i)
        EXPECT_EQ(field_input(w, c.fields[i])->property("text").toString(),
                  texts[i] + (i == landed ? typed : QString()))
            << c.fields[i];
    }
    EXPECT_FALSE(behind.contains(w->activeFocusItem()));
    EXPECT_EQ(texts_of(behind), behind_texts);
    c.close(main);
    h::polish();
    ASSERT_EQ(h::find_item(w, QString::fromUtf8(c.frame)), nullptr);
  }
}

// With a dialog of the main window open, Tab goes to its first field and Shift+Tab to its last
// from wherever the focus is (nothing focused, a field behind, after a click on the backdrop);
// the typed text lands there and no field behind changes.
TEST(FormFocus, TabWithADialogOpenGoesIntoTheDialogFromWhereverTheFocusIs) {
  for (const auto& c : kDialogs)
    for (const QSize size : {QSize(1040, 640), QSize(980, 580)})
      for (const bool forward : {true, false}) {
        SCOPED_TRACE(std::string(c.dialog) + (forward ? ", Tab, " : ", Shift+Tab, ") +
                     std::to_string(size.width()) + "x" + std::to_string(size.height()));
        walk_into_dialog(c, size, forward);
      }
}

// A dialog of the main window over the store page, whose search field and tabs lie in the band
// above the dimmed backdrop.
struct OverStoreCase {
  const char* dialog;
  std::function<void(const ui::MainWindow&)> open;
  // Counts the dialog's close requests.
  std::function<void(const ui::MainWindow&, std::function<void()>)> on_close;
  const char* frame;
  bool escape_closes;
};

const OverStoreCase kOverStore[] = {
    {"checkout",
     [](const ui::MainWindow& w) {
       w.store().set_checkout_title("Jogo");
       w.store().set_checkout_visible(true);
     },
     [](const ui::MainWindow& w, std::function<void()> f) { w.store().on_close_checkout(f); },
     "checkout_dialog_frame", true},
    {"product activation",
     [](const ui::MainWindow& w) { w.store().set_redeem_dialog_visible(true); },
     [](const ui::MainWindow& w, std::function<void()> f) { w.store().on_close_redeem_dialog(f); },
     "activate_product_dialog_frame", false},
    {"account dialog",
     [](const ui::MainWindow& w) {
       w.account().set_account_dialog_mode(0);
       w.account().set_account_dialog_visible(true);
     },
     [](const ui::MainWindow& w, std::function<void()> f) {
       w.account().on_close_account_dialog(f);
     },
     "account_dialog_frame", false},
    {"move dialog",
     [](const ui::MainWindow& w) { w.library().set_move_install_dialog_visible(true); },
     [](const ui::MainWindow& w, std::function<void()> f) {
       w.library().on_close_move_install_dialog(f);
     },
     "move_dialog_frame", false},
};

// While a dialog is open over the store, typing, a click on the search field or on a store tab in
// the band above the backdrop, and the keys of the field's own shortcuts reach nothing behind;
// Escape closes the dialogs that close on it and leaves the others open.
TEST(FormFocus, ADialogOverTheStoreTakesTheKeyboardAndThePointer) {
  for (const auto& c : kOverStore)
    for (const QSize size : {QSize(1040, 640), QSize(980, 580)}) {
      SCOPED_TRACE(std::string(c.dialog) + ", " + std::to_string(size.width()) + "x" +
                   std::to_string(size.height()));
      Shown shown = show<ui::MainWindow>([&](const ui::MainWindow& w) {
        w.window()->resize(size);
        sign_in(w);
        w.set_current_page(0);
      });
      ASSERT_NE(shown.window, nullptr);
      auto& main = *std::static_pointer_cast<ui::MainWindow>(shown.owner);
      QQuickWindow* w = shown.window;
      ASSERT_TRUE(h::wait_until([&] { return w->size() == size; }));
      int closes = 0;
      c.on_close(main, [&] { ++closes; });
      QQuickItem* search = field_input(w, "store_search");
      ASSERT_NE(search, nullptr);
      h::click(h::find_item(w, QStringLiteral("store_search")));
      ASSERT_EQ(w->activeFocusItem(), search);
      type(w, QStringLiteral("ab"));
      ASSERT_EQ(main.store().get_store_search_text(), "ab");

      c.open(main);
      h::polish();
      QQuickItem* dialog = h::find_item(w, QString::fromUtf8(c.frame));
      ASSERT_NE(dialog, nullptr);
      EXPECT_NE(w->activeFocusItem(), search);
      type(w, QStringLiteral("z"));
      QTest::keyClick(w, Qt::Key_Backspace);
      EXPECT_EQ(main.store().get_store_search_text(), "ab");
      // The search field and the wishlist tab lie above the backdrop, in the undimmed band.
      const QRectF backdrop =
          h::scene_rect(h::find_item(dialog, QStringLiteral("modal_backdrop_area")));
      EXPECT_LT(h::scene_rect(search).center().y(), backdrop.top());
      h::click(h::find_item(w, QStringLiteral("store_search")));
      EXPECT_NE(w->activeFocusItem(), search);
      type(w, QStringLiteral("y"));
      QTest::keyClick(w, Qt::Key_Delete);
      EXPECT_EQ(main.store().get_store_search_text(), "ab");
      h::click(h::find_item(w, QStringLiteral("store_wishlist_tab")));
      h::polish();
      EXPECT_EQ(main.store().get_store_subpage(), static_cast<int>(ui::StoreSubpage::Home));
      EXPECT_EQ(closes, 0);  // the band is no backdrop: a click there closes nothing

      QTest::keyClick(w, Qt::Key_Escape);
      EXPECT_EQ(closes, c.escape_closes ? 1 : 0);
      if (c.escape_closes) {
        // While an acquisition runs Escape holds the dialog, as a backdrop click does.
        main.store().set_checkout_busy(true);
        h::polish();
        QTest::keyClick(w, Qt::Key_Escape);
        EXPECT_EQ(closes, 1);
      }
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
  h::polish();
  QTest::keyClick(w, Qt::Key_Tab);
  for (const char* text : {"novo", "novo@example.com", "segredo1"}) {
    type(w, QString::fromUtf8(text));
    if (std::string(text) != "segredo1") QTest::keyClick(w, Qt::Key_Tab);
  }
  QTest::keyClick(w, Qt::Key_Return);
  EXPECT_EQ(registered, (std::vector<std::string>{"novo", "novo@example.com", "segredo1"}));
}

}  // namespace
