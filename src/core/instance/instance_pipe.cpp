#include "core/instance/instance_pipe.h"

#include <algorithm>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "base/text.h"
#include "core/logging/logging.h"
#include "core/run_profile.h"

namespace halvolauncher::core::instance {

namespace {

constexpr logging::Logger kLog{"halvolauncher::core::instance"};
constexpr logging::Logger kMainLog{"halvolauncher"};

std::mutex slot_mutex;
std::optional<platform::local_socket::Listener> slot;

bool valid_game_id(std::string_view id) {
  if (id.empty()) return false;
  for (char c : id)
    if (!base::text::is_ascii_alnum(c) && c != '-' && c != '_') return false;
  return true;
}

}  // namespace

StartRequest read_command_line(std::span<const std::string> args) {
  StartRequest r;
  bool launch_seen = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const auto& a = args[i];
    if (a == "--launch" && !launch_seen) {
      launch_seen = true;
      if (i + 1 < args.size()) r.launch_id = args[i + 1];
    }
    if (a == "--minimized" || a == "--silent") r.hidden = true;
    if (a == "--updated") r.updated = true;
  }
  return r;
}

std::string hand_off_message(const StartRequest& r) {
  if (r.launch_id) return "LAUNCH " + *r.launch_id + "\n";
  return r.hidden ? "PING\n" : "SHOW\n";
}

base::Result<std::string> pipe_name_for(const std::optional<std::string>& profile) {
  std::string name(kPipeBase);
  if (profile) name += "-" + *profile;
  name += "-" + platform::local_socket::user_part();
  if (auto path = platform::local_socket::endpoint_path(name); !path)
    return base::fail("nome do canal da instância inválido", path.error());
  return name;
}

base::Result<std::string> pipe_name() { return pipe_name_for(run_profile::active()); }

base::Result<bool> acquire(std::span<const std::string> args, const AcquireTiming& timing) {
  std::lock_guard lock(slot_mutex);
  if (slot) return true;

  const StartRequest request = read_command_line(args);
  const std::string message = hand_off_message(request);
  const int attempts = request.updated ? timing.attempts_after_update : timing.attempts;

  base::Error last;
  for (int i = 0; i < attempts; ++i) {
    // A name or a path that cannot be an endpoint stays so: no attempt can take it.
    auto name = pipe_name();
    if (!name) return base::fail(std::string(kEndpointUnusableText), name.error());
    bool hand_off = false;
    if (auto probe = platform::local_socket::connect(*name)) {
      probe->close();
      if (timing.after_probe) timing.after_probe();
      if (!request.updated) {
        hand_off = true;
      } else if (i + 1 < attempts) {
        // The launcher being replaced is expected to exit shortly.
        std::this_thread::sleep_for(timing.pause);
        continue;
      } else {
        kLog.warn("Previous launcher instance did not exit after update; handing off to it");
        hand_off = true;
      }
    } else if (auto listener = platform::local_socket::Listener::create(*name)) {
      slot = std::move(*listener);
      return true;
    } else {
      last = listener.error();
    }

    if (hand_off) {
      auto stream = platform::local_socket::connect(*name);
      if (stream) {
        (void)stream->write_all(message);  // a failed write changes nothing: we exit either way
        return false;
      }
      // The other launcher went away between the probe and the hand-off: try to take over.
      last = stream.error();
    }
    kLog.debug("Instance endpoint busy (" + last.chain() + "); retrying");
    if (i + 1 < attempts) std::this_thread::sleep_for(timing.pause);
  }
  // Nobody took the request: no other launcher was found running.
  return base::fail(std::string(kEndpointUnusableText), last);
}

std::optional<platform::local_socket::Listener> take_listener() {
  std::lock_guard lock(slot_mutex);
  auto out = std::move(slot);
  slot.reset();
  return out;
}

Command parse_command(std::string_view bytes) {
  const std::string decoded = base::text::decode_utf8_lossy(bytes);
  const std::string_view line = base::text::trim(decoded);
  if (line == "SHOW") return {Command::Kind::show, {}};
  if (line.size() >= 7 && line.starts_with("LAUNCH ")) {
    std::string id(base::text::trim(line.substr(7)));
    if (!valid_game_id(id)) return {Command::Kind::invalid_launch, {}};
    return {Command::Kind::launch, std::move(id)};
  }
  return {Command::Kind::ignored, {}};
}

namespace {

struct Client {
  platform::Stream stream;
  std::chrono::steady_clock::time_point deadline;
};

// The longest a wait lasts, so that a missed wake-up of shutdown() still ends the loop soon.
constexpr std::chrono::milliseconds kLongestWait{500};

}  // namespace

void serve_commands(platform::local_socket::Listener& listener, const CommandHandlers& handlers,
                    const ServeOptions& options) {
  using clock = std::chrono::steady_clock;
  logging::RepeatLimiter received{kMainLog, logging::Level::info};
  logging::RepeatLimiter refused{kMainLog, logging::Level::warn};
  const std::size_t max_clients = std::max<std::size_t>(options.max_clients, 1);
  std::vector<Client> clients;  // in the order they connected

  auto serve = [&](std::string_view bytes) {
    const Command command = parse_command(bytes);
    switch (command.kind) {
      case Command::Kind::show:
        received.log("Received SHOW command from another instance");
        if (handlers.show) handlers.show();
        break;
      case Command::Kind::launch:
        received.log("Received LAUNCH command from another instance",
                     {{"game_id", command.game_id}});
        if (handlers.launch) handlers.launch(command.game_id);
        break;
      case Command::Kind::invalid_launch:
        refused.log("Ignoring LAUNCH with invalid game id");
        break;
      case Command::Kind::ignored:
        break;
    }
  };

  while (!listener.is_shut_down()) {
    auto now = clock::now();
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(kLongestWait);
    for (const auto& c : clients)
      wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(
                                std::max(c.deadline - now, clock::duration::zero())));
    std::vector<const platform::Stream*> streams;
    streams.reserve(clients.size());
    for (const auto& c : clients) streams.push_back(&c.stream);
    auto ready = platform::wait_readable(listener.native_handle(), streams, wait);
    if (listener.is_shut_down()) break;
    if (!ready) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }

    // One read per client that sent something or closed: its line is served, it is closed.
    std::vector<Client> waiting;
    waiting.reserve(clients.size() + 1);
    now = clock::now();
    for (std::size_t i = 0; i < clients.size(); ++i) {
      if (ready->streams[i]) {
        auto got = clients[i].stream.read_available(kCommandReadLimit);
        if (!got.bytes.empty()) {
          serve(got.bytes);
          continue;
        }
        if (got.ended) continue;
      }
      if (clients[i].deadline <= now) continue;  // sent nothing in time
      waiting.push_back(std::move(clients[i]));
    }
    clients = std::move(waiting);

    if (ready->listener) {
      auto client = listener.accept();
      if (!client) {
        // A refused client or a failed accept: go on, without spinning on a persistent error.
        if (!listener.is_shut_down()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
      if (clients.size() >= max_clients) clients.erase(clients.begin());
      clients.push_back({std::move(*client), clock::now() + options.client_deadline});
    }
  }
}

bool PendingRestore::put(std::optional<std::string> launch_id) {
  std::lock_guard lock(mutex_);
  if (launch_id) launch_id_ = std::move(launch_id);
  const bool post = !pending_;
  pending_ = true;
  return post;
}

std::optional<std::optional<std::string>> PendingRestore::take() {
  std::lock_guard lock(mutex_);
  if (!pending_) return std::nullopt;
  pending_ = false;
  return std::exchange(launch_id_, std::nullopt);
}

}  // namespace halvolauncher::core::instance
