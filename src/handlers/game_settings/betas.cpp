#include "handlers/game_settings/betas.h"

#include <algorithm>
#include <utility>

#include "core/config/store.h"
#include "core/logging/logging.h"
#include "ui/post.h"

namespace halvolauncher::handlers::game_settings {
namespace {

constexpr core::logging::Logger kLogger{"halvolauncher::handlers::game_settings"};

bool all_default(const core::config::GameLaunchSettings& s) {
  return s.launch_options.empty() && !s.show_console && s.branch.empty() &&
         s.branch_code_fallback.empty();
}

// The outcome of the save of a branch choice.
BranchChoice choice_of(const base::Status& saved, const core::GameId& game_id,
                       const std::string& branch) {
  BranchChoice choice;
  if (!saved) {
    choice.saved = false;
    choice.message = "Não foi possível salvar: " + saved.error().message();
    return choice;
  }
  kLogger.info("Beta branch changed", {{"game_id", game_id.str()}, {"branch", branch}});
  choice.message =
      branch == "default"
          ? "Voltando para a versão pública. A biblioteca vai mostrar a atualização."
          : "Beta \"" + branch + "\" escolhida. A biblioteca vai mostrar a atualização.";
  return choice;
}

}  // namespace

std::string beta_details(const core::content_api::BranchInfo& info) {
  std::string out;
  if (info.version) out = "v" + *info.version;
  if (info.description) out += (out.empty() ? "" : " — ") + *info.description;
  return out;
}

std::vector<BetaItem> to_beta_items(const std::vector<core::content_api::BranchInfo>& branches) {
  std::vector<BetaItem> rows;
  rows.reserve(branches.size());
  for (const auto& b : branches)
    rows.push_back({beta_details(b),
                    b.name == "default" ? "Versão pública (recomendada)" : b.name + " · beta",
                    b.name});
  return rows;
}

std::vector<BetaItem> with_saved_branch(std::vector<BetaItem> rows, const std::string& saved) {
  if (saved.empty() || std::ranges::any_of(rows, [&](const auto& r) { return r.name == saved; }))
    return rows;
  rows.push_back({"Liberada com código de acesso", saved + " · beta privada", saved});
  return rows;
}

std::vector<BetaItem> with_unlocked_branch(std::vector<BetaItem> rows,
                                           const core::content_api::BranchInfo& info) {
  BetaItem row{beta_details(info), info.name + " · beta privada", info.name};
  auto same = std::ranges::find(rows, info.name, &BetaItem::name);
  if (same != rows.end())
    *same = std::move(row);
  else
    rows.push_back(std::move(row));
  return rows;
}

void choose_branch(const HandlerContext& ctx, const core::GameId& game_id,
                   const std::string& branch, const std::optional<std::string>& code,
                   std::function<void(const BranchChoice&)> done) {
  const std::string key = "beta:" + game_id.str();
  auto& secrets = *ctx.config.store().secrets;
  // The vault first, off the lock: whether it kept the code decides what the file keeps.
  bool vault_kept = false;
  if (branch == "default")
    secrets.delete_extra(key);
  else if (code)
    vault_kept = secrets.set_extra(key, *code);
  bool selected = false;
  core::config::LauncherConfig config = ctx.app_state->with([&](AppStateData& d) {
    auto& settings = d.config.game_settings[game_id.str()];
    if (branch == "default") {
      settings.branch.clear();
      settings.branch_code_fallback.clear();
    } else {
      settings.branch = branch;
      if (code) {
        // A code the vault cannot keep stays in the private configuration file.
        if (vault_kept)
          settings.branch_code_fallback.clear();
        else
          settings.branch_code_fallback = *code;
      }
    }
    if (all_default(settings)) d.config.game_settings.erase(game_id.str());
    selected = d.selected_game_id == game_id;
    return d.config;
  });
  // Written by the save queue; the outcome goes to `done` once the write is done.
  save_config_then(ctx, std::move(config),
                   [game_id, branch, selected, done = std::move(done)](const base::Status& saved) {
                     BranchChoice choice = choice_of(saved, game_id, branch);
                     choice.selected = selected;
                     ui::post([done, choice = std::move(choice)] { done(choice); });
                   });
}

}  // namespace halvolauncher::handlers::game_settings
