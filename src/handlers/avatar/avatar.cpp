/*
 * Takes a picked image to the backend, or has the backend drop the current one, and brings both
 * paths together in one result step. The credentials are copied out of the app state before a task
 * starts, so the task works with the session as it was at the click. A success is written to the
 * configuration first and shown afterwards, while a failure goes straight to the window. The tasks
 * reach the window only through posts.
 */
#include "handlers/avatar/avatar.h"

#include <QImage>
#include <system_error>
#include <utility>

#include "context/backend.h"
#include "context/notices.h"
#include "core/auth/client.h"
#include "core/config/save_queue.h"
#include "core/config/store.h"
#include "core/logging/logging.h"
#include "core/media/avatar.h"
#include "platform/whole_file.h"
#include "ui/frame.h"
#include "ui/pickers.h"
#include "ui/post.h"

namespace halvolauncher::handlers::avatar {

namespace {

namespace fs = std::filesystem;
constexpr core::logging::Logger kLogger{"halvolauncher::handlers::avatar"};

// The chosen file whole, at most kMaxAvatarBytes; the user may pick it through a link.
base::Result<std::string> read_whole(const fs::path& file) {
  namespace whole_file = platform::whole_file;
  auto bytes = whole_file::read(file, kMaxAvatarBytes, whole_file::Links::follow);
  if (bytes) return std::move(*bytes);
  // Kept apart because it has a sentence of its own; the other failures join the fixed prefix to
  // the system's message and pass the underlying error along.
  if (bytes.error().kind == whole_file::Failure::too_large) return base::fail(texts::too_large);
  return base::fail(texts::unreadable + bytes.error().error.message(), bytes.error().error);
}

// Waits for the write to end, so that finish_avatar_change can still report its failure.
base::Status save(const HandlerContext& ctx, core::config::LauncherConfig config) {
  return save_config_and_wait(ctx, std::move(config));
}

// The window shows the outcome: busy off, then the new avatar or the failure notice.
void apply_avatar_result(const HandlerContext& ctx, std::optional<std::string> url,
                         base::Status result) {
  ui::post_to_area<ui::ProfileArea>(
      ctx.main_window,
      [ctx, url = std::move(url), result = std::move(result)](const ui::ProfileArea& page) {
        // Cleared on either outcome, also after a removal or a refused size, neither of which
        // turned it on.
        page.set_avatar_uploading(false);
        if (!result) {
          notices::show_notification(*ctx.notices, ctx.main_window, texts::notice_title,
                                     texts::notice_message, result.error().message(),
                                     notices::NoticeKind::System, "!");
          return;
        }
        // Emptied before the load is asked for, so the old picture goes whatever the load brings.
        // After a removal the address handed on is the empty string.
        ui::set_user_avatar(ctx.main_window, QImage());
        ctx.services->pictures->load_avatar_image(url.value_or(""), ctx.main_window);
      });
}

// Blocking pool: records a success in `auth_user`, saves, then hands the outcome to the window.
void finish_avatar_change(const HandlerContext& ctx, std::optional<std::string> url,
                          base::Status result) {
  if (result) {
    // The address is set and the configuration copied under one lock, and the save then works on
    // the copy. A removal passes no url, which clears the stored address.
    auto config = ctx.app_state->with([&](AppStateData& d) {
      if (d.config.auth_user) d.config.auth_user->avatar_url = url;
      return d.config;
    });
    // A failed save does not make the change a failure: the backend already holds it, so this
    // notice is posted and the window still gets its new avatar.
    if (auto saved = save(ctx, std::move(config)); !saved) {
      kLogger.error("Failed to save the configuration after an avatar change: " +
                    saved.error().chain());
      ui::post([ctx, detail = saved.error().message()] {
        notices::show_notification(*ctx.notices, ctx.main_window, texts::save_failed_title,
                                   texts::save_failed_message, detail, notices::NoticeKind::Error,
                                   notices::kLauncherIcon);
      });
    }
  }
  apply_avatar_result(ctx, std::move(url), std::move(result));
}

}  // namespace

std::optional<Credentials> session_credentials(const SharedAppState& state) {
  // One call reads all three fields, so the address and the token come from the same state of the
  // configuration.
  return state->with([](const AppStateData& d) -> std::optional<Credentials> {
    if (d.config.offline_mode || !d.config.auth_token) return std::nullopt;
    return Credentials{d.config.api_url, *d.config.auth_token};
  });
}

void start_upload(const HandlerContext& ctx, Credentials credentials, fs::path file) {
  ctx.start([ctx, credentials = std::move(credentials), file = std::move(file)] {
    // A size that cannot be read (a folder, a FIFO, a device) gives the size's sentence.
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    // The bound itself is allowed: 2'097'152 bytes pass, 2'097'153 are refused.
    if (ec || size > kMaxAvatarBytes)
      return finish_avatar_change(ctx, std::nullopt, base::fail(texts::too_large));
    // Each path from here on ends in finish_avatar_change, which turns the mark off again.
    ui::post_to_area<ui::ProfileArea>(
        ctx.main_window, [](const ui::ProfileArea& page) { page.set_avatar_uploading(true); });
    // The read holds its own bound and kind checks: the file may have changed since.
    auto bytes = read_whole(file);
    if (!bytes) return finish_avatar_change(ctx, std::nullopt, std::unexpected(bytes.error()));
    auto answer = core::media::avatar::upload_avatar(*backend_client(ctx, credentials.api_url),
                                                     credentials.token, std::move(*bytes));
    if (!answer) return finish_avatar_change(ctx, std::nullopt, std::unexpected(answer.error()));
    finish_avatar_change(ctx, answer->avatar_url, {});
  });
}

void start_removal(const HandlerContext& ctx, Credentials credentials) {
  ctx.start([ctx, credentials = std::move(credentials)] {
    auto removed = core::media::avatar::remove_avatar(*backend_client(ctx, credentials.api_url),
                                                      credentials.token);
    // The url is empty whether or not the removal worked; finish_avatar_change records it only on
    // success.
    finish_avatar_change(ctx, std::nullopt, std::move(removed));
  });
}

void register_callbacks(const ui::ProfileArea& page, const HandlerContext& ctx) {
  page.on_choose_avatar([ctx] {
    auto credentials = session_credentials(ctx.app_state);
    if (!credentials) return;
    // The answer comes through the callback, which carries the credentials taken at the click; an
    // empty answer starts nothing.
    ui::pickers::open_file(texts::dialog_title,
                           {{texts::filter_name, {"png", "jpg", "jpeg", "webp"}}},
                           [ctx, credentials = *credentials](std::optional<fs::path> file) {
                             if (file) start_upload(ctx, credentials, std::move(*file));
                           });
  });
  page.on_remove_avatar([ctx] {
    if (auto credentials = session_credentials(ctx.app_state))
      start_removal(ctx, std::move(*credentials));
  });
}

}  // namespace halvolauncher::handlers::avatar
