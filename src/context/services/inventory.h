#pragma once

// The profile page's inventory loads for the signed-in account.

#include <memory>
#include <string>

#include "core/auth/client.h"
#include "ui/post.h"

namespace halvolauncher::ui {
class MainWindow;
}

namespace halvolauncher {

class InventoryService {
 public:
  virtual ~InventoryService() = default;
  // Blocking pool: fetch the inventory with the token and post it to the main window.
  virtual void load_inventory(const core::auth::AuthClient& client, const std::string& token,
                              ui::Weak<ui::MainWindow> main) = 0;
};

// The stand-in a context holds until start-up wires the inventory in (its member logs once that
// it ran unwired and does nothing), and whether `service` is that stand-in itself.
std::shared_ptr<InventoryService> unwired_inventory();
bool is_unwired(const InventoryService& service);

}  // namespace halvolauncher
