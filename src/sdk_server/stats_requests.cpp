// The requests about the game's achievements and stats, run by the achievements jobs.

#include <string>
#include <utility>

#include "sdk_server/requests.h"

namespace halvolauncher::sdk_server {

namespace {

namespace cm = halvo_sdk::client;
namespace sm = halvo_sdk::server;

std::string current_api_url(const SharedAppState& state) {
  return state->with([](AppStateData& d) { return d.config.api_url; });
}

StatsJob stats_job(const Dispatcher& d, std::uint64_t request_id) {
  StatsJob job;
  job.api_url = current_api_url(d.ctx.state);
  job.session_token = d.session.session_token;
  job.game_id = d.session.game_id;
  job.request_id = request_id;
  job.main = d.ctx.main;
  return job;
}

}  // namespace

bool Dispatcher::operator()(const cm::RequestStats& m) const {
  if (!ctx.stats) return answer(sm::Error{m.request_id, std::string(kStatsUnavailable)});
  return run_job(m.request_id, "stats",
                 [stats = ctx.stats, job = stats_job(*this, m.request_id)](Give& give) {
                   stats->request_stats(job, give);
                 });
}

bool Dispatcher::operator()(const cm::StoreStats& m) const {
  if (!ctx.stats) return answer(sm::Error{m.request_id, std::string(kStatsUnavailable)});
  StatsJob job = stats_job(*this, m.request_id);
  job.achievements = m.achievements;
  job.stats = m.stats;
  // Every batch is stored: a write is never shared with another request.
  return run_job(m.request_id, {}, [stats = ctx.stats, job = std::move(job)](Give& give) {
    stats->store_stats(job, give);
  });
}

}  // namespace halvolauncher::sdk_server
