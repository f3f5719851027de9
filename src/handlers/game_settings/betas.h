#pragma once

// A game's beta branches: the rows of the properties window's Betas list, and the choice of the
// version to play with its access code (kept in the vault under "beta:" + id, else in the
// private configuration file's branch_code_fallback). The code is never logged or shown.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "context/handler_context.h"
#include "core/content_api.h"
#include "ui/row_model.h"

namespace halvolauncher::handlers::game_settings {

// One row of the Betas list.
struct BetaItem {
  std::string details;  // "v" + version and the description, joined by " — "
  std::string label;
  std::string name;  // the branch id
  bool operator==(const BetaItem&) const = default;
};
constexpr auto row_fields(std::type_identity<BetaItem>) {
  using B = BetaItem;
  return std::tuple{ui::row_field("details", &B::details), ui::row_field("label", &B::label),
                    ui::row_field("name", &B::name)};
}

std::string beta_details(const core::content_api::BranchInfo& info);
// "Versão pública (recomendada)" for "default", else the name + " · beta".
std::vector<BetaItem> to_beta_items(const std::vector<core::content_api::BranchInfo>& branches);
// The listed rows, and the saved private branch the list leaves out ("Liberada com código de
// acesso").
std::vector<BetaItem> with_saved_branch(std::vector<BetaItem> rows, const std::string& saved);
// A branch unlocked by a code: replaces a row of the same name, else appended (" · beta privada").
std::vector<BetaItem> with_unlocked_branch(std::vector<BetaItem> rows,
                                           const core::content_api::BranchInfo& info);

// The outcome of choosing a version: the message for the Betas tab, and whether the game is the
// library's selected one (its status check then runs again).
struct BranchChoice {
  std::string message;
  bool selected = false;
  bool saved = true;
};
// Stores the game's branch ("default": the public version, its code removed) and the accepted
// code when one is given: in the vault, else in branch_code_fallback. A settings entry left at
// its defaults is removed. Saves the configuration through the save queue; `done` gets the
// outcome on the UI thread once the write is done.
void choose_branch(const HandlerContext& ctx, const core::GameId& game_id,
                   const std::string& branch, const std::optional<std::string>& code,
                   std::function<void(const BranchChoice&)> done);

}  // namespace halvolauncher::handlers::game_settings
