/*
 * Converts between pages and their numbers, and reads or changes the main window's page and open
 * menu. show_page sets the page directly, while navigate raises the window's navigate callback.
 */
#include "ui/navigation.h"

#include <QQuickWindow>
#include <QVariant>

#include "ui/windows/main_window.h"

namespace halvolauncher::ui {

std::optional<Page> page_of(int number) {
  // Checked before the cast, so Store and Downloads must stay the lowest and highest pages; one
  // numbered past Downloads would read as none.
  if (number < page_number(Page::Store) || number > page_number(Page::Downloads))
    return std::nullopt;
  return static_cast<Page>(number);
}

int page_number(Page page) { return static_cast<int>(page); }

void show_page(const ui::MainWindow& main, Page page) { main.set_current_page(page); }

std::optional<Page> current_page(const ui::MainWindow& main) {
  return page_of(main.get_current_page());
}

void navigate(const ui::MainWindow& main, Page page) { main.invoke_navigate(page); }

void show_page(const Weak<MainWindow>& main, Page page) {
  if (auto w = main.upgrade()) show_page(*w, page);
}

void navigate(const Weak<MainWindow>& main, Page page) {
  if (auto w = main.upgrade()) navigate(*w, page);
}

std::optional<Menu> open_menu(const ui::MainWindow& main) {
  QQuickWindow* win = main.window();
  if (win == nullptr) return std::nullopt;
  bool ok = false;
  // The menu is a property of the loaded window; if it is missing or not a number, ok turns false
  // and the result is none.
  const int value = win->property("open_menu").toInt(&ok);
  if (!ok || value < static_cast<int>(Menu::none) || value > static_cast<int>(Menu::user))
    return std::nullopt;
  return static_cast<Menu>(value);
}

void close_menu(const ui::MainWindow& main) {
  if (QQuickWindow* win = main.window())
    win->setProperty("open_menu", static_cast<int>(Menu::none));
}

}  // namespace halvolauncher::ui
