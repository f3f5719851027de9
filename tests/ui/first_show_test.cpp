// What the windows make only when shown, offscreen at the default and the least size: the main
// window's pages, side panel and dialogs are absent until a real click opens them, then show the
// state set before they existed; the notice popup makes its card on its first show; the
// secondary windows that release what they held when closed are made again, on the current
// state, at the next opening.
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <functional>

#include <gtest/gtest.h>

#include "support/ui/harness.h"
#include "ui/windows/about_window.h"
#include "ui/windows/account_area.h"
#include "ui/windows/game_settings_window.h"
#include "ui/windows/main_window.h"
#include "ui/windows/profile_area.h"
#include "ui/windows/settings_window.h"
#include "ui/windows/side_panel_area.h"
#include "ui/windows/store_area.h"
#include "ui/windows/system_info_window.h"
#include "ui/windows/toast_window.h"

namespace ui = halvolauncher::ui;
namespace h = halvotest::ui;

int main(int argc, char** argv) { return h::run_ui_tests(argc, argv); }

namespace {

QQuickItem* loaded(QQuickWindow* window, const char* loader) {
  auto* l = h::find_item(window, QString::fromUtf8(loader));
  return l ? l->property("item").value<QQuickItem*>() : nullptr;
}

// One part of the main window made on its first show: how a click reaches it, the state set
// before it exists, and how that state shows once it is made.
struct Part {
  const char* loader;
  bool logged_in;
  const char* button;
  std::function<void(const ui::MainWindow&)> preset;
  const char* shown_item;
  const char* shown_text;
};

const Part kParts[] = {
    {"store_page", true, "store_tab",
     [](const ui::MainWindow& w) { w.store().set_store_search_text("Nebula"); }, "store_search",
     "Nebula"},
    {"library_page", true, "library_tab", [](const ui::MainWindow&) {}, "library_sidebar", nullptr},
    {"community_page", false, "community_tab", [](const ui::MainWindow&) {}, "community_sign_in",
     nullptr},
    {"profile_page", true, "profile_tab",
     [](const ui::MainWindow& w) {
       w.profile().set_profile_display_name("Bruno Lima");
       w.profile().set_profile_bio("Explorador de cavernas.");
     },
     "profile_bio", "Explorador de cavernas."},
    {"friends_side_panel", true, "friends_button",
     [](const ui::MainWindow& w) { w.side_panel().set_friends_count(12); }, "panel_friends_badge",
     "12 amigos"},
    {"account_dialog", false, "profile_button",
     [](const ui::MainWindow& w) { w.account().set_account_dialog_mode(1); },
     "account_dialog_title", "CRIAR CONTA"},
};

const QSize kSizes[] = {{1040, 640}, {980, 580}};

// The openers do what the launcher's handlers do with the window's requests.
void wire_openers(const ui::MainWindow& w) {
  const auto weak = w.as_weak();
  w.on_navigate([weak](ui::Page page) {
    if (auto m = weak.upgrade()) m->set_current_page(page);
  });
  w.side_panel().on_open_friends_window([weak] {
    if (auto m = weak.upgrade()) m->side_panel().set_friends_panel_visible(true);
  });
  w.account().on_open_account_dialog([weak] {
    if (auto m = weak.upgrade()) m->account().set_account_dialog_visible(true);
  });
}

TEST(FirstShow, EachPagePanelAndDialogIsMadeByTheClickThatOpensItWithTheStateSetBefore) {
  for (const QSize size : kSizes) {
    for (const Part& part : kParts) {
      SCOPED_TRACE(std::string(part.loader) + " at " + std::to_string(size.width()));
      auto created = ui::MainWindow::create();
      ASSERT_TRUE(created.has_value()) << created.error().chain();
      const ui::MainWindow& w = *created;
      wire_openers(w);
      w.set_logged_in(part.logged_in);
      // Start on the downloads page, which none of the parts is.
      w.set_current_page(4);
      w.window()->resize(size);
      w.show();
      ASSERT_TRUE(h::show_and_expose(w.window()));
      h::wait_for_size(w.window(), size);
      h::polish(w.window());
      ASSERT_NE(loaded(w.window(), "downloads_page"), nullptr);
      EXPECT_EQ(loaded(w.window(), part.loader), nullptr);
      part.preset(w);
      h::polish(w.window());
      EXPECT_EQ(loaded(w.window(), part.loader), nullptr);

      auto* button = h::find_item(w.window(), QString::fromUtf8(part.button));
      ASSERT_NE(button, nullptr);
      h::click(button);
      ASSERT_TRUE(h::wait_until([&] { return loaded(w.window(), part.loader) != nullptr; }));
      h::polish(w.window());
      QQuickItem* shown = nullptr;
      ASSERT_TRUE(h::wait_until([&] {
        shown = h::find_item(loaded(w.window(), part.loader), QString::fromUtf8(part.shown_item));
        return shown != nullptr;
      }));
      EXPECT_TRUE(shown->isVisible());
      if (part.shown_text != nullptr) {
        const QString text = shown->property("text").toString();
        EXPECT_EQ(text, QString::fromUtf8(part.shown_text));
      }
      // It lies inside the window at this size.
      const QRectF at = h::scene_rect(shown);
      EXPECT_GE(at.left(), 0);
      EXPECT_LE(at.right(), size.width());
      EXPECT_LE(at.bottom(), size.height());
    }
  }
}

TEST(FirstShow, TheNoticePopupMakesItsCardOnItsFirstShowWithTheTextsSetBefore) {
  auto created = ui::ToastWindow::create();
  ASSERT_TRUE(created.has_value()) << created.error().chain();
  const ui::ToastWindow& t = *created;
  h::polish();
  EXPECT_EQ(h::find_item(t.window(), QStringLiteral("toast_card")), nullptr);
  t.set_title("CONVITE");
  std::string longer;
  for (int i = 0; i < 30; ++i) longer += "palavra ";
  t.set_message(longer);
  t.set_detail("Detalhe que também ocupa espaço");
  h::polish();
  EXPECT_EQ(h::find_item(t.window(), QStringLiteral("toast_card")), nullptr);
  t.show();
  ASSERT_TRUE(h::show_and_expose(t.window()));
  auto* card = h::find_item(t.window(), QStringLiteral("toast_card"));
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(h::text_of(h::find_item(t.window(), QStringLiteral("toast_title"))),
            QStringLiteral("CONVITE"));
  // The long message makes the card taller than the least height, and the window follows it.
  ASSERT_TRUE(h::wait_until([&] { return t.window()->height() > 134; }));
  EXPECT_EQ(t.window()->height(), qRound(card->height()));
  t.hide();
  h::polish();
  EXPECT_EQ(h::find_item(t.window(), QStringLiteral("toast_card")), card);
}

// Opens the window, closes it, makes a change while it is closed and opens it again: the closed
// window is destroyed with what it held, and the next opening makes a new one that shows the
// change (read by `shown`).
template <class W>
void check_released_when_closed(const W& w, const std::function<void(const W&)>& change,
                                const std::function<QString(QQuickWindow*)>& shown,
                                const QString& expected) {
  w.show();
  ASSERT_TRUE(h::show_and_expose(w.window()));
  const QPointer<QQuickWindow> first = w.window();
  w.hide();
  EXPECT_TRUE(w.is_hidden());
  EXPECT_EQ(w.window(), nullptr);
  ASSERT_TRUE(h::wait_until([&] { return first.isNull(); }));
  change(w);
  w.show();
  ASSERT_NE(w.window(), nullptr);
  ASSERT_TRUE(h::show_and_expose(w.window()));
  EXPECT_FALSE(w.is_hidden());
  h::polish(w.window());
  EXPECT_EQ(shown(w.window()), expected);
  // Un-minimising reopens a closed window too.
  w.hide();
  EXPECT_EQ(w.window(), nullptr);
  w.restore_window();
  ASSERT_NE(w.window(), nullptr);
  ASSERT_TRUE(h::show_and_expose(w.window()));
  EXPECT_EQ(shown(w.window()), expected);
  w.hide();
}

QString text_at(QQuickWindow* window, const char* name) {
  return h::find_item(window, QString::fromUtf8(name))
             ? h::find_item(window, QString::fromUtf8(name))->property("text").toString()
             : QStringLiteral("<none>");
}

TEST(FirstShow, ClosedSecondaryWindowsReleaseWhatTheyHeldAndAreMadeAgainOnTheCurrentState) {
  {
    SCOPED_TRACE("about");
    auto w = ui::AboutWindow::create();
    ASSERT_TRUE(w.has_value()) << w.error().chain();
    check_released_when_closed<ui::AboutWindow>(
        *w,
        [](const ui::AboutWindow& a) {
          a.set_version("9.9.9");
          a.set_platform("Linux x86_64");
        },
        [](QQuickWindow* win) { return text_at(win, "about_version"); },
        QStringLiteral("Versão 9.9.9  •  Linux x86_64"));
  }
  {
    SCOPED_TRACE("system information");
    auto w = ui::SystemInfoWindow::create();
    ASSERT_TRUE(w.has_value()) << w.error().chain();
    check_released_when_closed<ui::SystemInfoWindow>(
        *w, [](const ui::SystemInfoWindow& s) { s.set_busy(true); },
        [](QQuickWindow* win) {
          return h::find_item(win, QStringLiteral("system_info_busy_text")) ? QStringLiteral("busy")
                                                                            : QString();
        },
        QStringLiteral("busy"));
  }
  {
    SCOPED_TRACE("settings");
    auto w = ui::SettingsWindow::create();
    ASSERT_TRUE(w.has_value()) << w.error().chain();
    check_released_when_closed<ui::SettingsWindow>(
        *w, [](const ui::SettingsWindow& s) { s.set_server_url("https://api.example.test"); },
        [](QQuickWindow* win) { return text_at(win, "settings_server_url"); },
        QStringLiteral("https://api.example.test"));
  }
  {
    SCOPED_TRACE("game properties");
    auto w = ui::GameSettingsWindow::create();
    ASSERT_TRUE(w.has_value()) << w.error().chain();
    check_released_when_closed<ui::GameSettingsWindow>(
        *w, [](const ui::GameSettingsWindow& g) { g.set_game_name("Nebula Drift"); },
        [](QQuickWindow* win) { return win->property("bar_title").toString(); },
        QStringLiteral("Nebula Drift"));
  }
}

// The main window and the notice popup stay made while hidden: they are shown again often.
TEST(FirstShow, TheMainWindowAndThePopupAreKeptWhenHidden) {
  auto main = ui::MainWindow::create();
  ASSERT_TRUE(main.has_value()) << main.error().chain();
  auto toast = ui::ToastWindow::create();
  ASSERT_TRUE(toast.has_value()) << toast.error().chain();
  const QPointer<QQuickWindow> main_window = main->window();
  const QPointer<QQuickWindow> toast_window = toast->window();
  main->show();
  toast->show();
  ASSERT_TRUE(h::show_and_expose(main->window()));
  main->hide();
  toast->hide();
  h::polish();
  EXPECT_EQ(main->window(), main_window.data());
  EXPECT_EQ(toast->window(), toast_window.data());
  EXPECT_FALSE(main_window.isNull());
  EXPECT_FALSE(toast_window.isNull());
}

}  // namespace
