#pragma once

// The main window's frame as the handlers of one area reach it: the selected game's name in the
// bottom bar and the signed-in user in the top bar, through the window's handle (nothing once the
// window is gone), so that an area's handlers need not include the window's facade. The page shown
// is in ui/navigation.h, notices in app/notices.h. UI thread only.

#include <QImage>
#include <string_view>

#include "ui/post.h"
#include "ui/windows/main_window_enums.h"

namespace halvolauncher::ui {

class MainWindow;

void set_selected_game_name(const Weak<MainWindow>& main, std::string_view name);
void set_user_display_name(const Weak<MainWindow>& main, std::string_view name);
void set_user_avatar(const Weak<MainWindow>& main, const QImage& avatar);
// Whether the window shows the page, and whether it is shown at all (not hidden); false once
// the window is gone.
bool current_page_is(const Weak<MainWindow>& main, Page page);
bool is_shown(const Weak<MainWindow>& main);

}  // namespace halvolauncher::ui
