#pragma once

// The main window's frame as the handlers of one area reach it: the selected game's name in the
// bottom bar, the signed-in user in the top bar and the window itself, through the window's handle
// (nothing once the window is gone), so that an area's handlers need not include the window's
// facade. Showing a page is in ui/navigation.h, notices in app/notices.h. UI thread only.

#include <QImage>
#include <string_view>

#include "ui/post.h"
#include "ui/windows/main_window_enums.h"

namespace halvolauncher::ui {

class MainWindow;

void set_selected_game_name(const Weak<MainWindow>& main, std::string_view name);
void set_user_display_name(const Weak<MainWindow>& main, std::string_view name);
void set_user_avatar(const Weak<MainWindow>& main, const QImage& avatar);
// Whether the window shows the page; false once the window is gone.
bool current_page_is(const Weak<MainWindow>& main, Page page);
// The signed-in flag of the top bar.
void set_logged_in(const Weak<MainWindow>& main, bool logged_in);
// The window itself: restored when minimized, shown, and whether it is hidden (true once gone).
void restore_window(const Weak<MainWindow>& main);
void show_window(const Weak<MainWindow>& main);
bool is_hidden(const Weak<MainWindow>& main);

}  // namespace halvolauncher::ui
