/*
 * Gives callers an account service that opens, hides and prepares no window: each method only
 * invokes HALVO_NOT_WIRED with its own name, and those with a result return false.
 */
#include "context/services/account.h"

#include <typeinfo>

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

std::shared_ptr<AccountService> unwired_account() { return std::make_shared<UnwiredAccount>(); }
// The reference makes typeid read the object's dynamic type, so this holds behind any
// AccountService handle; the class is local to this file, so other code has to ask here.
bool is_unwired(const AccountService& service) { return typeid(service) == typeid(UnwiredAccount); }

}  // namespace halvolauncher
