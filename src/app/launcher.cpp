#include "app/launcher.h"

#include <QApplication>
#include <QIcon>
#include <QThreadPool>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "app/launcher_services.h"
#include "app/main_wiring.h"
#include "app/social_wiring.h"
#include "app/startup_tasks.h"
#include "app/translations.h"
#include "app/tray_icon.h"
#include "context/app_state.h"
#include "context/backend.h"
#include "context/handler_context.h"
#include "context/notices.h"
#include "core/config/file.h"
#include "core/config/store.h"
#include "core/content/catalog.h"
#include "core/game_link/legacy_port.h"
#include "core/instance/instance_pipe.h"
#include "core/library/library.h"
#include "core/logging/logging.h"
#include "core/runtime.h"
#include "core/self_update.h"
#include "core/setup/self_install.h"
#include "game_session/process.h"
#include "handlers/achievements/panel.h"
#include "handlers/auth/account_dialog.h"
#include "handlers/auth/login_window.h"
#include "handlers/avatar/avatar.h"
#include "handlers/community/community.h"
#include "handlers/frame/main_menu.h"
#include "handlers/game_settings/properties.h"
#include "handlers/images/images.h"
#include "handlers/inbox/inbox.h"
#include "handlers/info_windows/info_windows.h"
#include "handlers/inventory/inventory.h"
#include "handlers/library/callbacks.h"
#include "handlers/library/catalog.h"
#include "handlers/library/play.h"
#include "handlers/profile/profile.h"
#include "handlers/profile/profile_fill.h"
#include "handlers/settings/settings.h"
#include "handlers/settings/setup_wizard.h"
#include "handlers/store/catalog.h"
#include "handlers/store/openers.h"
#include "lifecycle/lifecycle.h"
#include "net_bridge/net_bridge.h"
#include "overlay_host/overlay_host.h"
#include "platform/keys.h"
#include "platform/local_socket.h"
#include "platform/qt/quit_signals.h"
#include "platform/thread_name.h"
#include "self_update/self_update.h"
#include "ui/post.h"
#include "ui/render_loop.h"
#include "ui/window_host.h"
#include "ui/windows/main_window.h"
#include "ui/windows/toast_window.h"
#include "version.h"

namespace halvolauncher::main {
namespace {

namespace logging = core::logging;
namespace config = core::config;
namespace instance = core::instance;
namespace content = core::content;
namespace game_link = core::game_link;
constexpr logging::Logger kLogger{"halvolauncher"};

// The notice of a configuration file that could not be read and is left as it is.
constexpr std::string_view kConfigLeftUnreadTitle = "CONFIGURAÇÃO NÃO LIDA";
constexpr std::string_view kConfigLeftUnreadMessage =
    "O arquivo de configuração não pôde ser lido e não será alterado. O launcher usa as "
    "configurações padrão nesta execução.";

bool has_arg(std::span<const std::string> args, std::string_view what) {
  return std::ranges::find(args.subspan(args.empty() ? 0 : 1), what) != args.end();
}

// The service threads that start-up starts and shut-down stops.
struct ServiceThreads {
  std::shared_ptr<platform::local_socket::Listener> instance_listener;
  std::thread instance_thread;

  ~ServiceThreads() {
    if (instance_listener) instance_listener->shutdown();
    if (instance_thread.joinable()) instance_thread.join();
  }
};

void start_instance_commands(ServiceThreads& threads, const lifecycle::SharedLifecycle& life) {
  auto listener = instance::take_listener();
  if (!listener) return;
  threads.instance_listener =
      std::make_shared<platform::local_socket::Listener>(std::move(*listener));
  // A burst of commands makes one post to the UI thread, which runs the latest request.
  auto pending = std::make_shared<instance::PendingRestore>();
  auto request = [life, pending](std::optional<std::string> launch_id) {
    if (!pending->put(std::move(launch_id))) return;
    ui::post([life, pending] {
      if (auto taken = pending->take()) life->restore(*taken);
    });
  };
  instance::CommandHandlers handlers{
      [request] { request(std::nullopt); },
      [request](const std::string& id) { request(id); },
  };
  try {
    threads.instance_thread = std::thread([listener = threads.instance_listener, handlers] {
      platform::set_current_thread_name("instance-cmds");
      instance::serve_commands(*listener, handlers);
    });
  } catch (const std::system_error& e) {
    logging::panic(std::string("failed to start the instance-command thread: ") + e.what());
  }
}

// How long a start right after a self-update waits for the previous launcher to release the
// endpoints it served.
constexpr std::chrono::seconds kTakeoverWait{5};

// After a self-update the previous launcher lets the instance pipe go before its process ends
// and with it the game SDK endpoint: wait for that endpoint (bounded), so that the SDK server
// does not start disabled. The legacy port waits the same on its own thread.
void wait_for_previous_launcher() {
  const std::string endpoint = game_session::sdk_endpoint_name();
  const auto start = std::chrono::steady_clock::now();
  const bool free = platform::local_socket::wait_until_free(endpoint, kTakeoverWait, [&] {
    kLogger.info("Waiting for the previous launcher to release the game SDK endpoint",
                 {{"endpoint", endpoint}});
  });
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  if (!free)
    kLogger.warn("The previous launcher still holds the game SDK endpoint",
                 {{"endpoint", endpoint}, {"waited_ms", waited.count()}});
}

void start_game_notification_listener(const SharedAppState& state,
                                      const net_bridge::SharedBridge& bridge, bool updated) {
  game_link::GameNotificationHooks hooks;
  hooks.running_game = [state]() -> std::optional<game_link::RunningGameInfo> {
    return state->with([](AppStateData& d) -> std::optional<game_link::RunningGameInfo> {
      if (!d.running_game) return std::nullopt;
      return game_link::RunningGameInfo{d.running_game->game_id.str(), d.running_game->ipc_token};
    });
  };
  hooks.on_hosting = [bridge](const std::string& game_id, const std::string& address) {
    bridge->on_game_hosting(game_id, address);
  };
  try {
    // It serves for the whole run and ends with the process.
    game_link::GamePortTiming timing;
    if (updated) timing.takeover = kTakeoverWait;
    std::thread([hooks, timing] {
      platform::set_current_thread_name("game-notify");
      game_link::serve_game_notifications(hooks, game_link::kGameNotificationPort, timing);
    }).detach();
  } catch (const std::system_error& e) {
    logging::panic(std::string("failed to start the game-notification listener: ") + e.what());
  }
}

// Ends the run before start-up when the arguments ask for something else: the installer's
// options applied, another instance already running (notified), or an instance endpoint that
// cannot be used (an error). Its exit status, else none.
std::optional<int> exit_before_start(const std::vector<std::string>& args,
                                     const config::Store& store) {
  if (has_arg(args, "--apply-installer-options")) {
    if (auto applied = core::setup::apply_installer_options(store, args); !applied)
      kLogger.error("Failed to apply installer options: " + applied.error().chain());
    return 0;
  }
  core::self_update::remove_previous_executable();
  auto acquired = instance::acquire(args);
  // An endpoint that cannot be used is no other launcher: the start fails, and says why.
  if (!acquired) {
    kLogger.error("Cannot start: the instance endpoint cannot be used: " +
                  acquired.error().chain());
    return 1;
  }
  if (!*acquired) {
    kLogger.warn(
        "Another instance of HalvoLauncher is already running. Notified and exiting gracefully.");
    return 0;
  }
  return std::nullopt;
}

std::optional<content::GameCatalog> kept_catalog_at_start(const config::LauncherConfig& cfg,
                                                          const config::Store& store) {
  auto folder = core::library::kept_folder(cfg.own_save_path, store.test_env);
  if (!folder) return std::nullopt;
  return core::library::read_kept_catalog(*folder);
}

// The system integration of an installed launcher (the autostart entry, the installed games);
// a side-by-side test profile has none.
void sync_system_integration(const config::LauncherConfig& cfg,
                             const content::GameCatalog& catalog) {
  if (auto profile = config::active_profile()) {
    kLogger.warn(
        "Running a side-by-side test profile (own accounts/config/logs, no system integration, no "
        "self-update)",
        {{"profile", *profile}});
  } else if (cfg.setup_completed) {
    if (auto on = core::setup::sync_autostart(cfg.start_with_system); !on)
      kLogger.error("Could not update the autostart entry: " + on.error().chain());
    core::setup::refresh_installed_games(cfg, catalog);
  }
}

// The picture loaders on the runtime, with the configuration's trailer stills and API base.
void install_pictures(handlers::images::PicturesWork& pictures, core::runtime::Runtime& runtime,
                      const config::LauncherConfig& cfg) {
  auto image_settings = handlers::images::default_settings();
  image_settings.trailer_still_url = config::trailer_still_url(cfg);
  pictures.install(runtime, std::move(image_settings));
  pictures.set_api_base(cfg.api_url);
}

// A configured update server (the local backend of the demo and the tests) and the CA of its
// certificate (the demo's local TLS backend).
void configure_update_source(self_update::SelfUpdate& updates, const config::LauncherConfig& cfg) {
  if (cfg.update_url) {
    auto source = updates.source();
    source.base_url = *cfg.update_url;
    while (source.base_url.ends_with('/')) source.base_url.pop_back();
    updates.set_source(std::move(source));
  }
  if (cfg.update_ca_file) {
    auto source = updates.source();
    source.ca_file = *cfg.update_ca_file;
    updates.set_source(std::move(source));
  }
}

// The main window as it first shows: the version, the platform, the library and the account
// signed out until the start-up tasks apply the stored session.
void show_initial_state(const ui::MainWindow& main, const HandlerContext& ctx,
                        const config::LauncherConfig& cfg) {
  main.set_launcher_version(std::string("v") + kVersion);
  main.set_platform_name(platform::keys::kContent);
  ctx.services->library->refresh_library_view(main.as_weak(), library_view(*ctx.app_state));
  // Signed out until then: the status menu offers no presence.
  main.set_presence_choice("offline");
  kLogger.debug("Account state applied", {{"signed_in", false}});
  if (cfg.file_left_unread)
    notices::show_notification(*ctx.notices, main, kConfigLeftUnreadTitle, kConfigLeftUnreadMessage,
                               *cfg.file_left_unread, notices::NoticeKind::Error, "!");
}

// What the window callbacks keep running: the main window's timers and the store's tick.
struct WindowCallbacks {
  UiTimers timers;
  core::runtime::Timer store_tick;
};

// The main window's callbacks of every module. The frame's come first, as the other modules'
// build on its navigation.
WindowCallbacks register_window_callbacks(const ui::MainWindow& main, const HandlerContext& ctx,
                                          const LauncherServices& built, TrayIcon* tray) {
  UiTimers timers = register_main_window_callbacks(main, ctx, tray);
  register_social_callbacks(main, ctx);
  handlers::images::spawn_cache_prune(*ctx.runtime);
  handlers::avatar::register_callbacks(main.profile(), ctx);
  handlers::auth::register_callbacks(main.account(), *built.login);
  const handlers::profile::ProfileFill fill =
      [pictures = ctx.services->pictures, weak = main.as_weak()](
          const ui::ProfileArea& page, const core::community::FullProfileData& profile) {
        handlers::profile::fill_profile_page(page, weak, profile, *pictures);
      };
  main.on_open_profile(
      [ctx, fill](const std::string& id) { handlers::profile::open_profile(ctx, fill, id); });
  handlers::profile::register_callbacks(main.profile(), ctx, fill);
  handlers::inventory::register_callbacks(main.profile(), ctx, built.inventory);
  main.on_request_instance_restore([life = ctx.lifecycle] {
    kLogger.info("Handling request_instance_restore callback");
    life->restore(std::nullopt);
  });
  handlers::library::register_callbacks(main.library(), ctx, built.session_host);
  handlers::store::register_callbacks(main.store(), ctx);
  handlers::community::register_callbacks(main.community(), ctx);
  main.on_open_settings([ctx] { handlers::settings::show_settings_window(ctx); });
  main.on_open_setup_wizard([ctx] { handlers::settings::show_setup_wizard(ctx); });
  // The main window's library folders, as the storage views show them.
  handlers::settings::refresh_storage_view(ctx);
  main.on_open_about([ctx] { handlers::info_windows::show_about_window(ctx); });
  main.on_open_system_info([ctx] { handlers::info_windows::show_system_info_window(ctx); });
  handlers::info_windows::register_callbacks(ctx);
  handlers::game_settings::register_callbacks(main.library(), ctx);
  main.on_check_for_updates([updates = ctx.self_update] { updates->check_now(); });
  auto store_tick = handlers::store::start_refresh_tick(*ctx.runtime, main.as_weak());
  main.on_open_logs_from_help([ctx] {
    kLogger.info("Opening logs directory from Help menu");
    handlers::frame::open_logs_folder(ctx);
  });
  return {std::move(timers), std::move(store_tick)};
}

}  // namespace

bool started_hidden(std::span<const std::string> args) {
  return has_arg(args, "--minimized") || has_arg(args, "--silent");
}

int run(int argc, char** argv) {
  auto log_guard = logging::init();
  platform::qt::catch_termination_signals();
  kLogger.info(std::string("Starting HalvoLauncher v") + kVersion);

  std::vector<std::string> args(argv, argv + argc);
  if (has_arg(args, "--overlay-ui-host")) return overlay_host::run();
  // The environment's switches (test run, vault off) are read here, once.
  const config::Store store = config::store_from_environment();
  if (auto status = exit_before_start(args, store)) return *status;
  if (instance::read_command_line(args).updated) wait_for_previous_launcher();

  auto runtime = std::make_unique<core::runtime::Runtime>();
  ConfigFiles config_files(runtime.get(), store);
  auto config_saves = config_files.saves();

  config::LauncherConfig cfg = config::load(store);
  if (has_arg(args, "--from-installer") && !cfg.setup_completed) {
    cfg.setup_completed = true;
    config_saves->save(cfg);
  }

  use_brazilian_locale();
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  // Before the first window: on a software OpenGL renderer the windows draw on this thread.
  ui::choose_render_loop();
  // Qt's global pool splits large image conversions and scalings across threads; its idle ones
  // go after 3 s, as the runtime's blocking threads do, instead of Qt's 30 s.
  QThreadPool::globalInstance()->setExpiryTimeout(3'000);
  QApplication::setWindowIcon(ui::picture_icon(QString::fromLatin1(kAppIconResource)));
  install_qt_translations(app);
  platform::qt::quit_on_termination_signals([](int signal) {
    HLOG_INFO("halvolauncher", "Termination signal received; quitting", {{"signal", signal}});
  });

  auto main_window = ui::MainWindow::create();
  if (!main_window) {
    logging::write("halvolauncher", logging::Level::error, main_window.error().chain());
    return 1;
  }
  auto toast = ui::ToastWindow::create();
  if (!toast) {
    logging::write("halvolauncher", logging::Level::error, toast.error().chain());
    return 1;
  }

  // The catalog fetched last, until this run's fetch answers; else the built-in one.
  auto kept_catalog = kept_catalog_at_start(cfg, store);
  const bool kept = kept_catalog.has_value();
  auto catalog = kept ? std::move(*kept_catalog) : content::builtin_catalog();
  sync_system_integration(cfg, catalog);

  const instance::StartRequest request = instance::read_command_line(args);
  const bool hidden = started_hidden(args);
  auto state = make_app_state(cfg, catalog, initial_selected_game(request.launch_id, cfg, catalog));
  if (kept) state->with([](AppStateData& d) { d.catalog_load.source = CatalogSource::kept; });

  HandlerContext ctx;
  ctx.main_window = main_window->as_weak();
  ctx.notices->set_toast_window(toast->as_weak());
  auto life = std::make_shared<lifecycle::Lifecycle>();
  ctx.lifecycle = life;
  ctx.app_state = state;
  ctx.runtime = runtime.get();
  ctx.config = config_files;
  // A session the backend refuses on a call ends the account (once the login context exists).
  auto refused_login = std::make_shared<Slot<std::weak_ptr<handlers::auth::LoginContext>>>();
  ctx.backend =
      make_shared_backend(cfg.api_url, handlers::auth::refused_session_reporter(refused_login));
  auto updates =
      self_update::SelfUpdate::create({ctx.main_window, life, ctx.notices, runtime.get()});
  ctx.self_update = updates;
  configure_update_source(*updates, cfg);
  const LauncherServices built = make_launcher_services(ctx, *runtime);
  refused_login->set(built.login);
  install_pictures(*built.pictures, *runtime, cfg);
  const auto& services = built.services;

  show_initial_state(*main_window, ctx, cfg);
  spawn_startup_tasks(ctx, cfg);

  std::unique_ptr<TrayIcon> tray;
  if (auto created = create_tray_icon()) tray = std::move(*created);

  life->init({ctx.main_window, state, ctx.presence_slot, ctx.self_update, tray != nullptr,
              request.updated, services, ctx.notices});

  const WindowCallbacks callbacks = register_window_callbacks(*main_window, ctx, built, tray.get());
  services->bridge->start_sdk_server(state, ctx.presence_slot, ctx.main_window);
  services->bridge->net_bridge_init(state, ctx.presence_slot);
  ServiceThreads threads;
  start_instance_commands(threads, life);
  start_game_notification_listener(state, built.bridge, request.updated);

  services->library->reload_catalog(state, ctx.main_window);

  const bool signed_in = has_stored_session(cfg);
  if (!cfg.setup_completed) {
    main_window->set_logged_in(false);
    if (!hidden) services->account->show_setup_wizard();
  } else {
    main_window->set_logged_in(signed_in);
    if (!hidden) life->show_main_window(request.launch_id);
    if (!hidden && request.updated) kLogger.info("Started right after a self-update");
  }
  updates->start_checks(cfg.setup_completed);

  const int status = QApplication::exec();
  ui::stop_accepting_posts();
  // The login window goes before the application object.
  built.login->window->clear();
  kLogger.info("Event loop stopped; shutting down HalvoLauncher");
  built.bridge->shutdown();
  config_saves->flush();
  const auto stopped = runtime->shutdown(kRuntimeShutdownLimit);
  if (!stopped.clean) {
    // The abandoned work keeps running on its threads and would meet the Qt and library state
    // that returning from here tears down (a crash at exit): the process ends now instead.
    kLogger.warn(
        "Background work still running at the shutdown limit; exiting without teardown",
        {{"blocking", stopped.abandoned_blocking}, {"workers", stopped.abandoned_workers}});
    logging::shutdown();
    std::_Exit(status);
  }
  ui::drop_waiting_posts();
  return status;
}

}  // namespace halvolauncher::main
