#include "handlers/auth/account_service.h"

namespace halvolauncher::handlers::auth {

bool AccountWork::open_login_window() {
  auth::open_login_window(login_);
  return true;
}

void AccountWork::prepare_login_window() { auth::prepare_login_window(login_); }

void AccountWork::hide_login_window() { auth::hide_login_window(login_); }

bool AccountWork::open_login_after_expired_session(const std::string& username) {
  return auth::open_login_after_expired_session(login_, username);
}

void AccountWork::show_setup_wizard() {
  if (show_setup_wizard_) show_setup_wizard_();
}

}  // namespace halvolauncher::handlers::auth
