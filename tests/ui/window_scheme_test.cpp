// The colour scheme of the friends and chat windows' standard widgets (their lists' scroll bars):
// dark under a light and under a dark application palette, selected at creation, selected again
// when the window's flag (dark_palette, overlay_mode) becomes true, and kept when it goes false.
#include <QGuiApplication>
#include <QPalette>
#include <QQuickItem>
#include <QQuickWindow>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "support/ui/harness.h"
#include "ui/chat_message_item.h"
#include "ui/engine.h"
#include "ui/friend_item.h"
#include "ui/row_model.h"
#include "ui/theme_colors.h"
#include "ui/windows/chat_window.h"
#include "ui/windows/friends_window.h"

namespace ui = halvolauncher::ui;
namespace h = halvotest::ui;
namespace colors = halvolauncher::ui::colors;

int main(int argc, char** argv) { return h::run_ui_tests(argc, argv); }

namespace {

// The palette roles the standard widgets draw with, and the dark scheme's colour of each.
struct Role {
  const char* name;
  const char* dark;
};
constexpr Role kRoles[] = {
    {"window", colors::name<colors::kBar>},
    {"windowText", colors::name<colors::kWhite>},
    {"base", colors::name<colors::kBar>},
    {"alternateBase", colors::name<colors::kHover>},
    {"text", colors::name<colors::kWhite>},
    {"button", colors::name<colors::kLine>},
    {"buttonText", colors::name<colors::kWhite>},
    {"light", colors::name<colors::kBorderStrong>},
    {"midlight", colors::name<colors::kBorderStrong>},
    {"mid", colors::name<colors::kIdle>},
    {"dark", colors::name<colors::kLine>},
    {"highlight", colors::name<colors::kBlueSelection>},
    {"highlightedText", colors::name<colors::kWhite>},
    {"link", colors::name<colors::kBlueLight>},
};

// A system's light scheme, as an application palette (a light grey, not a palette colour).
QPalette light_palette() { return QPalette(QColor("#efefef"), QColor(colors::kWhite)); }

// One window under test: its platform window, the name of its scrolling list, and its flag.
struct Subject {
  QQuickWindow* window = nullptr;
  const char* list = "";
  std::function<void(bool)> set_flag;
  std::shared_ptr<void> keep;
};

Subject friends_window() {
  auto w = ui::FriendsWindow::create();
  if (!w) return {};
  auto owned = std::make_shared<ui::FriendsWindow>(std::move(*w));
  owned->set_friends(std::make_shared<ui::RowModel<ui::FriendItem>>());
  return {owned->window(), "friend_list", [owned](bool v) { owned->set_dark_palette(v); }, owned};
}

Subject chat_window() {
  auto w = ui::ChatWindow::create();
  if (!w) return {};
  auto owned = std::make_shared<ui::ChatWindow>(std::move(*w));
  owned->set_messages(std::make_shared<ui::RowModel<ui::ChatMessageItem>>());
  return {owned->window(), "message_list", [owned](bool v) { owned->set_overlay_mode(v); }, owned};
}

QObject* palette_of(QObject* o) { return qvariant_cast<QObject*>(o->property("palette")); }

// The scroll bars of the window's list (those the scroll view makes).
QList<QQuickItem*> scroll_bars(const Subject& s) {
  QList<QQuickItem*> out;
  auto* list = h::find_item(s.window, s.list);
  if (!list) return out;
  for (auto* child : list->findChildren<QQuickItem*>())
    if (child->inherits("QQuickScrollBar")) out.push_back(child);
  return out;
}

// Every role of every scroll bar, and of the window, that differs from the dark scheme.
std::vector<std::string> off_scheme(const Subject& s) {
  std::vector<std::string> out;
  auto check = [&](QObject* holder, const std::string& who) {
    auto* p = palette_of(holder);
    if (!p) return out.push_back(who + ": no palette");
    for (const auto& r : kRoles) {
      const auto c = p->property(r.name).value<QColor>();
      if (c != QColor(r.dark))
        out.push_back(who + " " + r.name + " " + c.name().toStdString() + " for " + r.dark);
    }
  };
  check(s.window, "window");
  const auto bars = scroll_bars(s);
  if (bars.isEmpty()) out.push_back("no scroll bar");
  for (auto* bar : bars) check(bar, "scroll bar");
  return out;
}

using Maker = Subject (*)();

TEST(WindowScheme, StandardWidgetsStayDarkThroughTheFlag) {
  ui::engine();
  const QPalette launcher = QGuiApplication::palette();
  struct Case {
    const char* window;
    Maker make;
    const char* app;
    QPalette app_palette;
  };
  const Case cases[] = {
      {"friends", friends_window, "light", light_palette()},
      {"friends", friends_window, "dark", launcher},
      {"chat", chat_window, "light", light_palette()},
      {"chat", chat_window, "dark", launcher},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.window) + " window under the " + c.app + " application palette");
    QGuiApplication::setPalette(c.app_palette);
    auto s = c.make();
    ASSERT_NE(s.window, nullptr);
    s.window->show();
    ASSERT_TRUE(h::show_and_expose(s.window));
    h::polish();
    EXPECT_EQ(off_scheme(s), std::vector<std::string>{}) << "at creation";

    // Something else lightens the window's palette: the flag turning true selects dark again.
    auto* p = palette_of(s.window);
    ASSERT_NE(p, nullptr);
    // Light greys of no palette: any colour off the dark scheme.
    p->setProperty("button", QColor("#f0f0f0"));
    p->setProperty("mid", QColor("#b0b0b0"));
    h::polish();
    EXPECT_EQ(palette_of(scroll_bars(s).value(0))->property("mid").value<QColor>(),
              QColor("#b0b0b0"))
        << "the scroll bars follow the window's palette";
    s.set_flag(true);
    h::polish();
    EXPECT_EQ(off_scheme(s), std::vector<std::string>{}) << "after the flag became true";

    s.set_flag(false);
    h::polish();
    EXPECT_EQ(off_scheme(s), std::vector<std::string>{}) << "after the flag went back to false";
    s.window->hide();
  }
  QGuiApplication::setPalette(launcher);
}

}  // namespace
