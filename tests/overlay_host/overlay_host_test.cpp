// The overlay UI host as a real process: the launcher's executable in "--overlay-ui-host" mode,
// started by the real SDK server (with the devserver behind it), and this test as the game on
// the frame link.
#include "overlay_host/overlay_host.h"

#include <QImage>
#include <QString>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <variant>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include "app/app_state.h"
#include "core/auth/records.h"
#include "halvo_sdk/local_socket.h"
#include "halvo_sdk/overlay_link.h"
#include "halvo_sdk/overlay_messages.h"
#include "overlay_host/windows.h"
#include "sdk_server/sdk_server.h"
#include "support/child.h"
#include "support/devserver.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using namespace halvolauncher;
namespace sdk = halvolauncher::sdk_server;
namespace ov = halvo_sdk::overlay;
namespace oh = halvolauncher::overlay_host;

constexpr const char* kAliceId = "3f0c2a8e-1b7d-4c55-9e21-0a6b1d2c3e41";
constexpr const char* kGame = "nebula-drift";
const std::string kIpcToken(64, 'a');
constexpr const char* kEndpoint = "halvo-test-overlay-sdk";
constexpr auto kLong = std::chrono::seconds(60);

std::string u32(std::uint32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  return s;
}

// The game's end of the frame link.
class GameEnd {
 public:
  explicit GameEnd(halvo_sdk::LocalStream stream)
      : stream_(std::make_unique<halvo_sdk::LocalStream>(std::move(stream))),
        reader_([s = stream_.get()](std::span<char> b) { return s->read_some(b); }) {}

  bool send_raw(std::string_view bytes) { return stream_->write_all(bytes); }
  bool send(const halvo_sdk::GameMessage& m) {
    auto bytes = halvo_sdk::encode_game_message(m);
    return bytes && send_raw(*bytes);
  }
  bool hello(const std::string& token, double scale) { return send(ov::Hello{token, scale}); }

  // The next message; none at the end of the link or on a broken one.
  std::optional<halvo_sdk::LinkMessage> next() {
    auto m = reader_.next();
    if (!m) {
      error_ = m.error().chain();
      return std::nullopt;
    }
    if (!*m) return std::nullopt;
    return **m;
  }
  // The next host message of type T, frames and other messages skipped.
  template <class T>
  std::optional<T> next_message() {
    while (auto m = next()) {
      const auto* json = std::get_if<halvo_sdk::LinkJson>(&*m);
      if (json == nullptr) continue;
      auto host = halvo_sdk::read_host_message(json->text);
      EXPECT_TRUE(host) << json->text;
      if (!host) return std::nullopt;
      if (const auto* t = std::get_if<T>(&*host)) return *t;
    }
    return std::nullopt;
  }
  // The next frame that `accept` takes, others skipped.
  std::optional<halvo_sdk::LinkFrame> next_frame(
      const std::function<bool(const halvo_sdk::FrameHeader&)>& accept) {
    while (auto m = next())
      if (const auto* f = std::get_if<halvo_sdk::LinkFrame>(&*m); f && accept(f->header)) return *f;
    return std::nullopt;
  }
  // True when the host closed the link (everything it still sent is read and dropped).
  bool ends() {
    while (next()) {
    }
    return true;
  }
  void close() { stream_->shutdown(); }
  const std::string& error() const { return error_; }

 private:
  std::unique_ptr<halvo_sdk::LocalStream> stream_;
  halvo_sdk::LinkReader reader_;
  std::string error_;
};

class OverlayHostTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    devserver_ = new halvotest::DevServer();
    alice_token_ = new std::string(devserver_->login("alice", "alice123"));
  }
  static void TearDownTestSuite() {
    delete devserver_;
    delete alice_token_;
  }

  void SetUp() override {
    ::chmod(runtime_dir_.path().c_str(), 0700);
    core::config::LauncherConfig config;
    config.api_url = devserver_->base_url();
    config.auth_token = *alice_token_;
    core::auth::AuthUserInfo user;
    user.id = kAliceId;
    user.username = "alice";
    user.display_name = "Alice Ramos";
    config.auth_user = user;
    state_ = make_app_state(config, {}, core::GameId(kGame));
    state_->with([&](AppStateData& d) {
      d.running_game = RunningGame{core::GameId(kGame), kIpcToken, "Nebula Drift", std::nullopt, 0};
    });
    sdk::SdkServerContext ctx;
    ctx.runtime = &runtime_;
    ctx.state = state_;
    ctx.presence = std::make_shared<Slot<std::shared_ptr<PresenceHandle>>>();
    ctx.endpoint = kEndpoint;
    ctx.http.loopback = true;
    ctx.overlay_program = std::filesystem::path(HALVO_BIN_DIR) / "halvolauncher";
    ctx.overlay_args = {"--overlay-ui-host"};
    server_ = sdk::spawn_thread(std::move(ctx));
    ASSERT_TRUE(server_->listener);
  }
  void TearDown() override {
    sdk::end_game_session(server_);
    if (server_->listener) server_->listener->shutdown();
  }

  // A started host and the game's connection to it (before any hello).
  GameEnd start_host() {
    auto host = sdk::spawn_overlay_ui_host(server_, kIpcToken, kGame);
    EXPECT_TRUE(host) << (host ? "" : host.error().chain());
    host_ = *host;
    std::optional<halvo_sdk::LocalStream> stream;
    EXPECT_TRUE(halvotest::wait_until(
        [&] {
          auto path = halvo_sdk::endpoint_name(host_.endpoint);
          if (!path) return false;
          auto s = halvo_sdk::LocalStream::connect(*path);
          if (!s) return false;
          stream.emplace(std::move(*s));
          return true;
        },
        kLong));
    return GameEnd(std::move(*stream));
  }
  // A host past the hello, with the friends window open and its first frame read.
  GameEnd opened_host(double scale, halvo_sdk::LinkFrame* first_frame = nullptr) {
    GameEnd game = start_host();
    EXPECT_TRUE(game.hello(host_.token, scale));
    auto opened = game.next_message<ov::WindowOpened>();
    EXPECT_TRUE(opened);
    auto frame = game.next_frame([](const auto& h) { return h.window == 1; });
    EXPECT_TRUE(frame);
    if (first_frame && frame) *first_frame = *frame;
    return game;
  }
  std::optional<int> host_exit() { return host_.process->wait_for(kLong); }
  std::string host_log() {
    std::string all;
    for (const auto& e : std::filesystem::directory_iterator(logs_dir_.path())) {
      std::ifstream in(e.path());
      std::stringstream ss;
      ss << in.rdbuf();
      all += ss.str();
    }
    return all;
  }

  static halvotest::DevServer* devserver_;
  static std::string* alice_token_;
  halvotest::TempDir runtime_dir_;
  halvotest::ScopedEnv runtime_env_{"XDG_RUNTIME_DIR", runtime_dir_.path().c_str()};
  halvotest::TempDir logs_dir_;
  halvotest::ScopedEnv logs_env_{"HALVOLAUNCHER_LOGS_DIR", logs_dir_.path().c_str()};
  core::runtime::Runtime runtime_;
  SharedAppState state_;
  sdk::SharedServer server_;
  sdk::OverlayHost host_;
};

halvotest::DevServer* OverlayHostTest::devserver_ = nullptr;
std::string* OverlayHostTest::alice_token_ = nullptr;

TEST_F(OverlayHostTest, HelloOpensTheFriendsWindowWithAWholeFirstFrame) {
  for (double scale : {1.0, 1.5}) {
    SCOPED_TRACE(scale);
    GameEnd game = start_host();
    ASSERT_TRUE(game.hello(host_.token, scale));
    auto opened = game.next_message<ov::WindowOpened>();
    ASSERT_TRUE(opened) << game.error();
    EXPECT_EQ(*opened,
              (ov::WindowOpened{1, "Amigos - HalvoLauncher", 340, 600, 300, 480, 36, 100}));
    auto frame = game.next_frame([](const auto& h) { return h.window == 1; });
    ASSERT_TRUE(frame) << game.error();
    const std::uint32_t w = oh::physical(340, scale), h = oh::physical(600, scale);
    EXPECT_EQ(frame->header, (halvo_sdk::FrameHeader{1, w, h, 0, 0, w, h}));
    EXPECT_EQ(frame->pixels.size(), std::size_t(w) * h * 4);
    const QImage picture(reinterpret_cast<const uchar*>(frame->pixels.data()), int(w), int(h),
                         QImage::Format_ARGB32_Premultiplied);
    std::filesystem::create_directories(HALVO_ARTIFACTS_DIR);
    picture.save(QString::fromStdString(std::string(HALVO_ARTIFACTS_DIR) +
                                        "/overlay_friends_window_x" + std::to_string(scale) +
                                        ".png"));
    // An opaque window: the title bar's pixel has full alpha.
    EXPECT_EQ(static_cast<std::uint8_t>(frame->pixels[(std::size_t(10) * w + 150) * 4 + 3]), 255);
    game.close();
    EXPECT_EQ(host_exit(), 0) << "the link closed after the hello";
    sdk::end_game_session(server_);
  }
  EXPECT_NE(host_log().find(std::string(oh::kLinkClosedLog)), std::string::npos);
}

TEST_F(OverlayHostTest, ABadHelloEndsTheHostWithAnError) {
  struct Case {
    const char* name;
    std::function<std::string(const std::string& token)> bytes;
  } cases[] = {
      {"token wrong in its last character",
       [](std::string t) {
         t.back() = t.back() == '0' ? '1' : '0';
         return halvo_sdk::encode_game_message(ov::Hello{t, 1.0}).value();
       }},
      {"scale below 0.5",
       [](const std::string& t) {
         return halvo_sdk::encode_game_message(ov::Hello{t, 0.49}).value();
       }},
      {"scale above 4",
       [](const std::string& t) {
         return halvo_sdk::encode_game_message(ov::Hello{t, 4.01}).value();
       }},
      {"scale as text",
       [](const std::string& t) {
         return halvo_sdk::encode_link_json(R"({"type":"hello","token":")" + t +
                                            R"(","scale":"2"})")
             .value();
       }},
      {"another message first",
       [](const std::string&) {
         return halvo_sdk::encode_game_message(ov::CloseWindow{1}).value();
       }},
      {"a frame first",
       [](const std::string&) {
         return halvo_sdk::encode_link_frame({1, 1, 1, 0, 0, 1, 1}, "abcd").value();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GameEnd game = start_host();
    ASSERT_TRUE(game.send_raw(c.bytes(host_.token)));
    EXPECT_FALSE(game.next_message<ov::WindowOpened>()) << "no window opens";
    EXPECT_EQ(host_exit(), 1);
    sdk::end_game_session(server_);
  }
  EXPECT_NE(host_log().find(std::string(oh::kHelloRefusedLog) + "wrong token"), std::string::npos);
}

TEST_F(OverlayHostTest, ABrokenMessageAfterTheHelloClosesTheLinkWithAnError) {
  const std::string header =
      R"({"window":1,"width":2,"height":2,"x":0,"y":0,"rect_width":1,"rect_height":1})";
  struct Case {
    const char* name;
    std::string bytes;
    const char* logged;
  } cases[] = {
      {"length over the cap", u32(halvo_sdk::kMaxLinkMessageBytes + 1) + "\x01{}",
       "length out of range"},
      {"another kind", u32(3) + "\x03{}", "unknown overlay link kind"},
      {"a header the reader refuses",
       u32(5 + 12 + 4) + "\x02" + u32(12) + R"({"window":1})" + "pppp", "unreadable frame header"},
      {"pixels that do not match",
       u32(5 + header.size() + 3) + "\x02" + u32(header.size()) + header + "ppp",
       "pixel count does not match"},
      {"an unknown message type", halvo_sdk::encode_link_json(R"({"type":"dance"})").value(),
       "unreadable overlay game message"},
      {"a pointer of no known kind",
       halvo_sdk::encode_link_json(
           R"({"type":"pointer","window":1,"kind":"drag","x":1,"y":1,"button":null,"delta_y":0})")
           .value(),
       "unknown pointer kind"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GameEnd game = opened_host(1.0);
    ASSERT_TRUE(game.send_raw(c.bytes));
    EXPECT_TRUE(game.ends());
    EXPECT_EQ(host_exit(), 1);
    sdk::end_game_session(server_);
    const std::string log = host_log();
    const auto at = log.rfind(std::string(oh::kLinkErrorLog));
    ASSERT_NE(at, std::string::npos);
    EXPECT_NE(log.find(c.logged, at), std::string::npos) << log.substr(at, 300);
  }
}

TEST_F(OverlayHostTest, PointerInputReachesTheWindowAndOnlyChangedPixelsAreSent) {
  halvo_sdk::LinkFrame first;
  GameEnd game = opened_host(2.0, &first);
  const std::uint32_t w = 680, h = 1200;
  // Hovering the title bar's close button repaints that button only.
  ASSERT_TRUE(game.send(ov::Pointer{1, "move", 319 * 2, 18 * 2, std::nullopt, 0}));
  // (Frames of the friend list's fill may come first; the hover's frame is the one over the
  // pointer.)
  auto hover = game.next_frame([](const auto& hd) {
    return hd.window == 1 && hd.x <= 638 && 638 < hd.x + hd.rect_width && hd.y <= 36 &&
           36 < hd.y + hd.rect_height;
  });
  ASSERT_TRUE(hover) << game.error();
  EXPECT_EQ(hover->header.width, w);
  EXPECT_EQ(hover->header.height, h);
  EXPECT_LT(std::uint64_t(hover->header.rect_width) * hover->header.rect_height,
            std::uint64_t(w) * h / 10);
  EXPECT_LE(hover->header.y + hover->header.rect_height, 36u * 2) << "inside the title bar";
  EXPECT_EQ(hover->pixels.size(),
            std::size_t(hover->header.rect_width) * hover->header.rect_height * 4);

  // Each title-bar button's click is carried out by the host: the launcher button hands over
  // to the launcher, minimise and close are told to the game.
  auto click = [&](double x) {
    return game.send(ov::Pointer{1, "down", x * 2, 18 * 2, "left", 0}) &&
           game.send(ov::Pointer{1, "up", x * 2, 18 * 2, "left", 0});
  };
  ASSERT_TRUE(click(259));
  EXPECT_TRUE(game.next_message<ov::OpenLauncher>());
  ASSERT_TRUE(click(289));
  EXPECT_EQ(game.next_message<ov::WindowMinimized>(), (ov::WindowMinimized{1}));
  ASSERT_TRUE(click(319));
  EXPECT_EQ(game.next_message<ov::WindowClosed>(), (ov::WindowClosed{1}));
  game.close();
  EXPECT_EQ(host_exit(), 0);
}

TEST_F(OverlayHostTest, TheGameClosesAWindowAndResizesWithinTheMinimum) {
  GameEnd game = opened_host(1.0);
  ASSERT_TRUE(game.send(ov::Resize{1, 100, 700}));
  auto resized = game.next_frame([](const auto& hd) { return hd.window == 1; });
  ASSERT_TRUE(resized) << game.error();
  EXPECT_EQ(resized->header, (halvo_sdk::FrameHeader{1, 300, 700, 0, 0, 300, 700}))
      << "never below the minimum width, and whole after a resize";
  ASSERT_TRUE(game.send(ov::CloseWindow{7})) << "no such window: nothing happens";
  ASSERT_TRUE(game.send(ov::CloseWindow{1}));
  EXPECT_EQ(game.next_message<ov::WindowClosed>(), (ov::WindowClosed{1}));
  game.close();
  EXPECT_EQ(host_exit(), 0);
}

TEST_F(OverlayHostTest, TerminationAndTheGamesSessionEndTheHostWithSuccess) {
  {
    GameEnd game = start_host();  // waiting for the hello
    ::kill(host_.process->pid(), SIGTERM);
    EXPECT_EQ(host_exit(), 0);
    sdk::end_game_session(server_);
  }
  {
    GameEnd game = opened_host(1.0);
    auto process = host_.process;
    sdk::end_game_session(server_);  // SIGTERM, reaped
    EXPECT_EQ(process->wait_for(0ms), 0);
    EXPECT_FALSE(server_->state->overlay());
    EXPECT_TRUE(game.ends());
  }
  EXPECT_NE(host_log().find(std::string(oh::kTerminatedLog)), std::string::npos);
}

TEST_F(OverlayHostTest, ARefusedSdkHelloEndsTheHostWithSuccess) {
  auto host = sdk::spawn_overlay_ui_host(server_, std::string(64, 'b'), kGame);
  ASSERT_TRUE(host) << host.error().chain();
  EXPECT_EQ(host->process->wait_for(kLong), 0);
  EXPECT_NE(host_log().find(std::string(oh::kSdkRejectedLog)), std::string::npos);
}

TEST_F(OverlayHostTest, NoHelloWithinTheLimitEndsTheHostWithAnError) {
  GameEnd game = start_host();  // connected, silent
  EXPECT_TRUE(game.ends());
  EXPECT_EQ(host_exit(), 1);
  EXPECT_NE(host_log().find(std::string(oh::kNoHelloLog)), std::string::npos);
}

}  // namespace
