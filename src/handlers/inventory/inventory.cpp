#include "handlers/inventory/inventory.h"

#include <QVariantMap>
#include <limits>
#include <utility>

#include "context/backend.h"
#include "context/notices.h"
#include "ui/post.h"
#include "ui/row_model.h"

namespace halvolauncher::handlers::inventory {

namespace inv = core::inventory;

namespace {

QColor opaque(std::uint32_t rgb) {
  return QColor((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff);
}

int narrow(std::size_t n) {
  return static_cast<int>(std::min<std::size_t>(n, std::numeric_limits<int>::max()));
}

std::optional<std::string> stored_token(const SharedAppState& state) {
  auto token = state->with([](AppStateData& d) { return d.config.auth_token; });
  if (!token || token->empty()) return std::nullopt;
  return token;
}

std::shared_ptr<ui::RowModel<ui::InventoryItemView>> model_of(
    std::vector<ui::InventoryItemView> rows) {
  auto model = std::make_shared<ui::RowModel<ui::InventoryItemView>>();
  model->set_rows(std::move(rows));
  return model;
}

void set_selection(const ui::ProfileArea& page, int index, const ui::InventoryItemView* item) {
  page.set_selected_inventory_index(index);
  page.set_selected_inventory_item(item ? ui::to_record(*item) : QVariantMap());
  page.set_inventory_item_selected(item != nullptr);
}

}  // namespace

ui::InventoryItemView to_item_view(const inv::InventoryItem& item) {
  ui::InventoryItemView view;
  view.id = item.id;
  view.item_def_id = item.item_def_id;
  view.name = item.name;
  view.description = item.description;
  view.acquired_at = item.acquired_at;
  view.type_label = std::string(inv::type_label(item.item_type));
  const auto rarity = inv::rarity_of(item.rarity);
  view.rarity_label = std::string(rarity.label);
  view.rarity_icon = std::string(rarity.icon);
  view.rarity_color = opaque(rarity.rgb);
  view.rarity_tint = opaque(rarity.rgb);
  view.rarity_tint.setAlpha(0x28);
  return view;
}

std::vector<ui::InventoryItemView> to_item_views(const std::vector<inv::InventoryItem>& items) {
  std::vector<ui::InventoryItemView> rows;
  rows.reserve(items.size());
  for (const auto& item : items) rows.push_back(to_item_view(item));
  return rows;
}

void load_into_window(const core::auth::AuthClient& client, const std::string& token,
                      const SharedInventory& inventory, ui::Weak<ui::MainWindow> main) {
  auto items = inv::fetch_inventory(client, token);
  if (!items) return;
  const bool founder = inv::holds_founder_pack(*items);
  auto rows = to_item_views(*items);
  const int count = narrow(items->size());
  {
    std::lock_guard lock(inventory->mutex);
    // An ended account's inventory is not the next one's.
    if (!AccountScope::running_request_current()) return;
    inventory->items = std::move(*items);
  }
  ui::post_to_area<ui::ProfileArea>(
      main, [rows = std::move(rows), count, founder](const ui::ProfileArea& page) mutable {
        apply_inventory(page, std::move(rows), count, founder);
      });
}

void apply_inventory(const ui::ProfileArea& page, std::vector<ui::InventoryItemView> rows,
                     int count, bool founder_pack_claimed) {
  const std::string selected_id =
      page.get_selected_inventory_item().value("id").toString().toStdString();
  std::optional<std::size_t> found;
  if (!selected_id.empty()) {
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (rows[i].id == selected_id) {
        found = i;
        break;
      }
  }
  if (found) {
    set_selection(page, narrow(*found), &rows[*found]);
  } else if (!selected_id.empty()) {
    set_selection(page, -1, nullptr);
  }
  page.set_inventory_items(model_of(std::move(rows)));
  page.set_inventory_count(count);
  page.set_starter_pack_claimed(founder_pack_claimed);
}

void claim_starter_pack(const HandlerContext& ctx, const SharedInventory& inventory) {
  auto token = stored_token(ctx.app_state);
  if (!token || ctx.runtime == nullptr) return;
  {
    std::lock_guard lock(inventory->mutex);
    if (inventory->claim_running) return;
    inventory->claim_running = true;
  }
  if (auto page = ui::ProfileArea::of(ctx.main_window))
    page->set_starter_pack_message(std::string(kClaimRunning));
  ctx.start([ctx, inventory, client = backend_client(ctx), token = *token] {
    claim_and_apply(*client, token, inventory, ctx);
  });
}

void claim_and_apply(const core::auth::AuthClient& client, const std::string& token,
                     const SharedInventory& inventory, const HandlerContext& ctx) {
  auto answer = inv::claim_founder_pack(client, token);
  const auto notices = ctx.notices;
  if (!answer) {
    {
      std::lock_guard lock(inventory->mutex);
      inventory->claim_running = false;
    }
    ui::post_to_area<ui::ProfileArea>(
        ctx.main_window, [message = answer.error().message()](const ui::ProfileArea& page) {
          show_claim_error(page, message);
        });
    return;
  }
  std::optional<std::vector<ui::InventoryItemView>> rows;
  int count = 0;
  const bool has_items = answer->items.has_value();
  {
    std::lock_guard lock(inventory->mutex);
    if (has_items && AccountScope::running_request_current()) {
      rows = to_item_views(*answer->items);
      count = narrow(answer->items->size());
      inventory->items = std::move(*answer->items);
    }
    inventory->claim_running = false;
  }
  ui::post_to_area<ui::ProfileArea>(
      ctx.main_window,
      [notices, main = ctx.main_window, rows = std::move(rows),
       count](const ui::ProfileArea& page) { apply_claim(*notices, page, main, rows, count); });
  // The answer did not say what the inventory holds now: ask for it.
  if (!has_items) load_into_window(client, token, inventory, ctx.main_window);
}

void apply_claim(const notices::NoticeBoard& notices, const ui::ProfileArea& page,
                 const ui::Weak<ui::MainWindow>& main,
                 std::optional<std::vector<ui::InventoryItemView>> rows, int count) {
  notices::show_notification(notices, main, kClaimNoticeTitle, kClaimNoticeMessage, "",
                             notices::NoticeKind::System, notices::kLauncherIcon, false, "", "");
  if (rows) apply_inventory(page, std::move(*rows), count, true);
  page.set_starter_pack_claimed(true);
  page.set_starter_pack_message(std::string(kClaimDone));
}

void show_claim_error(const ui::ProfileArea& page, const std::string& message) {
  page.set_starter_pack_message(message);
}

void select_item(const ui::ProfileArea& page, const SharedInventory& inventory, int index) {
  std::lock_guard lock(inventory->mutex);
  if (index < 0 || static_cast<std::size_t>(index) >= inventory->items.size()) return;
  const auto view = to_item_view(inventory->items[static_cast<std::size_t>(index)]);
  set_selection(page, index, &view);
}

void end_inventory(const HandlerContext& ctx, InventoryState& inventory) {
  {
    std::lock_guard lock(inventory.mutex);
    inventory.items.clear();
    inventory.claim_running = false;
  }
  if (auto page = ui::ProfileArea::of(ctx.main_window)) {
    page->set_inventory_items(nullptr);
    page->set_inventory_count(0);
    page->set_starter_pack_claimed(false);
    page->set_starter_pack_message("");
    page->set_selected_inventory_index(-1);
    page->set_selected_inventory_item(QVariantMap());
    page->set_inventory_item_selected(false);
  }
}

void set_account_beginning(AccountScope& scope) {
  scope.set_beginning(
      AccountPart::inventory, [](const HandlerContext& ctx, const AccountBeginning& start) {
        if (!start.opens() || !ctx.backend) return;
        ctx.start([services = ctx.services, backend = backend_client(ctx, start.config.api_url),
                   token = start.token, weak = ctx.main_window] {
          services->inventory->load_inventory(*backend, token, weak);
        });
      });
}

void register_callbacks(const ui::ProfileArea& page, const HandlerContext& ctx,
                        const SharedInventory& inventory) {
  // The scope holds the list, never the other way round.
  ctx.account_scope->set_ending(AccountPart::inventory, [inventory](const HandlerContext& c) {
    end_inventory(c, *inventory);
  });
  page.on_claim_starter_pack([ctx, inventory] { claim_starter_pack(ctx, inventory); });
  const auto weak = page.as_weak();
  page.on_select_inventory_item([weak, inventory](int index) {
    if (auto p = weak.upgrade()) select_item(*p, inventory, index);
  });
}

}  // namespace halvolauncher::handlers::inventory
