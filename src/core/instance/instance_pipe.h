#pragma once

// One launcher per user (and per side-by-side profile): the instance pipe.
//
// The first launcher owns the per-user endpoint "halvolauncher-instance[-<profile>]-<uid>";
// a later start finds it, hands it one line ("SHOW", "PING" or "LAUNCH <id>") and exits. The
// owner serves those lines on a thread of its own and turns them into callbacks.
//
// acquire() and take_listener() share one process-wide slot behind a mutex; acquire() runs on
// the main thread early in start-up.

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"
#include "platform/local_socket.h"

namespace halvolauncher::core::instance {

inline constexpr std::string_view kPipeBase = "halvolauncher-instance";
// Why the launcher cannot start when its instance endpoint cannot be used.
inline constexpr std::string_view kEndpointUnusableText =
    "Não foi possível abrir o canal de instância do HalvoLauncher.";
// Bytes read from one instance-pipe client; the rest of its line is not read.
inline constexpr std::size_t kCommandReadLimit = 256;

// What the command line asks of a start.
struct StartRequest {
  std::optional<std::string> launch_id;  // the argument after the first "--launch"
  bool hidden = false;                   // "--minimized" or "--silent"
  bool updated = false;                  // "--updated"
  bool operator==(const StartRequest&) const = default;
};
// `args` is the full argument list, the program name first (which is never an option).
StartRequest read_command_line(std::span<const std::string> args);

// "LAUNCH <id>\n", else "PING\n" when hidden, else "SHOW\n".
std::string hand_off_message(const StartRequest& request);

// "halvolauncher-instance[-<profile>]-<uid>"; an error when it cannot be an endpoint name.
base::Result<std::string> pipe_name_for(const std::optional<std::string>& profile);
// The same for the active profile.
base::Result<std::string> pipe_name();

// Attempts and pauses of acquire(); the defaults are the launcher's.
struct AcquireTiming {
  int attempts = 15;
  int attempts_after_update = 150;
  std::chrono::milliseconds pause{100};
  // Called after a probe found a running owner, before the hand-off connects (tests use it to
  // make the owner go away at that moment).
  std::function<void()> after_probe;
};

// true: this process owns the instance pipe and goes on (the listener waits in the slot);
// false: another launcher runs and was handed the request: the caller exits. A hand-off that
// fails because the other launcher went away in between is retried as a fresh attempt, so a true
// result always comes with a listener. An error (never "another launcher runs") when the endpoint
// cannot be used: its name or path is refused (at once, no retry), or it stayed unusable for
// every attempt with no launcher to hand the request to.
base::Result<bool> acquire(std::span<const std::string> args, const AcquireTiming& timing = {});

// The listener acquire() created, moving it out of the slot; none when there is none.
std::optional<platform::local_socket::Listener> take_listener();

// One received line, judged.
struct Command {
  enum class Kind { show, launch, invalid_launch, ignored };
  Kind kind = Kind::ignored;
  std::string game_id;  // for launch
  bool operator==(const Command&) const = default;
};
// Decodes the bytes as UTF-8 (invalid sequences replaced), trims white space and reads the
// command. A LAUNCH game id may hold only ASCII letters, digits, "-" and "_".
Command parse_command(std::string_view bytes);

struct CommandHandlers {
  std::function<void()> show;                      // restore the main window
  std::function<void(const std::string&)> launch;  // restore with this game to launch
};

// How clients are served: each has `client_deadline` from its connection to send its line, and
// at most `max_clients` wait for theirs at once (one more closes the one waiting longest).
struct ServeOptions {
  std::chrono::milliseconds client_deadline{2000};
  std::size_t max_clients = 16;
};

// Serves every client from one thread without blocking on any of them: waits for the listener
// and the waiting clients together, reads once from a client that sent something (at most
// kCommandReadLimit bytes), logs (repeated lines through a repeat limiter) and calls the handler;
// a client silent past its deadline is closed. Errors of one client never end the loop; it
// returns soon after listener.shutdown(), whatever the clients do. Handlers are called on this
// thread (the caller's handlers post to the UI thread).
void serve_commands(platform::local_socket::Listener& listener, const CommandHandlers& handlers,
                    const ServeOptions& options = {});

// The restore request that the UI thread has not taken yet, so that a burst of commands makes one
// post: a LAUNCH replaces an earlier request, a SHOW keeps a pending LAUNCH (which shows the
// window too). Any thread.
class PendingRestore {
 public:
  // Records a request (none: SHOW); true when none was pending, i.e. the caller posts a take().
  bool put(std::optional<std::string> launch_id);
  // The request to run (its launch id, if any), emptying the slot; none when none is pending.
  std::optional<std::optional<std::string>> take();

 private:
  std::mutex mutex_;
  bool pending_ = false;
  std::optional<std::string> launch_id_;
};

}  // namespace halvolauncher::core::instance
