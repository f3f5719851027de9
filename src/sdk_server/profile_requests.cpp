// The requests about friends and profiles.

#include <utility>

#include "core/auth/calls.h"
#include "core/social/friends.h"
#include "sdk_server/record_bounds.h"
#include "sdk_server/requests.h"

namespace halvolauncher::sdk_server {

namespace {

namespace cm = halvo_sdk::client;
namespace sm = halvo_sdk::server;

// Each record is cut to the bounds of the places that show it (record_bounds.h) as it is made,
// so no text from the backend or another user reaches a game longer than the launcher shows it.

halvo_sdk::SdkFriend to_sdk_friend(const core::community::FullProfileFriend& f,
                                   std::string friendship) {
  // The initializers are positional: current_game_id fills the record's game_id and friendship
  // comes last. Swapping two of the same type would still compile and show the wrong text.
  halvo_sdk::SdkFriend out{f.user_id,         f.username,      f.display_name,       f.status,
                           f.current_game_id, f.rich_presence, std::move(friendship)};
  bound_texts(out);
  return out;
}

// The entry itself is passed as the profile friend, so both kinds share one field mapping and one
// cut; only the friendship text is taken separately.
halvo_sdk::SdkFriend to_sdk_friend(const core::social::friends::FriendEntry& e) {
  return to_sdk_friend(e, e.friendship_status);
}

halvo_sdk::SdkProfileComment to_sdk_comment(const core::community::FullProfileComment& c) {
  halvo_sdk::SdkProfileComment out{
      c.id,      c.author_id,  c.author_username, c.author_display_name,
      c.content, c.created_at, c.can_delete};
  bound_texts(out);
  return out;
}

halvo_sdk::SdkProfile to_sdk_profile(const core::community::FullProfileData& p) {
  halvo_sdk::SdkProfile out;
  out.user_id = p.id;
  out.account_id = p.account_id;
  out.username = p.username;
  // A missing optional text becomes an empty string, so here an unset value and an empty one look
  // the same to the game.
  out.display_name = p.display_name.value_or("");
  out.avatar_url = p.avatar_url.value_or("");
  out.bio = p.bio.value_or("");
  out.country = p.country.value_or("");
  out.status = p.status;
  out.current_game_id = p.current_game_id;
  out.rich_presence = p.rich_presence;
  out.is_own_profile = p.is_own_profile;
  // Copied from the backend's count rather than taken from the list's size, so it keeps its value
  // when fit_to_line shortens the friends list.
  out.friends_count = p.friends_count;
  // Friends in a profile get the fixed status "accepted", unlike the entries of a friends reply,
  // which bring their own friendship_status.
  for (const auto& f : p.mutual_friends) out.mutual_friends.push_back(to_sdk_friend(f, "accepted"));
  for (const auto& f : p.friends) out.friends.push_back(to_sdk_friend(f, "accepted"));
  for (const auto& c : p.comments) out.comments.push_back(to_sdk_comment(c));
  return out;
}

}  // namespace

// Equal lists in flight share one backend request.
bool Dispatcher::operator()(const cm::GetFriends& m) const {
  // The job captures copies instead of the dispatcher, since it runs in the background and may
  // outlast this call.
  return run_job(
      m.request_id, "friends",
      [client = session.backend, token = session.session_token, id = m.request_id](Give& give) {
        auto list = core::social::friends::fetch_friends(*client, token);
        if (!list) return give(sm::Error{id, text_of(list.error())});
        sm::Friends reply{id, {}};
        for (const auto& e : *list) reply.friends.push_back(to_sdk_friend(e));
        give(std::move(reply));
      });
}

bool Dispatcher::operator()(const cm::GetProfile& m) const {
  // The key holds the target, so two requests for "42" share the job "profile\n42" while "43"
  // starts its own. The prefix keeps it apart from a join or an invite for the same user.
  return run_job(m.request_id, "profile\n" + m.target,
                 [client = session.backend, token = session.session_token, m](Give& give) {
                   auto profile = core::auth::fetch_profile(*client, token, m.target);
                   if (!profile) return give(sm::Error{m.request_id, text_of(profile.error())});
                   give(sm::Profile{m.request_id, to_sdk_profile(*profile)});
                 });
}

// The empty key makes RequestTracker::admit create a fresh one, so the same text sent twice runs
// as two jobs, each counted against the connection's job bound.
bool Dispatcher::operator()(const cm::AddProfileComment& m) const {
  // Every comment is posted: a write is never shared with another request.
  return run_job(
      m.request_id, {}, [client = session.backend, token = session.session_token, m](Give& give) {
        auto comment = core::auth::post_profile_comment(*client, token, m.target, m.content);
        if (!comment) return give(sm::Error{m.request_id, text_of(comment.error())});
        // The reply is built from the comment the backend returned, not from the text the game
        // sent.
        give(sm::CommentAdded{m.request_id, to_sdk_comment(*comment)});
      });
}

// Handled at once, without a job, a backend fetch or a reply.
bool Dispatcher::operator()(const cm::ShowProfile& m) const {
  server->shows()(ShowRequest{m.target});
  return true;
}

}  // namespace halvolauncher::sdk_server
