#pragma once

// The store's loads for the signed-in account.

#include <memory>
#include <string>
#include <vector>

#include "core/auth/client.h"
#include "ui/post.h"

namespace halvolauncher::ui {
class MainWindow;
}

namespace halvolauncher {

class StoreService {
 public:
  virtual ~StoreService() = default;
  // Blocking pool: fetch the store catalog and post it to the main window with the owned ids.
  virtual void load_store_catalog(const core::auth::AuthClient& client,
                                  std::vector<std::string> owned_ids,
                                  ui::Weak<ui::MainWindow> main) = 0;
  // A purchase finished in the web shop (the presence "purchase" notification), any thread:
  // re-reads the signed-in account and reloads the store rows; signed out, nothing.
  virtual void spawn_account_refresh() = 0;
};

// The stand-in a context holds until start-up wires the store in (each member logs once that it
// ran unwired and does nothing), and whether `service` is that stand-in itself.
std::shared_ptr<StoreService> unwired_store();
bool is_unwired(const StoreService& service);

}  // namespace halvolauncher
