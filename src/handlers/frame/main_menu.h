#pragma once

// The main window's menu actions that answer with a notice: the presence status menu, the
// status-text entries (recent players, server browser), the help menu's support, site pages and
// logs folder. UI thread only.

#include <string>
#include <string_view>

#include "context/handler_context.h"

namespace halvolauncher::ui {
class MainWindow;
}

namespace halvolauncher::handlers::frame {

// Creates the logs folder (with its parents) and opens it in the file manager; when it cannot be
// created, logs why and returns false without opening anything.
bool open_logs_folder(const HandlerContext& ctx);

// The status menu: "offline" turns offline mode on; "away", "invisible" and "online" are also
// stored as the configured status (saved). Presence is told to disconnect or reconnect.
void change_status(const ui::MainWindow& w, const HandlerContext& ctx, const std::string& status);

void show_recent_players(const ui::MainWindow& w);
void show_server_browser(const ui::MainWindow& w);
void open_support(const ui::MainWindow& w, const HandlerContext& ctx);

// The public site's pages of the help menu; each opens "/sobre" of the configured public site
// (core::config::public_site_url) with its own notice.
enum class SitePage { legal_info, privacy_policy, subscriber_agreement };
void open_site_page(const ui::MainWindow& w, const HandlerContext& ctx, SitePage page);

// Opens the logs folder and says so on the notice card (no notice when it cannot be created or
// opened).
void open_logs_with_notice(const ui::MainWindow& w, const HandlerContext& ctx);

}  // namespace halvolauncher::handlers::frame
