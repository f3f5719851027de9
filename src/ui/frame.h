#pragma once

// The main window's frame as the handlers of one area reach it: the selected game's name in the
// bottom bar, the signed-in user in the top bar and the window itself, through the window's handle
// (nothing once the window is gone), so that an area's handlers need not include the window's
// facade. Showing a page is in ui/navigation.h, notices in context/notices.h. UI thread only.

#include <QImage>
#include <optional>
#include <string>
#include <string_view>

#include "ui/post.h"
#include "ui/windows/main_window_enums.h"

namespace halvolauncher::ui {

class MainWindow;

void set_selected_game_name(const Weak<MainWindow>& main, std::string_view name);
void set_user_display_name(const Weak<MainWindow>& main, std::string_view name);
// The top bar's user: names, e-mail, initial and account id (the avatar and presence apart).
struct TopBarUser {
  std::string name;
  std::string display_name;
  std::string email;
  std::string initial = "H";
  int account_id = 0;
};
void set_top_bar_user(const Weak<MainWindow>& main, const TopBarUser& user);
// The wallet chip: the balance and its text ("R$ 12,34").
void set_wallet(const Weak<MainWindow>& main, int cents);
void set_user_avatar(const Weak<MainWindow>& main, const QImage& avatar);
// Whether the window shows the page; false once the window is gone.
bool current_page_is(const Weak<MainWindow>& main, Page page);
// The window itself: shown, and whether it is hidden (true once gone).
void show_window(const Weak<MainWindow>& main);
bool is_hidden(const Weak<MainWindow>& main);

// The signed-in flag of the top bar; the read is none once the window is gone.
void set_logged_in(const Weak<MainWindow>& main, bool logged_in);
std::optional<bool> logged_in(const Weak<MainWindow>& main);
// The presence the avatar frame and the user menu show, the status menu's choice and whether the
// user hosts a world; the reads are none once the window is gone.
std::optional<std::string> presence_status(const Weak<MainWindow>& main);
std::optional<std::string> presence_choice(const Weak<MainWindow>& main);
void set_presence_status(const Weak<MainWindow>& main, std::string_view status);
void set_presence_choice(const Weak<MainWindow>& main, std::string_view choice);
void set_hosting_world(const Weak<MainWindow>& main, bool hosting);
// The notice card: the kind it shows (none once the window is gone or while it names no kind) and
// whether it shows.
std::optional<NoticeKind> notice_kind(const Weak<MainWindow>& main);
void set_notice_visible(const Weak<MainWindow>& main, bool visible);
// Raise the frame's callbacks as its menus and buttons do.
void invoke_change_status(const Weak<MainWindow>& main, std::string_view status);
void invoke_open_profile(const Weak<MainWindow>& main, std::string_view user_id);
void invoke_accept_game_invite(const Weak<MainWindow>& main);
void invoke_dismiss_game_invite(const Weak<MainWindow>& main);
// Shows the window (restored when minimized); false once it is gone or when its loaded window
// stayed hidden.
bool restore_window(const Weak<MainWindow>& main);
void hide_window(const Weak<MainWindow>& main);

}  // namespace halvolauncher::ui
