#include "game_session/session.h"

#include <algorithm>
#include <mutex>

#include "base/encoding.h"
#include "core/auth/client.h"
#include "core/auth/game_calls.h"
#include "core/cloud_sync/pending.h"
#include "core/content_crypto/digest.h"
#include "core/launch/owed_playtime.h"
#include "core/logging/logging.h"
#include "core/runtime.h"
#include "game_session/cloud.h"
#include "version.h"

namespace halvolauncher::game_session {

namespace {

constexpr core::logging::Logger kLog{"halvolauncher::game_session"};

// What run_game copies out of the application state at its start.
struct Snapshot {
  std::string api_url;
  std::optional<std::string> token;
  std::optional<core::auth::AuthUserInfo> user;
  bool offline = false;
  std::vector<std::string> extra_args;
  core::config::GameLaunchSettings settings;
};

void post_panel(const SessionHost& host, const core::GameId& game, std::string title,
                std::string message, std::optional<std::pair<std::string, bool>> action) {
  host.post_panel(GamePanelState{std::move(title), std::move(message), std::move(action), game});
}

std::string join_names(const std::vector<EnvPair>& pairs) {
  std::string out;
  for (const auto& [name, value] : pairs) out += (out.empty() ? "" : ",") + name;
  return out;
}

}  // namespace

LaunchRequest play_request(core::GameId game_id, std::string title,
                           std::filesystem::path install_dir, std::string exec,
                           std::uint64_t app_id) {
  LaunchRequest r;
  r.game_id = std::move(game_id);
  r.title = std::move(title);
  r.install_dir = std::move(install_dir);
  r.exec = std::move(exec);
  r.playing_text = "Jogando " + r.title;
  r.running_title = std::string(kRunningTitle);
  r.running_message = std::string(kRunningMessage);
  r.app_id = app_id;
  return r;
}

PlayHold::~PlayHold() {
  lease.release();
  if (ended && host) host->play_released(game);
}

void launch_game(LaunchRequest request, Host host, core::library::JobLease lease) {
  if (!lease.held()) {
    auto taken = host->jobs.take(request.game_id, core::library::JobKind::play);
    if (!taken) {
      if (taken.error().other_game)
        kLog.warn("Launch ignored: a game is already running",
                  {{"game_id", request.game_id.str()}});
      else
        kLog.warn("Launch ignored: " + std::string(taken.error().reason),
                  {{"game_id", request.game_id.str()}});
      return;
    }
    lease = std::move(*taken);
  }
  auto play = std::make_shared<PlayHold>(std::move(lease), host, request.game_id);
  post_panel(*host, request.game_id, std::string(kLaunchingTitle), std::string(kLaunchingMessage),
             std::pair{std::string(kLaunchingButton), false});
  host->runtime->spawn_blocking([request = std::move(request), host, play]() mutable {
    run_game(std::move(request), std::move(host), std::move(play));
  });
}

base::Result<std::string> make_ipc_token() {
  auto bytes = platform::process::random_bytes(32);
  if (!bytes) return base::fail(std::string(kNoIpcToken), bytes.error());
  return base::encoding::to_hex(*bytes);
}

std::vector<EnvPair> session_environment(const SessionIdentity& id,
                                         const std::vector<EnvPair>& extra) {
  std::vector<EnvPair> env = {{"HALVO_GAME_ID", id.game_id.str()},
                              {"HALVO_API_URL", id.api_url},
                              {"HALVO_LAUNCHER_IPC_TOKEN", id.ipc_token},
                              {"HALVO_SDK_ENDPOINT", sdk_endpoint_name()}};
  if (id.user) {
    env.emplace_back("HALVO_USERNAME", id.user->username);
    env.emplace_back("HALVO_USER_ID", id.user->id);
  }
  if (id.ticket) {
    // The game gets the ticket as its auth token too; the launcher's session token never
    // leaves the launcher.
    env.emplace_back("HALVO_SESSION_TICKET", *id.ticket);
    env.emplace_back("HALVO_AUTH_TOKEN", *id.ticket);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

std::vector<std::string> game_arguments(const std::vector<std::string>& configured,
                                        const std::optional<core::auth::AuthUserInfo>& user,
                                        const std::vector<std::string>& extra) {
  std::vector<std::string> args = configured;
  bool has_username = std::any_of(configured.begin(), configured.end(),
                                  [](const std::string& a) { return a.starts_with("--username"); });
  if (user && !has_username) {
    args.push_back("--username");
    args.push_back(user->username);
  }
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

void run_game(LaunchRequest request, Host host, SharedPlayHold play) {
  Snapshot snap;
  host->with_state([&](SessionFields& s) {
    snap.api_url = s.config.api_url;
    snap.token = s.config.auth_token;
    snap.user = s.config.auth_user;
    snap.offline = s.config.offline_mode;
    snap.extra_args = s.config.extra_args;
    if (auto it = s.config.game_settings.find(request.game_id.str());
        it != s.config.game_settings.end())
      snap.settings = it->second;
  });
  const bool online = snap.token.has_value() && !snap.offline;
  std::optional<SessionAccount> account;
  if (online)
    account = SessionAccount{snap.api_url, *snap.token, snap.user ? snap.user->id : std::string()};
  // The game's SDK connections use the session in offline mode too.
  SessionHolds::Hold hold;
  if (snap.token) hold = host->holds->hold(*snap.token);

  core::launch::launch_options::ParsedLaunchOptions options;
  if (auto parsed = core::launch::launch_options::parse(snap.settings.launch_options)) {
    options = std::move(*parsed);
  } else {
    kLog.warn("Invalid launch options ignored: " + parsed.error().message(),
              {{"game_id", request.game_id.str()}});
  }

  std::optional<std::string> ticket;
  if (online) {
    auto got = core::auth::request_game_ticket(*host->backend->on(snap.api_url), *snap.token,
                                               request.game_id);
    if (got) {
      ticket = std::move(*got);
    } else {
      kLog.warn("Could not issue game session ticket (" + got.error().chain() +
                    "); starting without online identity",
                {{"game_id", request.game_id.str()}});
    }
  }

  const bool cloud = account && snap.user;
  if (cloud) download_cloud_saves(host, *account, request.game_id, request.install_dir);

  auto fail_start = [&](const base::Error& error) {
    kLog.error("Failed to launch game: " + error.chain(), {{"game_id", request.game_id.str()}});
    // The game is released before the panel offers "JOGAR" again.
    play.reset();
    // What was opened for this session (a joined friend's relay) ends with it.
    host->end_sdk_session();
    post_panel(*host, request.game_id, std::string(kStartFailedTitle), error.message(),
               std::pair{std::string(kPlayButton), true});
  };

  auto ipc_token = make_ipc_token();
  if (!ipc_token) return fail_start(ipc_token.error());

  GameProcessLaunch launch;
  launch.game_id = request.game_id.str();
  launch.install_dir = request.install_dir;
  launch.exec = request.exec;
  launch.args = game_arguments(snap.extra_args, snap.user, request.extra_args);
  launch.session_env = session_environment(
      SessionIdentity{request.game_id, snap.api_url, *ipc_token, snap.user, ticket},
      request.extra_envs);
  launch.launch_options = options;
  launch.show_console = snap.settings.show_console;

  // Arguments and variable values may hold the user's secrets: counts and names only.
  kLog.info("Launching game process", {{"game_id", request.game_id.str()},
                                       {"app_id", request.app_id},
                                       {"exec", request.exec},
                                       {"install_dir", request.install_dir},
                                       {"wrapper", options.wrapper.size()},
                                       {"launch_args", options.launch_args.size()},
                                       {"args", launch.args.size()},
                                       {"launch_envs", join_names(options.launch_envs)},
                                       {"show_console", launch.show_console}});
  // The session is known before the process exists: a game may say hello to the SDK server
  // within its first milliseconds, and its token must already be the expected one.
  host->with_state([&](SessionFields& s) {
    s.running_game = RunningGame{request.game_id, *ipc_token, request.title, request.playing_text,
                                 request.app_id,  snap.token, snap.user};
  });
  auto spawned = spawn_game_process(std::move(launch));
  if (!spawned) {
    host->with_state([&](SessionFields& s) {
      if (s.running_game && s.running_game->ipc_token == *ipc_token) s.running_game.reset();
    });
    return fail_start(spawned.error());
  }

  if (play) play->lease.set_phase(core::library::PlayPhase::running);
  // Every launched game is known to a launcher started while it runs, whatever becomes of this
  // one; its playtime report is owed to the online launch's account.
  std::filesystem::path running_record;
  {
    const int pid = spawned->child.pid();
    auto start = platform::process::start_token(pid);
    auto kept = start
                    ? core::launch::owed_playtime::keep_running(
                          account ? account->user_id : std::string(), request.game_id, pid, *start,
                          core::launch::owed_playtime::unix_now(), request.app_id, request.title)
                    : base::Result<std::filesystem::path>(base::fail("its process has no start"));
    if (kept)
      running_record = std::move(*kept);
    else
      kLog.warn("Running game not recorded: " + kept.error().chain(),
                {{"game_id", request.game_id.str()}});
  }
  // From now on the game may change its saves: their upload is owed until its commit, whatever
  // becomes of this launcher.
  bool owed_before = false;
  if (cloud) {
    owed_before = core::cloud_sync::is_pending(account->user_id, request.game_id);
    // The record names the process, so that a launcher started while it still runs knows it.
    std::optional<core::cloud_sync::OwedProcess> process;
    const int pid = spawned->child.pid();
    if (auto start = platform::process::start_token(pid))
      process = core::cloud_sync::OwedProcess{pid, std::move(*start)};
    if (auto owed = core::cloud_sync::mark_pending(account->user_id, request.game_id, process);
        !owed) {
      kLog.warn("Cloud save upload not recorded as owed: " + owed.error().chain(),
                {{"game_id", request.game_id.str()}});
      post_cloud_notice(*host, kCloudNoticeTitle, kNotProtectedMessage,
                        std::string(kNotProtectedDetail));
    }
  }
  if (spawned->log_path)
    kLog.info("Game console output is written to the game log",
              {{"game_id", request.game_id.str()}, {"log", *spawned->log_path}});
  host->sync_presence();
  post_panel(*host, request.game_id, request.running_title, request.running_message,
             std::pair{std::string(kPlayingButton), false});

  auto watch = std::make_shared<GameExitWatch>(
      GameExitWatch{std::move(*spawned), request.game_id, request.install_dir, account, cloud, host,
                    std::move(hold), std::move(play), owed_before, std::move(running_record)});
  host->runtime->spawn_blocking([watch]() mutable { on_game_exited(std::move(*watch)); });
}

namespace {
// One report's keeping, request and removal at a time, so that a sign-in's owed reports never
// send one that a game's end is sending.
std::mutex& owed_playtime_mutex() {
  static std::mutex mutex;
  return mutex;
}
}  // namespace

std::string record_playtime(const Host& host, const core::GameId& game_id, std::uint64_t seconds) {
  std::string text;
  std::optional<core::config::LauncherConfig> copy;
  host->with_state([&](SessionFields& s) {
    s.config.playtime_seconds[game_id.str()] += seconds;  // wraps on overflow
    copy = s.config;
    text = core::config::playtime_text(s.config, game_id.str());
  });
  if (copy) host->save_config(std::move(*copy));
  return text;
}

void submit_playtime(const Host& host, const std::optional<SessionAccount>& account,
                     const core::GameId& game_id, std::uint64_t seconds, SessionHolds::Hold hold,
                     SharedPlayHold play, std::filesystem::path running_record) {
  if (!account || seconds < static_cast<std::uint64_t>(host->min_playtime_report.count())) {
    if (!running_record.empty()) core::launch::owed_playtime::forget(running_record);
    return;
  }
  host->runtime->spawn_blocking([account = *account, game_id, seconds, backend = host->backend,
                                 hold = std::move(hold), play = std::move(play),
                                 running_record = std::move(running_record)] {
    std::lock_guard lock(owed_playtime_mutex());
    // Written down before its request: owed until the backend took it.
    auto kept = core::launch::owed_playtime::keep(account.user_id, game_id, seconds);
    if (!kept)
      kLog.warn("Playtime report not kept for a later try: " + kept.error().chain(),
                {{"game_id", game_id.str()}});
    // The game's own record has done its work once its report is owed instead.
    if (!running_record.empty()) core::launch::owed_playtime::forget(running_record);
    if (report_playtime(*backend->on(account.api_url), account.token, game_id, seconds) && kept)
      core::launch::owed_playtime::forget(*kept);
  });
}

void report_owed_playtime(const Host& host, const SessionAccount& account) {
  if (!host->backend) return;
  std::lock_guard lock(owed_playtime_mutex());
  for (const auto& owed : core::launch::owed_playtime::load(account.user_id)) {
    if (!report_playtime(*host->backend->on(account.api_url), account.token, owed.game_id,
                         owed.seconds))
      return;  // the backend does not take it now: the rest waits for the next sign-in too
    core::launch::owed_playtime::forget(owed.file);
    kLog.info("Owed playtime reported", {{"game_id", owed.game_id.str()}});
  }
}

base::Status report_playtime(const core::auth::AuthClient& client, const std::string& token,
                             const core::GameId& game_id, std::uint64_t seconds) {
  auto result = core::auth::report_game_playtime(client, token, game_id, seconds);
  if (!result)
    kLog.warn("Playtime not reported: " + result.error().chain(), {{"game_id", game_id.str()}});
  return result;
}

void on_game_exited(GameExitWatch watch) {
  using clock = std::chrono::steady_clock;
  const Host& host = watch.host;
  const auto start = clock::now();
  auto last = start;
  auto whole_seconds = [](clock::duration d) {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(d).count());
  };
  const auto step = std::chrono::duration_cast<clock::duration>(host->playtime_step);
  for (;;) {
    auto until_step =
        std::chrono::duration_cast<std::chrono::milliseconds>(step - (clock::now() - last));
    if (watch.game.child.wait_for(std::max(until_step, std::chrono::milliseconds(0)))) break;
    if (clock::now() - last >= step) {
      // Only the whole seconds recorded move the mark: a step that runs late keeps its
      // fraction of a second for the next one instead of losing it.
      const std::uint64_t seconds = whole_seconds(clock::now() - last);
      (void)record_playtime(host, watch.game_id, seconds);
      last += std::chrono::seconds(seconds);
    }
  }
  const std::string text = record_playtime(
      host, watch.game_id, std::max<std::uint64_t>(1, whole_seconds(clock::now() - last)));
  // Under the account that launched the game, whoever is signed in now.
  // The game has ended: its end work holds it still (nothing changes its files before its saves
  // went up), and the lease's end re-checks the selected game.
  if (watch.play) {
    watch.play->lease.set_phase(core::library::PlayPhase::ending);
    watch.play->ended = true;
  }
  submit_playtime(host, watch.account, watch.game_id, whole_seconds(clock::now() - start),
                  watch.hold, watch.play, watch.running_record);
  kLog.info("Game process exited", {{"game_id", watch.game_id.str()}});

  // The upload takes its turn now, so that a new launch of this game downloads after it.
  std::optional<core::cloud_sync::SyncGate::Place> place;
  if (watch.cloud) place = host->sync_gate->reserve(watch.game_id);

  core::GameId selected;
  host->with_state([&](SessionFields& s) {
    s.running_game.reset();
    selected = s.selected_game_id;
  });
  host->end_sdk_session();
  if (place) {
    host->runtime->spawn_blocking([host, account = *watch.account, game_id = watch.game_id,
                                   install_dir = watch.install_dir, p = std::move(*place),
                                   hold = watch.hold, play = watch.play,
                                   owed = watch.owed_before]() mutable {
      upload_cloud_saves(host, account, game_id, install_dir, std::move(p), owed);
    });
  }
  watch.play.reset();
  host->sync_presence();
  host->reload_achievements();
  // The panel shows the selected game: reset it only when that is the game that ran.
  if (selected == watch.game_id) {
    host->post_playtime_text(text);
    post_panel(*host, watch.game_id, std::string(kReadyTitle), "",
               std::pair{std::string(kPlayButton), true});
  } else {
    host->refresh_selected_game();
  }
}

}  // namespace halvolauncher::game_session
