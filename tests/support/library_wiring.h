#pragma once

// The library as start-up wires it, over the local backend: a configuration signed in there with
// one library folder, and a handler context holding the state, the services and the main
// window's library callbacks. Qt side; UI thread.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "context/handler_context.h"
#include "core/config/file.h"
#include "core/ids.h"
#include "core/runtime.h"
#include "support/devserver.h"
#include "ui/windows/main_window.h"

namespace halvotest {

// The configuration of alice signed in to `server`, owning `owned`, installing into
// `library_dir` (its one library folder, the default one).
halvolauncher::core::config::LauncherConfig library_config(
    const DevServer& server, std::vector<std::string> owned,
    const std::filesystem::path& library_dir);

// Puts on `ctx` the state of `config` with `selected` selected, `main`, `runtime`, the
// configuration files of the environment and `services`, then registers the library's services
// and connects the main window's library callbacks. The catalog is not loaded yet:
// services->library->reload_catalog starts that.
void wire_library(halvolauncher::HandlerContext& ctx, halvolauncher::ui::MainWindow& main,
                  halvolauncher::core::runtime::Runtime& runtime,
                  const std::shared_ptr<halvolauncher::Services>& services,
                  halvolauncher::core::config::LauncherConfig config,
                  const halvolauncher::core::GameId& selected);

}  // namespace halvotest
