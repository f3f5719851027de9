#include "sdk_server/dispatcher.h"

#include <exception>
#include <limits>
#include <utility>
#include <variant>
#include <vector>

#include "base/text.h"
#include "core/auth/calls.h"
#include "core/auth/client.h"
#include "core/logging/logging.h"
#include "core/social/chat.h"
#include "core/social/friends.h"
#include "halvo_sdk/framing.h"
#include "sdk_server/line_fit.h"
#include "sdk_server/record_bounds.h"
#include "ui/post.h"

namespace halvolauncher::sdk_server {

namespace {

constexpr core::logging::Logger kLogger{kLogTarget};
namespace cm = halvo_sdk::client;
namespace sm = halvo_sdk::server;
namespace presence = core::presence;

// ---- conversions ---------------------------------------------------------------------------

// Each record is cut to the bounds of the places that show it (record_bounds.h) as it is made,
// so no text from the backend or another user reaches a game longer than the launcher shows it.

halvo_sdk::SdkFriend to_sdk_friend(const core::community::FullProfileFriend& f,
                                   std::string friendship) {
  halvo_sdk::SdkFriend out{f.user_id,         f.username,      f.display_name,       f.status,
                           f.current_game_id, f.rich_presence, std::move(friendship)};
  bound_texts(out);
  return out;
}

halvo_sdk::SdkFriend to_sdk_friend(const core::social::friends::FriendEntry& e) {
  return to_sdk_friend(e, e.friendship_status);
}

halvo_sdk::SdkChatMessage to_sdk_message(const core::social::chat::ChatMessageDto& m) {
  halvo_sdk::SdkChatMessage out{m.id,      m.sender_id, m.sender_display_name, m.recipient_id,
                                m.content, m.is_me,     m.created_at};
  bound_texts(out);
  return out;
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
  out.display_name = p.display_name.value_or("");
  out.avatar_url = p.avatar_url.value_or("");
  out.bio = p.bio.value_or("");
  out.country = p.country.value_or("");
  out.status = p.status;
  out.current_game_id = p.current_game_id;
  out.rich_presence = p.rich_presence;
  out.is_own_profile = p.is_own_profile;
  out.friends_count = p.friends_count;
  for (const auto& f : p.mutual_friends) out.mutual_friends.push_back(to_sdk_friend(f, "accepted"));
  for (const auto& f : p.friends) out.friends.push_back(to_sdk_friend(f, "accepted"));
  for (const auto& c : p.comments) out.comments.push_back(to_sdk_comment(c));
  return out;
}

// ---- small helpers -------------------------------------------------------------------------

std::size_t character_count(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t pos = 0; pos < s.size(); ++n) pos += base::text::decode_next(s, pos).length;
  return n;
}

std::string current_api_url(const SharedAppState& state) {
  return state->with([](AppStateData& d) { return d.config.api_url; });
}

// The same answer for another request that joined the job.
halvo_sdk::ServerMessage with_request_id(halvo_sdk::ServerMessage message, std::uint64_t id) {
  std::visit(
      [id](auto& m) {
        if constexpr (requires { m.request_id; }) m.request_id = id;
      },
      message);
  return message;
}

// A job's answer as the game gets it: its texts cut to their bounds (the stats answers too,
// which come from the backend's achievement definitions) and its lists to what one line holds,
// written with the widest request id so that it fits under every id that joined the job. A cut
// list is logged once for the answer, however many requests share it.
void fit_answer(halvo_sdk::ServerMessage& answer, SdkServerState& state,
                const std::string& game_id) {
  bound_texts(answer);
  answer = with_request_id(std::move(answer), std::numeric_limits<std::uint64_t>::max());
  if (auto cut = fit_to_line(answer))
    state.warn_limiter().log(kListCutLog, {{"game_id", game_id},
                                           {"reply", cut->reply},
                                           {"kept", static_cast<unsigned long long>(cut->kept)},
                                           {"total", static_cast<unsigned long long>(cut->total)}});
}

// Publishes the game's rich presence on the blocking pool, once at a time: changes made while a
// publish runs are published by one more run after it, with the latest text.
void request_presence_sync(const SharedServer& server) {
  if (!server->state->begin_presence_sync()) return;
  auto run = [server] {
    do {
      server->context.host->sync_presence(server->context);
    } while (server->state->end_presence_sync());
  };
  core::runtime::Runtime* runtime = server->context.runtime;
  if (runtime != nullptr && !runtime->is_shut_down())
    runtime->spawn_blocking(std::move(run));
  else
    run();
}

// A job's answers, in order, kept on its thread until it ends.
class Answers final : public JobAnswers {
 public:
  void give(halvo_sdk::ServerMessage message) override { list.push_back(std::move(message)); }
  void operator()(halvo_sdk::ServerMessage message) { give(std::move(message)); }
  std::vector<halvo_sdk::ServerMessage> list;
};

// Runs `work(answers)` as a job of the connection on the blocking pool. Its answers go to every
// request that joined it (equal `key`), each under its own request id. Past the connection's
// bounds the request is answered with kBusy at once (an unanswered request is dropped); a job
// still queued when the connection ends does nothing.
template <class Work>
bool start_job(const SharedServer& server, const SdkSession& session,
               std::optional<std::uint64_t> request_id, const std::string& key, Work work) {
  using Admission = RequestTracker::Admission;
  auto admitted = session.jobs->admit(key, request_id);
  if (admitted.admission == Admission::joined) return true;
  if (admitted.admission == Admission::refused) {
    server->state->warn_limiter().log(kBusyLog, {{"game_id", session.game_id}});
    if (!request_id) return true;
    return session.reply.send(sm::Error{request_id, std::string(kBusy)});
  }
  auto finish = [jobs = session.jobs, key = std::move(admitted.key), reply = session.reply,
                 state = server->state,
                 game_id = session.game_id](std::vector<halvo_sdk::ServerMessage> answers) {
    const std::vector<std::uint64_t> ids = jobs->finish(key);
    if (ids.empty() || jobs->closed()) return;
    for (auto& m : answers) fit_answer(m, *state, game_id);
    for (const std::uint64_t id : ids)
      for (const auto& m : answers) reply.send(with_request_id(m, id));
  };
  core::runtime::Runtime* runtime = server->context.runtime;
  if (runtime == nullptr || runtime->is_shut_down()) {
    finish({sm::Error{request_id, "HalvoLauncher encerrando"}});
    return true;
  }
  runtime->spawn_blocking([jobs = session.jobs, request_id, work = std::move(work),
                           finish = std::move(finish)]() mutable {
    Answers answers;
    if (!jobs->closed()) {
      try {
        work(answers);
      } catch (const std::exception& e) {
        answers.list.assign(1, sm::Error{request_id, e.what()});
      }
    }
    finish(std::move(answers.list));
  });
  return true;
}

// ---- requests ------------------------------------------------------------------------------

struct Dispatcher {
  const SharedServer& server;
  const SdkSession& session;
  const SdkServerContext& ctx = server->context;

  bool answer(sm::Error error) const { return session.reply.send(std::move(error)); }
  template <class M>
  bool answer(M message) const {
    return session.reply.send(std::move(message));
  }
  // A failure's text may carry the backend's own words: cut like a notice's text.
  static std::string text_of(const base::Error& e) {
    return ui::text_bounds::cut(e.message(), ui::text_bounds::kNoticeText);
  }

  using Give = Answers;

  template <class Work>
  bool run_job(std::optional<std::uint64_t> request_id, const std::string& key, Work work) const {
    return start_job(server, session, request_id, key, std::move(work));
  }

  bool operator()(const cm::Hello&) const { return true; }

  // Equal lists in flight share one backend request.
  bool operator()(const cm::GetFriends& m) const {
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

  bool operator()(const cm::GetProfile& m) const {
    return run_job(m.request_id, "profile\n" + m.target,
                   [client = session.backend, token = session.session_token, m](Give& give) {
                     auto profile = core::auth::fetch_profile(*client, token, m.target);
                     if (!profile) return give(sm::Error{m.request_id, text_of(profile.error())});
                     give(sm::Profile{m.request_id, to_sdk_profile(*profile)});
                   });
  }

  bool operator()(const cm::AddProfileComment& m) const {
    // Every comment is posted: a write is never shared with another request.
    return run_job(
        m.request_id, {}, [client = session.backend, token = session.session_token, m](Give& give) {
          auto comment = core::auth::post_profile_comment(*client, token, m.target, m.content);
          if (!comment) return give(sm::Error{m.request_id, text_of(comment.error())});
          give(sm::CommentAdded{m.request_id, to_sdk_comment(*comment)});
        });
  }

  bool operator()(const cm::ShowProfile& m) const {
    server->shows()(ShowRequest{m.target});
    return true;
  }

  bool operator()(const cm::GetChatHistory& m) const {
    return run_job(m.request_id, "history\n" + m.user_id,
                   [client = session.backend, token = session.session_token, m](Give& give) {
                     auto history =
                         core::social::chat::load_history(*client, token, m.user_id, kChatTimeout);
                     if (!history) return give(sm::Error{m.request_id, text_of(history.error())});
                     sm::ChatHistory reply{m.request_id, m.user_id, {}};
                     for (const auto& msg : *history) reply.messages.push_back(to_sdk_message(msg));
                     give(std::move(reply));
                   });
  }

  // Every message is sent, in order, at most ctx.max_chat_sends_per_second a second.
  bool operator()(const cm::SendChat& m) const {
    const std::string_view text = base::text::trim(m.content);
    if (text.empty() || character_count(text) > kMaxChatCharacters)
      return answer(sm::Error{m.request_id, std::string(kChatRefused)});
    if (!session.chat_sends->take()) {
      server->state->warn_limiter().log(kChatTooFastLog, {{"game_id", session.game_id}});
      return answer(sm::Error{m.request_id, std::string(kChatTooFast)});
    }
    using Push = SendQueue::Push;
    const Push pushed = session.chat_queue->push({m.request_id, m.user_id, std::string(text)});
    if (pushed == Push::full) {
      server->state->warn_limiter().log(kBusyLog, {{"game_id", session.game_id}});
      return answer(sm::Error{m.request_id, std::string(kBusy)});
    }
    if (pushed == Push::queued) return true;
    auto run = [queue = session.chat_queue, jobs = session.jobs, reply = session.reply,
                client = session.backend, token = session.session_token](bool shutting_down) {
      while (auto send = queue->next()) {
        // Once the game has gone, what it queued is dropped.
        if (jobs->closed()) continue;
        if (shutting_down) {
          reply.send(sm::Error{send->request_id, "HalvoLauncher encerrando"});
          continue;
        }
        try {
          auto sent = core::social::chat::send_message(*client, token, send->user_id, send->text,
                                                       kChatTimeout);
          if (!sent)
            reply.send(sm::Error{send->request_id, text_of(sent.error())});
          else
            reply.send(sm::ChatSent{send->request_id, to_sdk_message(*sent)});
        } catch (const std::exception& e) {
          reply.send(sm::Error{send->request_id, e.what()});
        }
      }
    };
    core::runtime::Runtime* runtime = ctx.runtime;
    if (runtime == nullptr || runtime->is_shut_down())
      run(true);
    else
      runtime->spawn_blocking([run = std::move(run)] { run(false); });
    return true;
  }

  // Under the account of the session the connection serves, whoever is signed in now.
  bool operator()(const cm::SetTyping& m) const {
    if (auto handle = ctx.host->presence_for_session(session.session_token))
      presence::send_typing(*handle, m.user_id, m.is_typing);
    return true;
  }

  bool operator()(const cm::SetRichPresence& m) const {
    std::optional<std::string> text;
    if (m.text)
      text = std::string(base::text::character_prefix(*m.text, kMaxRichPresenceCharacters));
    // The same text again changes nothing and publishes nothing.
    const bool changed = ctx.state->with([&](AppStateData& d) {
      if (!d.running_game || d.running_game->rich_presence == text) return false;
      d.running_game->rich_presence = text;
      return true;
    });
    if (changed) request_presence_sync(server);
    return true;
  }

  bool operator()(const cm::Hosting& m) const {
    if (m.address.size() > kMaxHostingAddressBytes) return true;
    ctx.host->on_game_hosting(session.game_id, m.address);
    return true;
  }

  bool operator()(const cm::OverlayState& m) const {
    kLogger.debug(kOverlayStateLog, {{"open", m.open}});
    return true;
  }

  bool operator()(const cm::OpenOverlayUi& m) const {
    auto host = spawn_overlay_ui_host(server, session.ipc_token, session.game_id);
    if (!host)
      return answer(sm::Error{m.request_id, std::string(kOverlayPrefix) + host.error().message()});
    return answer(sm::OverlayUi{m.request_id, host->endpoint, host->token});
  }

  bool operator()(const cm::ShowLauncher&) const {
    server->shows()(ShowRequest{});
    return true;
  }

  bool operator()(const cm::JoinFriend& m) const {
    return run_job(m.request_id, "join\n" + m.user_id,
                   [host = ctx.host, game_id = core::GameId(session.game_id),
                    token = session.session_token, m](Give& give) {
                     base::Result<std::string> address =
                         host->join_friend(m.user_id, game_id, token);
                     if (!address) return give(sm::Error{m.request_id, text_of(address.error())});
                     give(sm::JoinReady{m.request_id, *address});
                   });
  }

  bool operator()(const cm::InviteFriend& m) const {
    return run_job(
        std::nullopt, "invite\n" + m.user_id,
        [client = session.backend, host = ctx.host, state = ctx.state, server_state = server->state,
         user_id = m.user_id, game_id = session.game_id, token = session.session_token](Give&) {
          invite_friend(*client, host->presence_for_session(token), user_id, game_id, token, state,
                        server_state.get());
        });
  }

  StatsJob stats_job(std::uint64_t request_id) const {
    StatsJob job;
    job.api_url = current_api_url(ctx.state);
    job.session_token = session.session_token;
    job.game_id = session.game_id;
    job.request_id = request_id;
    job.main = ctx.main;
    return job;
  }

  bool operator()(const cm::RequestStats& m) const {
    if (!ctx.stats) return answer(sm::Error{m.request_id, std::string(kStatsUnavailable)});
    return run_job(m.request_id, "stats",
                   [stats = ctx.stats, job = stats_job(m.request_id)](Give& give) {
                     stats->request_stats(job, give);
                   });
  }

  bool operator()(const cm::StoreStats& m) const {
    if (!ctx.stats) return answer(sm::Error{m.request_id, std::string(kStatsUnavailable)});
    StatsJob job = stats_job(m.request_id);
    job.achievements = m.achievements;
    job.stats = m.stats;
    // Every batch is stored: a write is never shared with another request.
    return run_job(m.request_id, {}, [stats = ctx.stats, job = std::move(job)](Give& give) {
      stats->store_stats(job, give);
    });
  }

  bool operator()(const cm::Ping&) const { return answer(sm::Pong{}); }
};

}  // namespace

std::optional<std::int32_t> presence_app_id(std::uint64_t app_id) {
  if (app_id == 0 || app_id > static_cast<std::uint64_t>(INT32_MAX)) return std::nullopt;
  return static_cast<std::int32_t>(app_id);
}

std::shared_ptr<const core::auth::AuthClient> backend_client(const SdkServerContext& ctx,
                                                             const std::string& api_url) {
  return ctx.backend->on(api_url);
}

bool dispatch(const SharedServer& server, const SdkSession& session,
              halvo_sdk::ClientMessage message) {
  return std::visit(Dispatcher{server, session}, message);
}

}  // namespace halvolauncher::sdk_server
