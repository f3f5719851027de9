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

}  // namespace halvolauncher::ui
