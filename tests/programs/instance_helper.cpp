// A stand-in launcher for two-process tests of the instance pipe: takes the instance pipe as
// the launcher's start-up does, or hands its request over and exits with the launcher's line.
// As the owner it prints "OWNER" and then one line per command it serves, until killed; with an
// endpoint that cannot be used it prints "UNUSABLE" and the error and exits with status 2.
#include <cstdio>
#include <string>
#include <vector>

#include "core/instance/instance_pipe.h"
#include "core/logging/logging.h"

namespace instance = halvolauncher::core::instance;
namespace logging = halvolauncher::core::logging;

int main(int argc, char** argv) {
  auto guard = logging::init();
  std::vector<std::string> args(argv, argv + argc);
  auto acquired = instance::acquire(args);
  if (!acquired) {
    std::printf("UNUSABLE %s\n", acquired.error().chain().c_str());
    std::fflush(stdout);
    return 2;
  }
  if (!*acquired) {
    HLOG_WARN(
        "halvolauncher",
        "Another instance of HalvoLauncher is already running. Notified and exiting gracefully.");
    return 0;
  }
  auto listener = instance::take_listener();
  if (!listener) return 3;
  std::printf("OWNER\n");
  std::fflush(stdout);
  instance::serve_commands(*listener, {.show =
                                           [] {
                                             std::printf("handled show\n");
                                             std::fflush(stdout);
                                           },
                                       .launch =
                                           [](const std::string& id) {
                                             std::printf("handled launch %s\n", id.c_str());
                                             std::fflush(stdout);
                                           }});
  return 0;
}
