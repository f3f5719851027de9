// A test game for the launcher's overlay and peer-to-peer paths, built on the SDK library only.
// The launcher starts it as an ordinary game (it reads the session environment). Every line it
// prints describes one thing that happened: an SDK message ("sdk ..."), a message of the overlay
// link ("link json ..." with the JSON as received, "link frame ..." with the frame's header), a
// script step ("step N ...") or the outcome.
//
//   halvo-frame-link-game overlay --scale S --script FILE --out DIR [--wait-seconds N]
//     Opens the overlay ("open_overlay_ui"), says the link hello with scale S, plays the script
//     (one command a line, positions in the window's logical pixels), composes every frame into
//     its window's picture and writes the pictures as PNG files into DIR ("window-<id>.png" when
//     the link ends, and wherever the script saves one).
//   halvo-frame-link-game host [--echoes N] [--seconds N]
//     A UDP echo world on 127.0.0.1, announced with "hosting"; ends 3 s after the N-th echoed
//     datagram, or after the run time.
//   halvo-frame-link-game join --friend USER_ID [--payload TEXT] [--seconds N]
//     "join_friend", then one echo round trip to the "join_ready" address.
//
// Script commands (W is a window id, X Y logical pixels):
//   wait TYPE [W]                      a host message of that type (for window W) has arrived
//   wait_frame W                       a frame of W has arrived
//   mark W                             remembers W's picture as it is now
//   wait_change W X Y WIDTH HEIGHT     the rectangle differs from the remembered picture
//   wait_differs W X1 Y1 X2 Y2         the pixel at X1 Y1 differs from the one at X2 Y2
//   wait_marked W X1 Y1 X2 Y2          the pixel at X2 Y2 equals the remembered one at X1 Y1
//   wait_green W X Y WIDTH HEIGHT      a clearly green pixel (the in-game colour) in the rectangle
//   move|click|right_click W X Y       pointer move; left or right press and release
//   wheel W X Y DELTA                  a wheel turn of DELTA
//   leave W                            the pointer left the window
//   type W TEXT                        a key press and release for every character of TEXT
//   key W CODE                         a press and release of the Qt key CODE (Return: "\r")
//   resize W WIDTH HEIGHT              asks for a new logical size
//   close W                            the game closes the window
//   save W NAME                        writes W's picture as NAME.png
// Blank lines and lines starting with "#" are skipped.
//
// Exit status: 0 when everything ran, 2 without launcher environment, 3 when the launcher
// refused the hello, 4 when the launcher answered a request with an error, 5 when the script or
// the round trip failed or timed out, 6 for a broken overlay link, 64 for a bad command line.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include "halvo_sdk/client.h"
#include "halvo_sdk/local_socket.h"
#include "halvo_sdk/overlay_link.h"
#include "halvo_sdk/overlay_messages.h"
#include "loopback_udp.h"
#include "overlay_link_client.h"

namespace {

namespace fs = std::filesystem;
namespace ov = halvo_sdk::overlay;
using Clock = std::chrono::steady_clock;
using halvo_examples::compose;
using halvo_examples::describe;
using halvo_examples::Overload;
using halvo_examples::Picture;
using halvo_examples::type_and_window;

enum Exit { kOk = 0, kNoLauncher = 2, kRejected = 3, kRequestFailed = 4, kFailed = 5, kLink = 6 };

std::mutex out_mutex;
void say(const std::string& line) {
  std::lock_guard lock(out_mutex);
  std::cout << line << std::endl;
}

// ---- PNG ----

void put_u32_be(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<char>((v >> shift) & 0xff));
}

void put_chunk(std::string& out, const char* type, const std::string& data) {
  put_u32_be(out, static_cast<std::uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  out += body;
  put_u32_be(out, static_cast<std::uint32_t>(
                      crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

// Writes the picture as an 8-bit RGBA PNG (alpha no longer premultiplied); the file appears
// whole or not at all.
bool write_png(const Picture& p, const fs::path& path) {
  std::string raw;
  raw.reserve((std::size_t(p.width) * 4 + 1) * p.height);
  for (std::uint32_t y = 0; y < p.height; ++y) {
    raw.push_back('\0');  // no filter
    for (std::uint32_t x = 0; x < p.width; ++x) {
      const std::uint8_t* px = p.at(x, y);
      const unsigned a = px[3];
      auto un = [a](unsigned c) {
        return static_cast<char>(a == 0 ? 0 : std::min(255u, (c * 255 + a / 2) / a));
      };
      raw.push_back(un(px[2]));
      raw.push_back(un(px[1]));
      raw.push_back(un(px[0]));
      raw.push_back(static_cast<char>(a));
    }
  }
  uLongf packed_size = compressBound(uLong(raw.size()));
  std::string packed(packed_size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
                reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()),
                Z_BEST_SPEED) != Z_OK)
    return false;
  packed.resize(packed_size);
  std::string header;
  put_u32_be(header, p.width);
  put_u32_be(header, p.height);
  header +=
      std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter, no interlace
  std::string file = "\x89PNG\r\n\x1a\n";
  put_chunk(file, "IHDR", header);
  put_chunk(file, "IDAT", packed);
  put_chunk(file, "IEND", "");
  const fs::path partial = path.string() + ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(file.data(), std::streamsize(file.size()));
    if (!out.flush()) return false;
  }
  std::error_code ec;
  fs::rename(partial, path, ec);
  return !ec;
}

// ---- the SDK side ----

// Waits for the welcome; every SDK event is logged.
std::optional<Exit> await_welcome(const halvo_sdk::SdkClient& client, Clock::time_point deadline) {
  while (Clock::now() < deadline) {
    auto event = halvo_sdk::wait_event(client, std::chrono::milliseconds(100));
    if (!event) continue;
    if (auto* c = std::get_if<halvo_sdk::SdkEvent::Connected>(&event->value)) {
      say("sdk connected " + c->user.username);
      return std::nullopt;
    }
    if (auto* r = std::get_if<halvo_sdk::SdkEvent::Rejected>(&event->value)) {
      say("sdk rejected " + r->reason);
      return kRejected;
    }
  }
  say("failed: no welcome from the launcher");
  return kFailed;
}

// The reply of type T to the request, or the error the launcher answered with; other events are
// logged and passed over.
template <class T>
std::variant<T, Exit> await_reply(const halvo_sdk::SdkClient& client, std::uint64_t request_id,
                                  Clock::time_point deadline) {
  while (Clock::now() < deadline) {
    auto event = halvo_sdk::wait_event(client, std::chrono::milliseconds(100));
    if (!event) continue;
    auto* m = std::get_if<halvo_sdk::SdkEvent::Message>(&event->value);
    if (m == nullptr) {
      if (std::holds_alternative<halvo_sdk::SdkEvent::Rejected>(event->value)) return kRejected;
      say("sdk disconnected");
      continue;
    }
    say("sdk " + describe(m->message));
    if (auto* reply = std::get_if<T>(&m->message); reply && reply->request_id == request_id)
      return *reply;
    if (auto* error = std::get_if<halvo_sdk::server::Error>(&m->message);
        error && error->request_id == request_id) {
      say("failed: " + error->message);
      return kRequestFailed;
    }
  }
  say("failed: no answer from the launcher");
  return kFailed;
}

// ---- the overlay link ----

// What the link has delivered so far, shared between the reader thread and the script.
struct LinkState {
  std::mutex mutex;
  std::condition_variable changed;
  std::map<std::uint32_t, Picture> pictures;
  std::map<std::uint32_t, Picture> marks;
  std::vector<std::pair<std::string, std::optional<std::uint32_t>>> messages;  // type, window
  bool ended = false;
  bool broken = false;
};

void read_link(halvo_sdk::LocalStream& stream, LinkState& state) {
  halvo_sdk::LinkReader reader([&stream](std::span<char> b) { return stream.read_some(b); });
  for (;;) {
    auto message = reader.next();
    std::lock_guard lock(state.mutex);
    if (!message || !*message) {
      if (!message) {
        say("link error " + message.error().chain());
        state.broken = true;
      } else {
        say("link ended");
      }
      state.ended = true;
      state.changed.notify_all();
      return;
    }
    if (auto* frame = std::get_if<halvo_sdk::LinkFrame>(&**message)) {
      const auto& h = frame->header;
      std::ostringstream line;
      line << "link frame window=" << h.window << " width=" << h.width << " height=" << h.height
           << " x=" << h.x << " y=" << h.y << " rect_width=" << h.rect_width
           << " rect_height=" << h.rect_height;
      say(line.str());
      compose(state.pictures[h.window], *frame);
    } else {
      const auto& text = std::get<halvo_sdk::LinkJson>(**message).text;
      say("link json " + text);
      auto host = halvo_sdk::read_host_message(text);
      if (!host) {
        say("link error unreadable host message: " + host.error().chain());
        state.broken = true;
        state.ended = true;
        state.changed.notify_all();
        return;
      }
      state.messages.push_back(type_and_window(*host));
    }
    state.changed.notify_all();
  }
}

struct Script {
  halvo_sdk::LocalStream& stream;
  LinkState& state;
  double scale;
  fs::path out;
  std::chrono::seconds wait_limit;

  std::uint32_t px(double logical) const {
    return static_cast<std::uint32_t>(logical * scale + 0.5);
  }
  bool send(const halvo_sdk::GameMessage& m) {
    return halvo_examples::send_link_message(stream, m);
  }
  bool pointer(std::uint32_t w, const std::string& kind, double x, double y,
               std::optional<std::string> button, double delta = 0) {
    return send(ov::Pointer{w, kind, x * scale, y * scale, std::move(button), delta});
  }
  bool key(std::uint32_t w, int code, const std::string& text) {
    return send(ov::Key{w, "down", code, text, 0}) && send(ov::Key{w, "up", code, text, 0});
  }
  // Waits until `done` holds (checked under the state's lock); false on the time limit or the
  // end of the link.
  template <class F>
  bool wait(F done) {
    std::unique_lock lock(state.mutex);
    return state.changed.wait_for(lock, wait_limit, [&] { return done() || state.ended; }) &&
           done();
  }
  bool pixel_equal(const std::uint8_t* a, const std::uint8_t* b) const {
    return std::memcmp(a, b, 4) == 0;
  }

  // Runs one command; false when it failed.
  bool run(const std::string& line) {
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    std::uint32_t w = 0;
    if (cmd == "wait") {
      std::string type;
      in >> type;
      std::optional<std::uint32_t> window;
      if (in >> w) window = w;
      return wait([&] {
        for (const auto& [t, win] : state.messages)
          if (t == type && (!window || win == window)) return true;
        return false;
      });
    }
    if (!(in >> w)) return false;
    if (cmd == "wait_frame") return wait([&] { return state.pictures.contains(w); });
    if (cmd == "mark") {
      std::lock_guard lock(state.mutex);
      state.marks[w] = state.pictures[w];
      return true;
    }
    if (cmd == "wait_change") {
      double x, y, rw, rh;
      if (!(in >> x >> y >> rw >> rh)) return false;
      return wait([&] {
        const Picture& now = state.pictures[w];
        const Picture& then = state.marks[w];
        if (now.width != then.width || now.height != then.height) return now.width != 0;
        for (std::uint32_t yy = px(y); yy < px(y + rh) && yy < now.height; ++yy)
          for (std::uint32_t xx = px(x); xx < px(x + rw) && xx < now.width; ++xx)
            if (!pixel_equal(now.at(xx, yy), then.at(xx, yy))) return true;
        return false;
      });
    }
    if (cmd == "wait_green") {
      double x, y, rw, rh;
      if (!(in >> x >> y >> rw >> rh)) return false;
      return wait([&] {
        const Picture& now = state.pictures[w];
        for (std::uint32_t yy = px(y); yy < px(y + rh) && yy < now.height; ++yy)
          for (std::uint32_t xx = px(x); xx < px(x + rw) && xx < now.width; ++xx) {
            const std::uint8_t* p = now.at(xx, yy);  // B, G, R, A
            if (p[1] > p[2] + 60 && p[1] > p[0] + 30) return true;
          }
        return false;
      });
    }
    if (cmd == "wait_differs" || cmd == "wait_marked") {
      double x1, y1, x2, y2;
      if (!(in >> x1 >> y1 >> x2 >> y2)) return false;
      const bool differs = cmd == "wait_differs";
      return wait([&] {
        const Picture& now = state.pictures[w];
        const Picture& ref = differs ? now : state.marks[w];
        if (!now.contains(px(x2), px(y2)) || !ref.contains(px(x1), px(y1))) return false;
        const bool equal = pixel_equal(ref.at(px(x1), px(y1)), now.at(px(x2), px(y2)));
        return differs ? !equal : equal;
      });
    }
    if (cmd == "move" || cmd == "click" || cmd == "right_click" || cmd == "wheel") {
      double x, y, delta = 0;
      if (!(in >> x >> y)) return false;
      if (cmd == "move") return pointer(w, "move", x, y, std::nullopt);
      if (cmd == "wheel") return (in >> delta) && pointer(w, "wheel", x, y, std::nullopt, delta);
      const std::string button = cmd == "click" ? "left" : "right";
      return pointer(w, "down", x, y, button) && pointer(w, "up", x, y, button);
    }
    if (cmd == "leave") return pointer(w, "leave", 0, 0, std::nullopt);
    if (cmd == "type") {
      std::string text;
      std::getline(in >> std::ws, text);
      for (char c : text)
        if (!key(w, 0, std::string(1, c))) return false;
      return true;
    }
    if (cmd == "key") {
      int code = 0;
      if (!(in >> code)) return false;
      return key(w, code, code == 0x01000004 || code == 0x01000005 ? "\r" : "");
    }
    if (cmd == "resize") {
      std::uint32_t rw = 0, rh = 0;
      return (in >> rw >> rh) && send(ov::Resize{w, rw, rh});
    }
    if (cmd == "close") return send(ov::CloseWindow{w});
    if (cmd == "save") {
      std::string name;
      if (!(in >> name)) return false;
      std::lock_guard lock(state.mutex);
      return state.pictures.contains(w) && write_png(state.pictures[w], out / (name + ".png"));
    }
    return false;
  }
};

int run_overlay(const halvo_sdk::SdkClient& client, double scale, const fs::path& script_file,
                const fs::path& out, std::chrono::seconds wait_limit) {
  std::ifstream script_in(script_file);
  if (!script_in) {
    say("failed: cannot read the script " + script_file.string());
    return kFailed;
  }
  std::error_code ec;
  fs::create_directories(out, ec);
  const auto deadline = Clock::now() + wait_limit;
  if (auto failed = await_welcome(client, deadline)) return *failed;
  const std::uint64_t id = halvo_sdk::next_request_id(client);
  if (!halvo_sdk::send(client, halvo_sdk::client::OpenOverlayUi{id})) {
    say("failed: the request could not be sent");
    return kFailed;
  }
  auto reply = await_reply<halvo_sdk::server::OverlayUi>(client, id, Clock::now() + wait_limit);
  if (auto* failed = std::get_if<Exit>(&reply)) return *failed;
  const auto& ui = std::get<halvo_sdk::server::OverlayUi>(reply);

  // The host starts listening shortly after the answer: try until it does.
  auto connected = halvo_examples::connect_overlay_link(ui.endpoint, Clock::now() + wait_limit);
  if (!connected.stream) {
    say("failed: " + connected.error);
    return kFailed;
  }
  halvo_sdk::LocalStream& link = *connected.stream;
  say("link connected");
  LinkState state;
  Script script{link, state, scale, out, wait_limit};
  if (!script.send(ov::Hello{ui.token, scale})) {
    say("failed: the link hello could not be sent");
    return kLink;
  }
  std::thread reader([&] { read_link(link, state); });
  // SDK events keep being logged while the script runs.
  std::atomic<bool> done{false};
  std::thread sdk_log([&] {
    while (!done) {
      auto event = halvo_sdk::wait_event(client, std::chrono::milliseconds(50));
      if (!event) continue;
      if (auto* m = std::get_if<halvo_sdk::SdkEvent::Message>(&event->value))
        say("sdk " + describe(m->message));
    }
  });

  int result = kOk;
  std::string line;
  for (int n = 1; std::getline(script_in, line); ++n) {
    if (line.empty() || line.front() == '#') continue;
    say("step " + std::to_string(n) + " " + line);
    if (!script.run(line)) {
      say("failed: step " + std::to_string(n) + " " + line);
      result = kFailed;
      break;
    }
  }
  link.shutdown();
  reader.join();
  done = true;
  sdk_log.join();
  if (state.broken && result == kOk) result = kLink;
  for (const auto& [window, picture] : state.pictures)
    if (picture.width != 0) write_png(picture, out / ("window-" + std::to_string(window) + ".png"));
  say(result == kOk ? "script done" : "script ended with " + std::to_string(result));
  return result;
}

// ---- UDP ----

using halvo_examples::Udp;

// "127.0.0.1:<port>" as a socket address.
std::optional<sockaddr_in> loopback_address(const std::string& address) {
  const auto colon = address.rfind(':');
  if (colon == std::string::npos) return std::nullopt;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  if (::inet_pton(AF_INET, address.substr(0, colon).c_str(), &a.sin_addr) != 1) return std::nullopt;
  const long port = std::strtol(address.c_str() + colon + 1, nullptr, 10);
  if (port <= 0 || port > 65535) return std::nullopt;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  return a;
}

int run_host(const halvo_sdk::SdkClient& client, long echoes, std::chrono::seconds run_time) {
  const auto deadline = Clock::now() + run_time;
  if (auto failed = await_welcome(client, deadline)) return *failed;
  Udp udp;
  const std::uint16_t port = udp.bind_loopback();
  if (port == 0) {
    say("failed: cannot bind a UDP socket");
    return kFailed;
  }
  const std::string address = "127.0.0.1:" + std::to_string(port);
  if (!halvo_sdk::send(client, halvo_sdk::client::Hosting{address})) {
    say("failed: the hosting message could not be sent");
    return kFailed;
  }
  say("hosting " + address);
  long echoed = 0;
  std::vector<char> buffer(65536);
  // After the N-th echo the world stays a moment longer: an echo lost on the way back makes the
  // joiner send again, and that datagram must still find the world.
  constexpr auto kLinger = std::chrono::seconds(3);
  auto end = deadline;
  while (Clock::now() < end) {
    while (auto event = halvo_sdk::poll_event(client))
      if (auto* m = std::get_if<halvo_sdk::SdkEvent::Message>(&event->value))
        say("sdk " + describe(m->message));
    if (!udp.readable(std::chrono::milliseconds(100))) continue;
    const long n = udp.echo_one(buffer.data(), buffer.size());
    if (n < 0) continue;
    ++echoed;
    say("echoed " + std::to_string(n) + " bytes");
    if (echoes > 0 && echoed == echoes) end = std::min(deadline, Clock::now() + kLinger);
  }
  say(echoes > 0 && echoed < echoes ? "host ended before every echo" : "host done");
  return echoes > 0 && echoed < echoes ? kFailed : kOk;
}

int run_join(const halvo_sdk::SdkClient& client, const std::string& friend_id,
             const std::string& payload, std::chrono::seconds run_time) {
  const auto deadline = Clock::now() + run_time;
  if (auto failed = await_welcome(client, deadline)) return *failed;
  const std::uint64_t id = halvo_sdk::next_request_id(client);
  if (!halvo_sdk::send(client, halvo_sdk::client::JoinFriend{id, friend_id})) {
    say("failed: the request could not be sent");
    return kFailed;
  }
  auto reply = await_reply<halvo_sdk::server::JoinReady>(client, id, deadline);
  if (auto* failed = std::get_if<Exit>(&reply)) return *failed;
  const std::string address = std::get<halvo_sdk::server::JoinReady>(reply).address;
  auto to = loopback_address(address);
  if (!to) {
    say("failed: join_ready address does not read: " + address);
    return kFailed;
  }
  Udp udp;
  if (udp.bind_loopback() == 0) {
    say("failed: cannot bind a UDP socket");
    return kFailed;
  }
  // UDP may lose a datagram: send again every half second until the echo comes back.
  std::vector<char> buffer(65536);
  while (Clock::now() < deadline) {
    ::sendto(udp.fd, payload.data(), payload.size(), 0, reinterpret_cast<sockaddr*>(&*to),
             sizeof *to);
    if (!udp.readable(std::chrono::milliseconds(500))) continue;
    const ssize_t n = ::recv(udp.fd, buffer.data(), buffer.size(), 0);
    if (n < 0) continue;
    const std::string echoed(buffer.data(), std::size_t(n));
    if (echoed != payload) {
      say("failed: the echo differs: " + echoed);
      return kFailed;
    }
    say("echo round trip " + address + " " + echoed);
    return kOk;
  }
  say("failed: no echo from " + address);
  return kFailed;
}

}  // namespace

int main(int argc, char** argv) {
  // The launcher puts its own options (such as "--username NAME") in front of the launch
  // options: every "--name value" pair is an option, the one other word the mode.
  std::string mode;
  std::map<std::string, std::string> options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.starts_with("--") && i + 1 < argc)
      options[arg] = argv[++i];
    else if (mode.empty())
      mode = arg;
  }
  if (mode.empty()) {
    std::cerr << "usage: halvo-frame-link-game overlay|host|join [options]\n";
    return 64;
  }
  auto option = [&](const std::string& name, const std::string& fallback = "") {
    auto it = options.find(name);
    return it == options.end() ? fallback : it->second;
  };
  const std::chrono::seconds seconds(std::strtol(option("--seconds", "60").c_str(), nullptr, 10));

  auto client = halvo_sdk::connect_from_env();
  if (!client) {
    say("no launcher: HALVO_SDK_ENDPOINT or HALVO_LAUNCHER_IPC_TOKEN missing");
    return kNoLauncher;
  }
  if (mode == "overlay") {
    const double scale = std::strtod(option("--scale", "1").c_str(), nullptr);
    const std::chrono::seconds wait_limit(
        std::strtol(option("--wait-seconds", "60").c_str(), nullptr, 10));
    if (option("--script").empty() || option("--out").empty()) {
      std::cerr << "overlay needs --script FILE and --out DIR\n";
      return 64;
    }
    return run_overlay(*client, scale, option("--script"), option("--out"), wait_limit);
  }
  if (mode == "host")
    return run_host(*client, std::strtol(option("--echoes", "0").c_str(), nullptr, 10), seconds);
  if (mode == "join") {
    if (option("--friend").empty()) {
      std::cerr << "join needs --friend USER_ID\n";
      return 64;
    }
    return run_join(*client, option("--friend"), option("--payload", "ping"), seconds);
  }
  std::cerr << "unknown mode " << mode << "\n";
  return 64;
}
