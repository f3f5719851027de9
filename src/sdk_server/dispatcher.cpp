#include "sdk_server/dispatcher.h"

#include <exception>
#include <limits>
#include <utility>
#include <variant>
#include <vector>

#include "core/auth/client.h"
#include "halvo_sdk/framing.h"
#include "sdk_server/line_fit.h"
#include "sdk_server/record_bounds.h"
#include "sdk_server/requests.h"

namespace halvolauncher::sdk_server {

namespace {

namespace sm = halvo_sdk::server;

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

}  // namespace

bool start_job(const SharedServer& server, const SdkSession& session,
               std::optional<std::uint64_t> request_id, const std::string& key,
               std::function<void(Answers&)> work) {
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
