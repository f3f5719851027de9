#pragma once

// The main window's profile actions: open a profile (signed out too), reload one's own, save
// one's own, post and delete comments. UI thread; the backend calls run on the blocking pool
// and post their outcome with a weak main-window handle. A loaded profile goes to the page
// fill given at registration. Opening a profile is the frame's callback: start-up registers it
// next to the frame's other callbacks, calling open_profile.

#include <functional>
#include <string>

#include "context/handler_context.h"
#include "core/community/profile.h"
#include "ui/windows/profile_area.h"

namespace halvolauncher::handlers::profile {

// The notices of the profile actions (kind "error", icon "H").
inline constexpr std::string_view kProfileUnavailable = "Perfil indisponível";
inline constexpr std::string_view kProfileNotSaved = "Não foi possível salvar o perfil";
inline constexpr std::string_view kCommentNotPosted = "Comentário não publicado";

// Fills the profile page from a loaded profile (UI thread).
using ProfileFill =
    std::function<void(const ui::ProfileArea& page, const core::community::FullProfileData&)>;

void open_profile(const HandlerContext& ctx, const ProfileFill& fill, const std::string& user_id);
void reload_profile(const HandlerContext& ctx, const ProfileFill& fill);
// The held avatar_url goes with the three texts (the empty text when there is none).
void save_profile(const HandlerContext& ctx, const ProfileFill& fill,
                  const std::string& display_name, const std::string& bio,
                  const std::string& country);
void post_profile_comment(const HandlerContext& ctx, const ProfileFill& fill,
                          const std::string& text);
void delete_profile_comment(const HandlerContext& ctx, const ProfileFill& fill,
                            const std::string& comment_id);

// The notices of a report (kind "system").
inline constexpr std::string_view kReportSentTitle = "DENÚNCIA ENVIADA";
inline constexpr std::string_view kReportSentMessage =
    "Obrigado. A moderação da Halvo vai analisar.";
inline constexpr std::string_view kReportFailedTitle = "DENÚNCIA";

// Sends a report for the signed-in user: nothing without a session token. The outcome is shown
// as a notice on the given window, else on the start-up's main window.
void send_report(const HandlerContext& ctx, std::optional<ui::Weak<ui::MainWindow>> window,
                 const std::string& target_type, const std::string& target_id,
                 const std::string& reason);

// The signed-in account's own fields of the profile page (UI thread; register_callbacks sets it
// on the account scope beside the ending below).
void apply_own_profile(const HandlerContext& ctx, const AccountView& view);
// The end of the signed-in account for the profile page (UI thread): every field of the shown
// profile emptied, and a shown page made again, so that its comment and edit forms go.
void end_profile_page(const HandlerContext& ctx);

// Registers reload_profile, save_profile, post_profile_comment, delete_profile_comment and
// report_profile on the profile area (a report's notice goes to the context's main window), and
// the profile page's ending of the account.
void register_callbacks(const ui::ProfileArea& page, const HandlerContext& ctx, ProfileFill fill);

}  // namespace halvolauncher::handlers::profile
