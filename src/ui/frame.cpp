#include "ui/frame.h"

#include "ui/windows/main_window.h"

namespace halvolauncher::ui {

void set_selected_game_name(const Weak<MainWindow>& main, std::string_view name) {
  if (auto w = main.upgrade()) w->set_selected_game_name(name);
}

void set_user_display_name(const Weak<MainWindow>& main, std::string_view name) {
  if (auto w = main.upgrade()) w->set_user_display_name(name);
}

void set_user_avatar(const Weak<MainWindow>& main, const QImage& avatar) {
  if (auto w = main.upgrade()) w->set_user_avatar(avatar);
}

bool current_page_is(const Weak<MainWindow>& main, Page page) {
  auto w = main.upgrade();
  return w && w->current_page_is(page);
}

void set_logged_in(const Weak<MainWindow>& main, bool logged_in) {
  if (auto w = main.upgrade()) w->set_logged_in(logged_in);
}

void restore_window(const Weak<MainWindow>& main) {
  if (auto w = main.upgrade()) w->restore_window();
}

void show_window(const Weak<MainWindow>& main) {
  if (auto w = main.upgrade()) w->show();
}

bool is_hidden(const Weak<MainWindow>& main) {
  auto w = main.upgrade();
  return !w || w->is_hidden();
}

}  // namespace halvolauncher::ui
