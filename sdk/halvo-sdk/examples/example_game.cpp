// A minimal game: connects to the launcher with the environment a launched game receives, says
// hello, sets its rich presence once welcomed, asks for the friend list and prints every event
// as one line on stdout until it is rejected or the run time is over.
//   halvo-example-game [--seconds N] [--presence TEXT]
// Exit status: 0 after the run time, 2 without launcher environment, 3 when rejected.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <variant>

#include "halvo_sdk/client.h"

namespace {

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

}  // namespace

int main(int argc, char** argv) {
  long seconds = 30;
  std::string presence = "No menu principal";
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string arg = argv[i];
    if (arg == "--seconds")
      seconds = std::strtol(argv[i + 1], nullptr, 10);
    else if (arg == "--presence")
      presence = argv[i + 1];
  }
  auto client = halvo_sdk::connect_from_env();
  if (!client) {
    std::cout << "no launcher: HALVO_SDK_ENDPOINT or HALVO_LAUNCHER_IPC_TOKEN missing" << std::endl;
    return 2;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    auto event = halvo_sdk::wait_event(*client, std::chrono::milliseconds(100));
    if (!event) continue;
    bool rejected = false;
    std::visit(Overload{
                   [&](const halvo_sdk::SdkEvent::Connected& c) {
                     std::cout << "connected " << c.user.username << std::endl;
                     halvo_sdk::send(*client, halvo_sdk::client::SetRichPresence{presence});
                     halvo_sdk::get_friends(*client);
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
  return 0;
}
