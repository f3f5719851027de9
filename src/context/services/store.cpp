#include "context/services/store.h"

#include <typeinfo>

#include "context/services/stand_in.h"

namespace halvolauncher {
namespace {

class UnwiredStore final : public StoreService {
 public:
  void load_store_catalog(const core::auth::AuthClient&, std::vector<std::string>,
                          ui::Weak<ui::MainWindow>) override {
    HALVO_NOT_WIRED("StoreService::load_store_catalog");
  }
  void load_inventory(const core::auth::AuthClient&, const std::string&,
                      ui::Weak<ui::MainWindow>) override {
    HALVO_NOT_WIRED("StoreService::load_inventory");
  }
  void spawn_account_refresh() override { HALVO_NOT_WIRED("StoreService::spawn_account_refresh"); }
};

}  // namespace

std::shared_ptr<StoreService> unwired_store() { return std::make_shared<UnwiredStore>(); }
bool is_unwired(const StoreService& service) { return typeid(service) == typeid(UnwiredStore); }

}  // namespace halvolauncher
