#include "app/session_host.h"

#include "context/notices.h"
#include "handlers/friends/presence_status.h"
#include "ui/windows/library_area.h"
#include "ui/windows/main_window.h"

namespace halvolauncher::main {

namespace gs = game_session;

gs::GameAction game_action_of(ActionState action_state) {
  if (action_state == ActionState::ready) return gs::GameAction::ReadyToPlay;
  if (action_state == ActionState::running) return gs::GameAction::Launching;
  return gs::GameAction::Other;
}

ActionState action_state_of(gs::GameAction action, ActionState previous) {
  switch (action) {
    case gs::GameAction::ReadyToPlay:
      return ActionState::ready;
    case gs::GameAction::Launching:
      return ActionState::running;
    case gs::GameAction::Other:
      break;
  }
  return previous;
}

gs::Host make_session_host(const HandlerContext& ctx, core::http::ClientOptions http) {
  auto host = std::make_shared<gs::SessionHost>();
  SharedAppState state = ctx.app_state;
  ui::Weak<ui::MainWindow> weak = ctx.main_window;

  host->with_state = [state](const std::function<void(gs::SessionFields&)>& fn) {
    state->with([&](AppStateData& d) {
      const gs::GameAction before = game_action_of(d.action_state);
      gs::GameAction action = before;
      gs::SessionFields fields{d.config, d.running_game, action, d.selected_game_id};
      fn(fields);
      if (action != before) d.action_state = action_state_of(action, d.action_state);
    });
  };

  host->post_panel = [weak](const gs::GamePanelState& panel) {
    ui::post_to(weak, [panel](const ui::MainWindow& w) {
      w.library().set_game_status_title(panel.title);
      w.library().set_game_status_message(panel.message);
      if (panel.action) {
        w.library().set_game_action_label(panel.action->first);
        w.library().set_game_action_enabled(panel.action->second);
        w.library().set_game_action_kind(ui::ActionKind::Play);
      }
    });
  };
  host->post_notice = [weak, board = ctx.notices](const std::string& title,
                                                  const std::string& message,
                                                  const std::string& detail) {
    ui::post_to(weak, [board, title, message, detail](const ui::MainWindow& w) {
      notices::show_notification(*board, w, title, message, detail, notices::NoticeKind::system,
                                 kSessionNoticeIcon);
    });
  };
  host->post_playtime_text = [weak](const std::string& text) {
    ui::post_to(
        weak, [text](const ui::MainWindow& w) { w.library().set_selected_game_last_played(text); });
  };
  // Presence, the SDK server and achievements plug in here when they are built in; until then
  // the session runs without them.
  // The services may hold this host (the joins do): the sync holds them weakly, and does
  // nothing once they have ended with the launcher.
  HandlerContext base = ctx;
  base.services = nullptr;
  host->sync_presence = [base = std::move(base),
                         services = std::weak_ptr<const Services>(ctx.services)] {
    auto live = services.lock();
    if (!live) return;
    HandlerContext full = base;
    full.services = std::move(live);
    handlers::friends::sync_effective_presence(full);
  };
  host->end_sdk_session = [] {};
  // Without a queue (a context made for a test that reads no file) nothing is written.
  host->save_config = [saves = ctx.config.saves](core::config::LauncherConfig config) {
    if (saves) saves->save(std::move(config));
  };
  host->runtime = ctx.runtime;
  host->http_options = std::move(http);
  return host;
}

}  // namespace halvolauncher::main
