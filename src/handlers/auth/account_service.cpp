#include "handlers/auth/account_service.h"

#include "context/services/stand_in.h"

namespace halvolauncher {
namespace {

class UnwiredAccount final : public AccountService {
 public:
  bool open_login_window() override {
    HALVO_NOT_WIRED("AccountService::open_login_window");
    return false;
  }
  void prepare_login_window() override { HALVO_NOT_WIRED("AccountService::prepare_login_window"); }
  void hide_login_window() override { HALVO_NOT_WIRED("AccountService::hide_login_window"); }
  bool open_login_after_expired_session(const std::string&) override {
    HALVO_NOT_WIRED("AccountService::open_login_after_expired_session");
    return false;
  }
  void show_setup_wizard() override { HALVO_NOT_WIRED("AccountService::show_setup_wizard"); }
};

}  // namespace

HALVO_STAND_IN(AccountService, UnwiredAccount, unwired_account);

}  // namespace halvolauncher

namespace halvolauncher::handlers::auth {

bool AccountWindows::open_login_window() {
  auth::open_login_window(login_);
  return true;
}

void AccountWindows::prepare_login_window() { auth::prepare_login_window(login_); }

void AccountWindows::hide_login_window() { auth::hide_login_window(login_); }

bool AccountWindows::open_login_after_expired_session(const std::string& username) {
  return auth::open_login_after_expired_session(login_, username);
}

void AccountWindows::show_setup_wizard() {
  if (show_setup_wizard_) show_setup_wizard_();
}

}  // namespace halvolauncher::handlers::auth
