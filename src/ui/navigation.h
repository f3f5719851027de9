#pragma once

// The main window's pages and header menus by name. The window's state carries them as the
// integers its QML compares (current_page, the navigate callback, the window's open_menu); this
// module is the one place that turns them into these enumerations and back. The pages are the
// enumeration Page of the window's interface (QML reads them as Page.<Value>). UI thread only.

#include <optional>

#include "ui/post.h"
#include "ui/windows/main_window_enums.h"

namespace halvolauncher::ui {

class MainWindow;

// The header menu that is open (none = no menu).
enum class Menu {
  none = 0,
  account = 1,
  view = 2,
  friends = 3,
  games = 4,
  help = 5,
  announcements = 6,
  notifications = 7,
  user = 8,
};

// The page of a QML page number; none for a number that names no page.
std::optional<Page> page_of(int number);
int page_number(Page page);

// Shows the page (current_page).
void show_page(const ui::MainWindow& main, Page page);
// The page shown; none while current_page names no page.
std::optional<Page> current_page(const ui::MainWindow& main);
// Raises the navigate callback as the tabs do.
void navigate(const ui::MainWindow& main, Page page);
// The same for the window behind a handle (what a handler of one area holds); nothing once it is
// gone.
void show_page(const Weak<MainWindow>& main, Page page);
void navigate(const Weak<MainWindow>& main, Page page);

// The open header menu; none when the window is not loaded or the value names no menu.
std::optional<Menu> open_menu(const ui::MainWindow& main);
// Closes the open header menu (nothing when the window is not loaded).
void close_menu(const ui::MainWindow& main);

}  // namespace halvolauncher::ui
