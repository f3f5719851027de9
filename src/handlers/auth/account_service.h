#pragma once

// The account service: the login window of the launcher's login context, and the setup wizard
// through the function start-up hands over (the wizard is the settings' window). UI thread.

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "context/services/account.h"
#include "handlers/auth/login_window.h"

namespace halvolauncher::handlers::auth {

class AccountWork final : public AccountService {
 public:
  AccountWork(std::weak_ptr<LoginContext> login, std::function<void()> show_setup_wizard)
      : login_(std::move(login)), show_setup_wizard_(std::move(show_setup_wizard)) {}
  bool open_login_window() override;
  void prepare_login_window() override;
  void hide_login_window() override;
  bool open_login_after_expired_session(const std::string& username) override;
  void show_setup_wizard() override;

 private:
  std::weak_ptr<LoginContext> login_;
  std::function<void()> show_setup_wizard_;
};

}  // namespace halvolauncher::handlers::auth
