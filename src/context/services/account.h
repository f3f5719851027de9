#pragma once

// The account windows: the login window and the setup wizard. UI thread. What the main window
// shows of the account is the account scope's (its announcements and endings).

#include <memory>
#include <string>

#include "core/config/file.h"
#include "ui/post.h"

namespace halvolauncher::ui {
class MainWindow;
}

namespace halvolauncher {

class AccountService {
 public:
  virtual ~AccountService() = default;
  // False without a login window: the caller shows the main window signed out.
  virtual bool open_login_window() = 0;
  // Creates the login window hidden, so that open_login_window only shows it.
  virtual void prepare_login_window() = 0;
  virtual void hide_login_window() = 0;
  // The stored session of the account with this user name was refused: a main window or login
  // window on screen gives way to the login window on the account's sign-in form, with the name
  // and the expired-session text; with neither on screen (the tray) nothing shows. False when
  // nothing showed.
  virtual bool open_login_after_expired_session(const std::string& username) = 0;
  virtual void show_setup_wizard() = 0;
};

// The stand-in a context holds until start-up wires the account in (each member logs once that
// it ran unwired and does nothing; false), and whether `service` is that stand-in itself.
std::shared_ptr<AccountService> unwired_account();
bool is_unwired(const AccountService& service);

}  // namespace halvolauncher
