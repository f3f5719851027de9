#include "handlers/profile/profile.h"

#include <QImage>

#include "base/text.h"
#include "context/backend.h"
#include "context/notices.h"
#include "core/auth/calls.h"
#include "core/logging/logging.h"
#include "ui/frame.h"
#include "ui/navigation.h"
#include "ui/post.h"
#include "ui/windows/profile_area.h"

namespace halvolauncher::handlers::profile {
namespace {

constexpr std::string_view kDefaultCountry = "Brasil";

namespace calls = core::auth;
using core::community::FullProfileData;
constexpr core::logging::Logger kLogger{"halvolauncher::handlers::auth"};

// The context's shared backend client.
const calls::AuthClient& auth_client(const BackendSession& session) { return *session.client; }

// The session token; empty without a session.
std::string token_of(const BackendSession& session) { return session.token.value_or(""); }

std::optional<std::string_view> token_arg(const BackendSession& session) {
  if (!session.token || session.token->empty()) return std::nullopt;
  return *session.token;
}

void post_fill(const HandlerContext& ctx, const ProfileFill& fill, FullProfileData profile) {
  ui::post_to_area<ui::ProfileArea>(
      ctx.main_window, [fill, profile = std::move(profile)](const ui::ProfileArea& page) {
        if (fill) fill(page, profile);
      });
}

void post_error_notice(const HandlerContext& ctx, std::string_view title, std::string message) {
  ui::post([notices = ctx.notices, main = ctx.main_window, title = std::string(title),
            message = std::move(message)] {
    notices::show_notification(*notices, main, title, message, "", notices::NoticeKind::Error,
                               notices::kLauncherIcon);
  });
}

// Loads the profile again and fills the page; a failure is dropped.
void refill(const HandlerContext& ctx, const ProfileFill& fill, const BackendSession& session,
            const std::string& user_id) {
  auto profile = calls::fetch_profile(auth_client(session), token_arg(session), user_id);
  if (profile) post_fill(ctx, fill, std::move(*profile));
}

}  // namespace

void open_profile(const HandlerContext& ctx, const ProfileFill& fill, const std::string& user_id) {
  const auto session = backend_session(ctx);
  if (!session.client) return;
  ctx.start([ctx, fill, session, user_id] {
    auto profile = calls::fetch_profile(auth_client(session), token_arg(session), user_id);
    if (profile) return post_fill(ctx, fill, std::move(*profile));
    kLogger.error("Erro ao carregar perfil de " + user_id + ": " + profile.error().chain());
    post_error_notice(ctx, kProfileUnavailable, profile.error().message());
  });
}

void reload_profile(const HandlerContext& ctx, const ProfileFill& fill) {
  auto id = ctx.app_state->with([](AppStateData& d) -> std::optional<std::string> {
    if (!d.config.auth_user) return std::nullopt;
    return d.config.auth_user->id;
  });
  if (!id) return;
  const auto session = backend_session(ctx);
  if (!session.client) return;
  ctx.start([ctx, fill, session, id = *id] { refill(ctx, fill, session, id); });
}

void save_profile(const HandlerContext& ctx, const ProfileFill& fill,
                  const std::string& display_name, const std::string& bio,
                  const std::string& country) {
  const auto session = backend_session(ctx);
  if (!session.client) return;
  const std::string avatar_url = ctx.app_state->with([](AppStateData& d) {
    return d.config.auth_user ? d.config.auth_user->avatar_url.value_or("") : std::string();
  });
  ctx.start([ctx, fill, session, display_name, bio, country, avatar_url] {
    auto saved = calls::save_profile(auth_client(session), token_of(session), display_name, bio,
                                     country, avatar_url);
    if (!saved) {
      kLogger.error("Erro ao salvar perfil: " + saved.error().chain());
      return post_error_notice(ctx, kProfileNotSaved, saved.error().message());
    }
    auto config = ctx.app_state->with([&](AppStateData& d) {
      // The answer of an account that has ended meanwhile is not the signed-in user's.
      if (auto& user = d.config.auth_user; user && ctx.request_current()) {
        user->display_name = saved->display_name;
        user->bio = saved->bio;
        user->country = saved->country;
        user->avatar_url = saved->avatar_url;
      }
      return d.config;
    });
    auto written = save_config_and_wait(ctx, config);
    std::optional<std::string> save_error;
    if (!written) save_error = written.error().chain();
    ui::post_to_area<ui::ProfileArea>(ctx.main_window, [ctx, fill, profile = std::move(*saved),
                                                        save_error](const ui::ProfileArea& page) {
      ui::set_user_display_name(ctx.main_window,
                                display_name_of(profile.display_name, profile.username));
      if (fill) fill(page, profile);
      if (save_error) {
        kLogger.error("Failed to save the configuration after saving the profile: " + *save_error);
        notices::show_notification(*ctx.notices, ctx.main_window, kSaveFailedTitle,
                                   kSaveFailedMessage, *save_error, notices::NoticeKind::Error,
                                   notices::kLauncherIcon);
      }
    });
  });
}

void post_profile_comment(const HandlerContext& ctx, const ProfileFill& fill,
                          const std::string& text) {
  auto page = ui::ProfileArea::of(ctx.main_window);
  if (!page) return;
  const std::string profile_id = page->get_profile_user_id();
  const auto session = backend_session(ctx);
  if (!session.client) return;
  ctx.start([ctx, fill, session, profile_id, text] {
    auto posted =
        calls::post_profile_comment(auth_client(session), token_of(session), profile_id, text);
    if (!posted) return post_error_notice(ctx, kCommentNotPosted, posted.error().message());
    refill(ctx, fill, session, profile_id);
  });
}

void delete_profile_comment(const HandlerContext& ctx, const ProfileFill& fill,
                            const std::string& comment_id) {
  auto page = ui::ProfileArea::of(ctx.main_window);
  if (!page) return;
  const std::string profile_id = page->get_profile_user_id();
  const auto session = backend_session(ctx);
  if (!session.client) return;
  ctx.start([ctx, fill, session, profile_id, comment_id] {
    if (calls::delete_profile_comment(auth_client(session), token_of(session), comment_id))
      refill(ctx, fill, session, profile_id);
  });
}

void send_report(const HandlerContext& ctx, std::optional<ui::Weak<ui::MainWindow>> window,
                 const std::string& target_type, const std::string& target_id,
                 const std::string& reason) {
  const auto session = backend_session(ctx);
  if (!session.client || token_of(session).empty()) return;
  const auto shown_on = window.value_or(ctx.main_window);
  ctx.start([ctx, session, shown_on, target_type, target_id, reason] {
    auto sent = calls::submit_report(auth_client(session), token_of(session), target_type,
                                     target_id, reason);
    ui::post([notices = ctx.notices, shown_on, sent] {
      if (sent)
        notices::show_notification(*notices, shown_on, kReportSentTitle, kReportSentMessage, "",
                                   notices::NoticeKind::System, "!");
      else
        notices::show_notification(*notices, shown_on, kReportFailedTitle, sent.error().message(),
                                   "", notices::NoticeKind::System, "!");
    });
  });
}

void apply_own_profile(const HandlerContext& ctx, const AccountView& view) {
  auto page = ui::ProfileArea::of(ctx.main_window);
  if (!page) return;
  const auto& user = view.user;
  const std::string display = display_name_of(user.display_name, user.username);
  page->set_profile_is_own(true);
  page->set_profile_user_id(user.id);
  page->set_profile_user_name(user.username);
  page->set_profile_display_name(display);
  page->set_profile_email(user.email);
  page->set_profile_initial(base::text::initial(user.username, "H"));
  // The top bar's view (earlier in the table) has set the presence shown.
  page->set_profile_status(ui::presence_status(ctx.main_window).value_or("offline"));
  page->set_profile_bio(user.bio.value_or(""));
  page->set_profile_country(user.country ? *user.country : std::string(kDefaultCountry));
  page->set_profile_account_id(user.account_id.value_or(0));
}

void end_profile_page(const HandlerContext& ctx) {
  auto found = ui::ProfileArea::of(ctx.main_window);
  if (!found) return;
  const auto& page = *found;
  page.set_profile_is_own(true);
  page.set_profile_user_id("");
  page.set_profile_avatar(QImage());
  page.set_profile_avatar_url("");
  page.set_profile_initial("");
  page.set_profile_display_name("");
  page.set_profile_user_name("");
  page.set_profile_email("");
  page.set_profile_bio("");
  page.set_profile_country(std::string(kDefaultCountry));
  page.set_profile_status("offline");
  page.set_profile_account_id(0);
  page.set_profile_playtime_text("");
  page.set_profile_recent_games(nullptr);
  page.set_profile_comments(nullptr);
  page.set_profile_comment_count(0);
  page.set_profile_friends(nullptr);
  page.set_profile_friends_count(0);
  page.set_profile_mutual_friends(nullptr);
  page.set_profile_mutual_count(0);
  page.set_avatar_uploading(false);
  // The comment being typed and the edit form are the page's own: a shown page is made again.
  if (ui::current_page_is(ctx.main_window, ui::Page::Profile)) {
    ui::show_page(ctx.main_window, ui::Page::Store);
    ui::show_page(ctx.main_window, ui::Page::Profile);
  }
}

void register_callbacks(const ui::ProfileArea& page, const HandlerContext& ctx, ProfileFill fill) {
  ctx.account_scope->set_ending(AccountPart::profile_page, end_profile_page);
  ctx.account_scope->set_applying(AccountPart::profile_page, apply_own_profile);
  page.on_reload_profile([ctx, fill] { reload_profile(ctx, fill); });
  page.on_save_profile([ctx, fill](const std::string& display_name, const std::string& bio,
                                   const std::string& country, const std::string&) {
    save_profile(ctx, fill, display_name, bio, country);
  });
  page.on_post_profile_comment(
      [ctx, fill](const std::string& text) { post_profile_comment(ctx, fill, text); });
  page.on_delete_profile_comment(
      [ctx, fill](const std::string& id) { delete_profile_comment(ctx, fill, id); });
  page.on_report_profile(
      [ctx](const std::string& kind, const std::string& target_id, const std::string& reason) {
        send_report(ctx, ctx.main_window, kind, target_id, reason);
      });
}

}  // namespace halvolauncher::handlers::profile
