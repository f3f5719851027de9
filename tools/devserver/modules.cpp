/*
 * Ties the areas together: each install function is declared here by hand and called once through
 * one list, and the session helpers behind with_session sit alongside.
 */
#include "modules.h"

namespace devserver {

void install_control(Context&);
void install_accounts(Context&);
void install_profiles(Context&);
void install_store(Context&);
void install_updates(Context&);
void install_presence(Context&);
void install_friends(Context&);
void install_chat(Context&);
void install_inbox(Context&);
void install_sessions(Context&);
void install_cloud(Context&);
void install_content(Context&);
void install_images(Context&);
void install_reports(Context&);
void install_net(Context&);
void install_inventory(Context&);
void install_achievements(Context&);
void install_purchases(Context&);
void install_web_pages(Context&);

void install_modules(Context& ctx) {
  // Runs in list order on the caller's thread; an exception from one area leaves the later ones
  // uninstalled.
  for (auto install :
       {install_control, install_accounts, install_profiles, install_store, install_updates,
        install_presence, install_friends, install_chat, install_inbox, install_sessions,
        install_cloud, install_content, install_images, install_reports, install_net,
        install_inventory, install_achievements, install_purchases, install_web_pages})
    install(ctx);
}

User* signed_in_user(State& state, const Request& req) {
  auto token = req.bearer();
  return token ? state.user_for_token(*token) : nullptr;
}

Response session_required() { return error_response(401, kSessionInvalid); }

}  // namespace devserver
