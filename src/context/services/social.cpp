/*
 * Keeps the place of presence, friends and inbox until start-up wires them. No connection is
 * opened, no list is loaded and no window is touched; each call is only reported. Callers keep
 * running as though the account had no presence.
 */
#include "context/services/social.h"

#include <typeinfo>

#include "context/services/stand_in.h"

namespace halvolauncher {
namespace {

class UnwiredSocial final : public SocialService {
 public:
  std::shared_ptr<PresenceChannel> presence_start(const std::string&, const std::string&,
                                                  const std::string&) override {
    HALVO_NOT_WIRED("SocialService::presence_start");
    // Null means no presence, so the caller must test the pointer before it sends a command
    // through it.
    return nullptr;
  }
  void friends_sync(const std::string&, ui::Weak<ui::MainWindow>) override {
    HALVO_NOT_WIRED("SocialService::friends_sync");
  }
  void inbox_refresh(const std::string&, const std::string&, ui::Weak<ui::MainWindow>) override {
    HALVO_NOT_WIRED("SocialService::inbox_refresh");
  }
  void hide_friends_windows() override { HALVO_NOT_WIRED("SocialService::hide_friends_windows"); }
};

}  // namespace

std::shared_ptr<SocialService> unwired_social() { return std::make_shared<UnwiredSocial>(); }
// Compares dynamic types, so the answer holds through any SocialService reference.
bool is_unwired(const SocialService& service) { return typeid(service) == typeid(UnwiredSocial); }

}  // namespace halvolauncher
