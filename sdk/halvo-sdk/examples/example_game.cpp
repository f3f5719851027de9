// The SDK's example game (the demo game "Nebula Drift" is a copy of it): connects to the launcher
// with the environment a launched game receives, says hello and prints every event as one line on
// stdout until it is rejected or the run time is over. Once welcomed it sets its rich presence,
// asks for the friend list and hosts a world: a UDP echo socket on 127.0.0.1 announced with
// "hosting". A few seconds after the first welcome it stores its stats with the achievement
// "first_flight" unlocked, a little later "dying_sun". It keeps a save file,
// saves/slot1.sav below its working folder (the launcher starts a game in its install folder),
// written again every few seconds and when the run ends.
//   halvo-example-game [--seconds N] [--presence TEXT] [--plain]
// --plain: the hello, the presence and the friend list only (no stats, world or save file).
// Other "--name value" pairs (the launcher's own, such as "--username NAME") are skipped.
// Exit status: 0 after the run time, 2 without launcher environment, 3 when rejected.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "halvo_sdk/client.h"
#include "loopback_udp.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kFirstStats = std::chrono::seconds(3);
constexpr auto kSecondStats = std::chrono::seconds(8);
constexpr auto kSaveEvery = std::chrono::seconds(3);
const fs::path kSaveFile = "saves/slot1.sav";

template <class... F>
struct Overload : F... {
  using F::operator()...;
};

std::string describe(const halvo_sdk::ServerMessage& message) {
  auto line = halvo_sdk::write_server_message(message);
  if (!line) return "?";
  line->pop_back();  // the line feed
  return *line;
}

// The flight so far: what the stats report and the save file keeps.
struct Flight {
  Clock::time_point started = Clock::now();
  double systems_visited = 0;
  double hours() const {
    return std::chrono::duration<double>(Clock::now() - started).count() / 3600.0;
  }
};

// Writes the save file beside itself and renames it into place, so that a sync never finds it
// half written.
void write_save(const Flight& flight) {
  std::error_code ec;
  fs::create_directories(kSaveFile.parent_path(), ec);
  const fs::path part = kSaveFile.string() + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << "Nebula Drift\nsistemas_visitados=" << flight.systems_visited
        << "\nhoras_de_voo=" << flight.hours() << "\n";
    if (!out.flush()) {
      std::cout << "save failed: " << part.string() << std::endl;
      return;
    }
  }
  fs::rename(part, kSaveFile, ec);
  if (ec) std::cout << "save failed: " << ec.message() << std::endl;
}

// One unlock of the demo's timeline.
struct Milestone {
  std::chrono::seconds after;  // after the first welcome
  const char* achievement;
  double systems_visited;
  bool stored = false;
};

}  // namespace

int main(int argc, char** argv) {
  long seconds = 30;
  std::string presence = "No menu principal";
  bool plain = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--plain") {
      plain = true;
    } else if (i + 1 < argc) {
      if (arg == "--seconds")
        seconds = std::strtol(argv[i + 1], nullptr, 10);
      else if (arg == "--presence")
        presence = argv[i + 1];
      ++i;
    }
  }
  auto client = halvo_sdk::connect_from_env();
  if (!client) {
    std::cout << "no launcher: HALVO_SDK_ENDPOINT or HALVO_LAUNCHER_IPC_TOKEN missing" << std::endl;
    return 2;
  }

  Flight flight;
  std::vector<Milestone> milestones = {{kFirstStats, "first_flight", 1},
                                       {kSecondStats, "dying_sun", 3}};
  std::optional<Clock::time_point> first_welcome;
  std::optional<halvo_examples::Udp> world;
  std::string world_address;
  if (!plain) {
    world.emplace();
    if (const auto port = world->bind_loopback(); port != 0)
      world_address = "127.0.0.1:" + std::to_string(port);
    else
      std::cout << "no world: cannot bind a UDP socket" << std::endl;
    write_save(flight);
  }
  auto next_save = Clock::now() + kSaveEvery;
  std::vector<char> datagram(65536);

  const auto deadline = Clock::now() + std::chrono::seconds(seconds);
  while (Clock::now() < deadline) {
    const bool hosting = world && !world_address.empty();
    // With a world to serve the wait is on its socket below, else on the launcher's events.
    auto event = hosting ? halvo_sdk::poll_event(*client)
                         : halvo_sdk::wait_event(*client, std::chrono::milliseconds(100));
    bool rejected = false;
    for (; event; event = halvo_sdk::poll_event(*client)) {
      std::visit(Overload{
                     [&](const halvo_sdk::SdkEvent::Connected& c) {
                       std::cout << "connected " << c.user.username << std::endl;
                       halvo_sdk::send(*client, halvo_sdk::client::SetRichPresence{presence});
                       halvo_sdk::get_friends(*client);
                       if (!first_welcome) first_welcome = Clock::now();
                       // Every connection is a new session: the world is announced on each.
                       if (!world_address.empty() &&
                           halvo_sdk::send(*client, halvo_sdk::client::Hosting{world_address}))
                         std::cout << "hosting " << world_address << std::endl;
                     },
                     [&](const halvo_sdk::SdkEvent::Message& m) {
                       std::cout << "message " << describe(m.message) << std::endl;
                     },
                     [&](const halvo_sdk::SdkEvent::Disconnected&) {
                       std::cout << "disconnected" << std::endl;
                     },
                     [&](const halvo_sdk::SdkEvent::Rejected& r) {
                       std::cout << "rejected " << r.reason << std::endl;
                       rejected = true;
                     },
                 },
                 event->value);
      if (rejected) return 3;
    }

    if (!plain && first_welcome) {
      for (auto& m : milestones) {
        if (m.stored || Clock::now() < *first_welcome + m.after) continue;
        flight.systems_visited = m.systems_visited;
        halvo_sdk::client::StoreStats stats{
            halvo_sdk::next_request_id(*client),
            {m.achievement},
            {{"systems_visited", flight.systems_visited}, {"flight_hours", flight.hours()}}};
        // Not connected: tried again on the next round.
        if (!halvo_sdk::send(*client, stats)) break;
        m.stored = true;
        std::cout << "stored stats with " << m.achievement << std::endl;
      }
    }
    if (!plain && Clock::now() >= next_save) {
      write_save(flight);
      next_save = Clock::now() + kSaveEvery;
    }

    if (hosting && world->readable(std::chrono::milliseconds(100)))
      if (const long n = world->echo_one(datagram.data(), datagram.size()); n >= 0)
        std::cout << "echoed " << n << " bytes" << std::endl;
  }
  if (!plain) write_save(flight);
  return 0;
}
