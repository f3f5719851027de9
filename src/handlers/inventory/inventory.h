#pragma once

// The profile page's inventory: loading the signed-in user's items into the profile area, the
// founder pack claim, and the selection of one item. The backend calls run on the blocking
// pool; everything that touches the area runs on the UI thread through posts holding a weak
// handle.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "context/handler_context.h"
#include "core/auth/client.h"
#include "core/inventory/inventory.h"
#include "ui/inventory_item_view.h"
#include "ui/windows/profile_area.h"

namespace halvolauncher::handlers::inventory {

// The texts of the claim (starter_pack_message) and its notice.
inline constexpr std::string_view kClaimRunning = "Resgatando Pacote de Fundador...";
inline constexpr std::string_view kClaimDone =
    "Pacote de Fundador resgatado com sucesso! Itens adicionados ao seu inventário.";
inline constexpr std::string_view kClaimNoticeTitle = "RECOMPENSA DE FUNDADOR!";
inline constexpr std::string_view kClaimNoticeMessage =
    "Você recebeu o Pacote de Fundador Halvo com skins e distintivos exclusivos!";

// The last list loaded or claimed, shared by the load and claim tasks and the selection
// handler. Lock `mutex` only to swap the list, read one item or test and set `claim_running`.
struct InventoryState {
  std::mutex mutex;
  std::vector<core::inventory::InventoryItem> items;
  bool claim_running = false;  // one claim at a time
};
using SharedInventory = std::shared_ptr<InventoryState>;

// The card of an item: texts copied, type and rarity from the tables of core::inventory. Pure.
ui::InventoryItemView to_item_view(const core::inventory::InventoryItem& item);
std::vector<ui::InventoryItemView> to_item_views(
    const std::vector<core::inventory::InventoryItem>& items);

// Blocking pool: fetches the inventory; on success swaps the shared list and posts
// apply_inventory. A failure changes nothing and is not shown.
void load_into_window(const core::auth::AuthClient& client, const std::string& token,
                      const SharedInventory& inventory, ui::Weak<ui::MainWindow> main);

// The inventory's service: load_into_window with the client into the shared list.
class InventoryWork final : public InventoryService {
 public:
  explicit InventoryWork(SharedInventory inventory) : inventory_(std::move(inventory)) {}
  void load_inventory(const core::auth::AuthClient& client, const std::string& token,
                      ui::Weak<ui::MainWindow> main) override {
    load_into_window(client, token, inventory_, std::move(main));
  }

 private:
  SharedInventory inventory_;
};

// The inventory's beginning: a session that opens loads its inventory through the context's
// inventory service (with the backend, as a request of the account).
void set_account_beginning(AccountScope& scope);

// UI thread: the grid, its count and the founder flag. A selected item is found again by its id
// (index and record updated) and the selection is cleared when the item is gone.
void apply_inventory(const ui::ProfileArea& page, std::vector<ui::InventoryItemView> rows,
                     int count, bool founder_pack_claimed);

// UI thread: starts a claim when a session token is stored and no claim is running; shows
// kClaimRunning meanwhile.
void claim_starter_pack(const HandlerContext& ctx, const SharedInventory& inventory);

// Blocking pool: the claim and its outcome. An answer without `items` keeps the shown grid and
// reloads it.
void claim_and_apply(const core::auth::AuthClient& client, const std::string& token,
                     const SharedInventory& inventory, const HandlerContext& ctx);

// UI thread: the claim's success (rows none: keep the grid; the notice on the main window behind
// `main`) and its failure message.
void apply_claim(const notices::NoticeBoard& notices, const ui::ProfileArea& page,
                 const ui::Weak<ui::MainWindow>& main,
                 std::optional<std::vector<ui::InventoryItemView>> rows, int count);
void show_claim_error(const ui::ProfileArea& page, const std::string& message);

// UI thread: shows item `index` of the shared list; an index outside it changes nothing.
void select_item(const ui::ProfileArea& page, const SharedInventory& inventory, int index);

// The end of the signed-in account for its inventory (UI thread): the list emptied, a claim's
// mark dropped, the grid, its count, the founder flag, the claim message and the selection
// emptied.
void end_inventory(const HandlerContext& ctx, InventoryState& inventory);
// Registers claim_starter_pack and select_inventory_item on the profile area, and the inventory's
// ending of the account.
void register_callbacks(const ui::ProfileArea& page, const HandlerContext& ctx,
                        const SharedInventory& inventory);

}  // namespace halvolauncher::handlers::inventory
