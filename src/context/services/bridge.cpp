/*
 * Gives the bridge's place an object before start-up fills it, so a caller needs no null check.
 * Each call goes to the not-wired log macro and then returns the least the interface allows: no
 * hosted world, or a failed join. The class sits in an unnamed namespace, so the factory and the
 * type test must live beside it.
 */
#include "context/services/bridge.h"

#include <typeinfo>

#include "context/services/stand_in.h"

namespace halvolauncher {
namespace {

class UnwiredBridge final : public BridgeService {
 public:
  void start_sdk_server(const SharedAppState&, const PresenceSlot&,
                        ui::Weak<ui::MainWindow>) override {
    HALVO_NOT_WIRED("BridgeService::start_sdk_server");
  }
  void net_bridge_init(const SharedAppState&, const PresenceSlot&) override {
    HALVO_NOT_WIRED("BridgeService::net_bridge_init");
  }
  std::optional<std::string> net_bridge_current_hosting() override {
    HALVO_NOT_WIRED("BridgeService::net_bridge_current_hosting");
    return std::nullopt;
  }
  base::Result<std::string> net_bridge_join_friend(const std::string&,
                                                   const core::GameId&) override {
    // The join must hand back a Result, so the failure carries kNoBridgeText; its string_view
    // needs the explicit conversion to std::string.
    HALVO_NOT_WIRED("BridgeService::net_bridge_join_friend");
    return base::fail(std::string(kNoBridgeText));
  }
};

}  // namespace

std::shared_ptr<BridgeService> unwired_bridge() { return std::make_shared<UnwiredBridge>(); }
// BridgeService has virtual members, so typeid reads the object's dynamic type, not the
// reference's.
bool is_unwired(const BridgeService& service) { return typeid(service) == typeid(UnwiredBridge); }

}  // namespace halvolauncher
