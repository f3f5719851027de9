#pragma once

// What the library's handlers share: the start-up context they work with, the main window's
// library area and the configuration's save queue. Every file of the folder stands on this one.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "context/handler_context.h"
#include "core/config/file.h"
#include "core/http.h"
#include "ui/post.h"
#include "ui/windows/library_area.h"

namespace halvolauncher::handlers::library {

// The log target of the library's handlers.
inline constexpr std::string_view kLog = "halvolauncher::handlers::library";

// The start-up context and the HTTP settings of the library's backend calls (a test CA). The
// services are held weakly: they hold the library's entries.
struct Library {
  SharedAppState state;
  ui::Weak<ui::MainWindow> main;
  core::runtime::Runtime* runtime = nullptr;
  // The context's two verbs for work on the blocking pool, less its services: start() for the
  // account's work (what carries its token), start_process_work() for the rest.
  HandlerContext work;
  std::weak_ptr<const Services> services;
  core::config::Store config_store;
  std::shared_ptr<core::config::SaveQueue> config_saves;
  core::http::ClientOptions http;
  // The manifest version of each game whose kept copy this run wrote (core::library's kept
  // copies), so that a check of an unchanged game writes none.
  struct KeptManifests {
    std::mutex mutex;
    std::map<std::string, std::string> versions;
  };
  std::shared_ptr<KeptManifests> kept_manifests = std::make_shared<KeptManifests>();
  // The move dialog's openings and closes so far (UI thread): an opening still on its way shows
  // the dialog only while none came after it.
  std::shared_ptr<std::uint64_t> move_dialog = std::make_shared<std::uint64_t>(0);
};
using SharedLibrary = std::shared_ptr<const Library>;

SharedLibrary make_library(const HandlerContext& ctx, core::http::ClientOptions http = {});

// The main window's library area, or nothing once the window is gone (UI thread).
std::optional<ui::LibraryArea> library_area(const Library& lib);

// Runs fn(area) on the UI thread while the main window exists (any thread).
template <class F>
void post_to_area(const Library& lib, F&& fn) {
  ui::post_to_area<ui::LibraryArea>(lib.main, std::forward<F>(fn));
}

// Saves a copy of the configuration taken under the lock (after releasing it): hands it to the
// save queue.
void save_config(const Library& lib, core::config::LauncherConfig config);

}  // namespace halvolauncher::handlers::library
