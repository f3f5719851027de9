// The overlay UI host as a real process: the launcher's executable in "--overlay-ui-host" mode,
// started by the real SDK server (with the devserver behind it), and this test as the game on
// the frame link.
#include "overlay_host/overlay_host.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <chrono>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <sys/stat.h>

#include "context/app_state.h"
#include "core/auth/client.h"
#include "core/auth/records.h"
#include "core/presence/connection.h"
#include "core/presence/messages.h"
#include "halvo_sdk/local_socket.h"
#include "halvo_sdk/overlay_link.h"
#include "halvo_sdk/overlay_messages.h"
#include "overlay_host/windows.h"
#include "sdk_server/sdk_server.h"
#include "support/child.h"
#include "support/devserver.h"
#include "support/notification_sink.h"
#include "support/sdk_host.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using namespace halvolauncher;
namespace sdk = halvolauncher::sdk_server;
namespace ov = halvo_sdk::overlay;
namespace oh = halvolauncher::overlay_host;

constexpr const char* kAliceId = "3f0c2a8e-1b7d-4c55-9e21-0a6b1d2c3e41";
constexpr const char* kBrunoId = "7a1d9b40-5e2f-4a8c-b3d6-1c2e3f4a5b62";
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

  // The next message; none at the end of the link or on a broken one. Messages put aside by
  // next_frame come first; every frame read is also composed into its window's picture.
  std::optional<halvo_sdk::LinkMessage> next() {
    if (!put_aside_.empty()) {
      halvo_sdk::LinkMessage m = std::move(put_aside_.front());
      put_aside_.pop_front();
      return m;
    }
    auto m = reader_.next();
    if (!m) {
      error_ = m.error().chain();
      return std::nullopt;
    }
    if (!*m) return std::nullopt;
    if (const auto* f = std::get_if<halvo_sdk::LinkFrame>(&**m)) compose(*f);
    return **m;
  }
  // The picture of a window composed from every frame read so far.
  const QImage& picture(std::uint32_t window) { return pictures_[window]; }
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
    std::deque<halvo_sdk::LinkMessage> skipped;
    std::optional<halvo_sdk::LinkFrame> found;
    while (auto m = next()) {
      if (const auto* f = std::get_if<halvo_sdk::LinkFrame>(&*m)) {
        if (accept(f->header)) {
          found = *f;
          break;
        }
      } else {
        skipped.push_back(std::move(*m));
      }
    }
    for (auto it = skipped.rbegin(); it != skipped.rend(); ++it)
      put_aside_.push_front(std::move(*it));
    return found;
  }
  // Reads frames until `done` holds for the window's composed picture.
  bool picture_until(std::uint32_t window, const std::function<bool(const QImage&)>& done) {
    if (!pictures_[window].isNull() && done(pictures_[window])) return true;
    return bool(
        next_frame([&](const auto& h) { return h.window == window && done(pictures_[window]); }));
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
  void compose(const halvo_sdk::LinkFrame& f) {
    const auto& h = f.header;
    QImage& picture = pictures_[h.window];
    if (picture.width() != int(h.width) || picture.height() != int(h.height)) {
      picture = QImage(int(h.width), int(h.height), QImage::Format_ARGB32_Premultiplied);
      picture.fill(Qt::transparent);
    }
    for (std::uint32_t row = 0; row < h.rect_height; ++row)
      std::memcpy(picture.scanLine(int(h.y + row)) + std::size_t(h.x) * 4,
                  f.pixels.data() + std::size_t(row) * h.rect_width * 4,
                  std::size_t(h.rect_width) * 4);
  }

  std::unique_ptr<halvo_sdk::LocalStream> stream_;
  halvo_sdk::LinkReader reader_;
  std::string error_;
  std::deque<halvo_sdk::LinkMessage> put_aside_;
  std::map<std::uint32_t, QImage> pictures_;
};

class OverlayHostTest : public ::testing::Test {
 protected:
  // A devserver of each test's own unless the suite starts one with its own data: presence
  // connections change the users' presence there.
  static void start_devserver() {
    devserver_ = new halvotest::DevServer();
    alice_token_ = new std::string(devserver_->login("alice", "alice123"));
  }
  static void stop_devserver() {
    delete devserver_;
    delete alice_token_;
    devserver_ = nullptr;
    alice_token_ = nullptr;
  }
  static void TearDownTestSuite() { stop_devserver(); }

  // Alice's presence connection, while it is up, as the SDK server's.
  struct PresenceHost final : halvotest::PlainSdkHost {
    explicit PresenceHost(OverlayHostTest& test) : test(test) {}
    std::optional<core::presence::PresenceHandle> presence_handle() const override {
      std::lock_guard lock(test.presence_mutex_);
      return test.alice_presence_;
    }
    OverlayHostTest& test;
  };

  void SetUp() override {
    if (devserver_ == nullptr) {
      start_devserver();
      own_devserver_ = true;
    }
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
      // The game was launched under alice.
      d.running_game = RunningGame{.game_id = core::GameId(kGame),
                                   .ipc_token = kIpcToken,
                                   .title = "Nebula Drift",
                                   .session_token = d.config.auth_token,
                                   .user = d.config.auth_user};
    });
    sdk::SdkServerContext ctx;
    ctx.runtime = &runtime_;
    ctx.state = state_;
    ctx.presence = std::make_shared<Slot<std::shared_ptr<PresenceChannel>>>();
    ctx.host = std::make_shared<PresenceHost>(*this);
    ctx.endpoint = kEndpoint;
    ctx.backend = std::make_shared<core::auth::SharedClient>(
        std::make_shared<const core::auth::AuthClient>(devserver_->base_url()));
    ctx.overlay_program = overlay_program_;
    ctx.overlay_args = {"--overlay-ui-host"};
    server_ = sdk::spawn_thread(std::move(ctx));
    ASSERT_TRUE(server_->listener);
  }
  void TearDown() override {
    sdk::end_game_session(server_);
    if (server_->listener) server_->listener->shutdown();
    {
      std::lock_guard lock(presence_mutex_);
      alice_presence_.reset();
    }
    if (own_devserver_) stop_devserver();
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
  // Alice's presence connection to the devserver becomes the SDK server's.
  core::presence::PresenceHandle connect_alice_presence() {
    auto handle = core::presence::start(runtime_, devserver_->base_url(), *alice_token_, "online",
                                        alice_sink_.handler());
    std::lock_guard lock(presence_mutex_);
    alice_presence_ = handle;
    return handle;
  }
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
  bool own_devserver_ = false;
  // The program the SDK server starts as the overlay host.
  std::filesystem::path overlay_program_ = std::filesystem::path(HALVO_BIN_DIR) / "halvolauncher";
  halvotest::TempDir runtime_dir_;
  halvotest::ScopedEnv runtime_env_{"XDG_RUNTIME_DIR", runtime_dir_.path().c_str()};
  halvotest::TempDir logs_dir_;
  halvotest::ScopedEnv logs_env_{"HALVOLAUNCHER_LOGS_DIR", logs_dir_.path().c_str()};
  // Presence deliveries land here; they outlive the runtime whose tasks deliver them.
  halvotest::NotificationSink alice_sink_;
  halvotest::NotificationSink bruno_sink_;
  core::runtime::Runtime runtime_;
  std::mutex presence_mutex_;
  std::optional<core::presence::PresenceHandle> alice_presence_;  // none: presence is down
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
  // (A frame of the friend list's fill may still come before the resized buffer's first.)
  auto resized = game.next_frame([](const auto& hd) { return hd.window == 1 && hd.height == 700; });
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

// Saves a composed picture beside the other test artifacts.
void save_artifact(const QImage& picture, const std::string& name) {
  std::filesystem::create_directories(HALVO_ARTIFACTS_DIR);
  picture.save(QString::fromStdString(std::string(HALVO_ARTIFACTS_DIR) + "/" + name + ".png"));
}

// True when the two pictures differ anywhere inside the rectangle.
bool differs(const QImage& a, const QImage& b, const QRect& area) {
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) return true;
  return false;
}

// Where the friends window shows Bruno, its first row (logical pixels at scale 1): the row, its
// profile button and its chat button.
const QRect kFirstFriendRow(12, 196, 316, 52);
constexpr int kFirstRowButtonsY = 222;
constexpr int kProfileButtonX = 269;
constexpr int kChatButtonX = 305;
constexpr int kEmptyListY = 450;
const QPoint kAvatarBorder(22, 222);
// Bruno hosts a world in the demo data, so his row has "Entrar".
constexpr int kJoinButtonX = 219;
constexpr int kStatusLineHeight = 28;
// The chat window's composer field and its message list.
constexpr int kComposerX = 150, kComposerY = 505;
const QRect kChatMessages(20, 120, 400, 300);
// The filled profile window (one mutual friend): its status line, its comment composer and the
// comment list below it. The content is shorter than the window, so the spare height opens
// above the chips and above the composer, which sits with the one comment near the bottom.
const QRect kProfileStatusLine(82, 92, 200, 14);
constexpr int kCommentFieldX = 190, kCommentSendX = 413, kCommentRowY = 499;
const QRect kProfileComments(12, 262, 436, 300);

TEST_F(OverlayHostTest, TheFriendsListOpensChatAndProfileWindowsFedFromTheLauncher) {
  halvo_sdk::LinkFrame first;
  GameEnd game = opened_host(1.0, &first);
  auto click = [&](std::uint32_t window, double x, double y) {
    return game.send(ov::Pointer{window, "down", x, y, "left", 0}) &&
           game.send(ov::Pointer{window, "up", x, y, "left", 0});
  };

  // get_friends fills the list (before or after the first frame): the border of Bruno's avatar
  // is painted where the empty list showed its background.
  ASSERT_TRUE(game.picture_until(1, [&](const QImage& p) {
    return p.pixel(kAvatarBorder) != p.pixel(kAvatarBorder.x(), kEmptyListY);
  })) << game.error();
  save_artifact(game.picture(1), "overlay_friends_window_filled");

  // The row's chat button opens window 2 for Bruno; a second click raises it.
  ASSERT_TRUE(click(1, kChatButtonX, kFirstRowButtonsY));
  auto chat = game.next_message<ov::WindowOpened>();
  ASSERT_TRUE(chat) << game.error();
  EXPECT_EQ(*chat, (ov::WindowOpened{2, "Chat - Bruno", 440, 540, 380, 480, 60, 80}));
  ASSERT_TRUE(game.picture_until(2, [](const QImage& p) { return !p.isNull(); }));
  ASSERT_TRUE(click(1, kChatButtonX, kFirstRowButtonsY));
  EXPECT_EQ(game.next_message<ov::WindowRaise>(), (ov::WindowRaise{2}));

  // With the launcher's presence connection up and Bruno connected (still in game, as his
  // profile below shows him), the composer's typing notices reach him through the devserver.
  auto alice_presence = connect_alice_presence();
  auto bruno_presence = core::presence::start(runtime_, devserver_->base_url(),
                                              devserver_->login("bruno", "bruno123"), "in_game",
                                              bruno_sink_.handler());
  ASSERT_TRUE(halvotest::wait_until(
      [&] { return alice_presence.connected() && bruno_presence.connected(); }, kLong));

  // Key input into the focused composer, then Enter: the devserver stores the message and the
  // window shows it.
  const QImage empty_chat = game.picture(2).copy();
  ASSERT_TRUE(click(2, kComposerX, kComposerY));
  const std::string text = "oi, bruno";
  for (char c : text) {
    ASSERT_TRUE(game.send(ov::Key{2, "down", 0, std::string(1, c), 0}));
    ASSERT_TRUE(game.send(ov::Key{2, "up", 0, std::string(1, c), 0}));
  }
  // Bruno sees Alice typing while the text grows. (A typing notice still waiting to be sent when
  // a newer one for the same friend comes is replaced by it, so the send waits for this one.)
  {
    auto notice = bruno_sink_.wait_for<core::presence::incoming::UserTyping>(kLong);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->sender_id, kAliceId);
    EXPECT_TRUE(notice->is_typing);
  }
  ASSERT_TRUE(game.send(ov::Key{2, "down", Qt::Key_Return, "\r", 0}));
  ASSERT_TRUE(game.send(ov::Key{2, "up", Qt::Key_Return, "\r", 0}));
  EXPECT_TRUE(halvotest::wait_until(
      [&] {
        auto history = devserver_->call("GET", std::string("/api/chat/") + kBrunoId, "",
                                        {"Authorization: Bearer " + *alice_token_});
        return history.body.find(text) != std::string::npos;
      },
      kLong));
  ASSERT_TRUE(game.picture_until(2, [&](const QImage& p) {
    return differs(p, empty_chat, kChatMessages);
  })) << game.error();
  save_artifact(game.picture(2), "overlay_chat_window_sent");
  // ... and stop with the send.
  bool still_typing = true;
  while (still_typing) {
    auto notice = bruno_sink_.wait_for<core::presence::incoming::UserTyping>(kLong);
    ASSERT_TRUE(notice) << "no end of typing";
    EXPECT_EQ(notice->sender_id, kAliceId);
    still_typing = notice->is_typing;
  }

  // The launcher's pushes for this friend reach the open chat window: typing, then a message.
  namespace in = core::presence::incoming;
  const QImage sent = game.picture(2).copy();
  sdk::forward_presence_event(*server_->state, in::UserTyping{kBrunoId, true});
  ASSERT_TRUE(game.picture_until(2, [&](const QImage& p) {
    return differs(p, sent, QRect(0, 0, 440, 540));
  })) << game.error();
  save_artifact(game.picture(2), "overlay_chat_window_typing");
  const QImage typing = game.picture(2).copy();
  in::DirectMessage message;
  message.id = "m-overlay-1";
  message.sender_id = kBrunoId;
  message.sender_username = "bruno";
  message.sender_display_name = "Bruno";
  message.recipient_id = kAliceId;
  message.content = "bora jogar";
  message.created_at = "2026-01-01T12:00:00Z";
  sdk::forward_presence_event(*server_->state, message);
  ASSERT_TRUE(game.picture_until(2, [&](const QImage& p) {
    return differs(p, typing, kChatMessages);
  })) << game.error();
  save_artifact(game.picture(2), "overlay_chat_window_received");

  // The row's profile button opens window 3, filled from the devserver, then titled with the
  // real name.
  ASSERT_TRUE(click(1, kProfileButtonX, kFirstRowButtonsY));
  auto profile = game.next_message<ov::WindowOpened>();
  ASSERT_TRUE(profile) << game.error();
  EXPECT_EQ(profile->window, 3u);
  EXPECT_EQ(std::tie(profile->width, profile->height, profile->min_width, profile->min_height,
                     profile->drag_height, profile->drag_right_inset),
            std::make_tuple(460u, 580u, 380u, 480u, 38u, 90u));
  EXPECT_EQ(game.next_message<ov::WindowTitle>(), (ov::WindowTitle{3, "Perfil - Bruno"}));
  // Filled: the status line shows Bruno in game, in green.
  ASSERT_TRUE(game.picture_until(3, [](const QImage& p) {
    for (int y = kProfileStatusLine.top(); y <= kProfileStatusLine.bottom(); ++y)
      for (int x = kProfileStatusLine.left(); x <= kProfileStatusLine.right(); ++x) {
        const QColor c = p.pixelColor(x, y);
        if (c.green() > c.red() + 60 && c.green() > c.blue() + 30) return true;
      }
    return false;
  })) << game.error();
  save_artifact(game.picture(3), "overlay_profile_window");

  // A comment typed and posted reaches the devserver, and the refreshed list shows it.
  const QImage no_comments = game.picture(3).copy();
  ASSERT_TRUE(click(3, kCommentFieldX, kCommentRowY));
  const std::string comment = "gg";
  for (char c : comment) {
    ASSERT_TRUE(game.send(ov::Key{3, "down", 0, std::string(1, c), 0}));
    ASSERT_TRUE(game.send(ov::Key{3, "up", 0, std::string(1, c), 0}));
  }
  ASSERT_TRUE(click(3, kCommentSendX, kCommentRowY));
  EXPECT_TRUE(halvotest::wait_until(
      [&] {
        auto profile = devserver_->call("GET", std::string("/api/users/profile/") + kBrunoId, "",
                                        {"Authorization: Bearer " + *alice_token_});
        return profile.body.find("\"content\":\"gg\"") != std::string::npos;
      },
      kLong));
  ASSERT_TRUE(game.picture_until(3, [&](const QImage& p) {
    return differs(p, no_comments, kProfileComments);
  })) << game.error();
  save_artifact(game.picture(3), "overlay_profile_window_commented");

  // "Entrar" on Bruno's row hands over to the launcher: the status line opens above the list
  // and moves the rows down by its height.
  const QRgb avatar_border = game.picture(1).pixel(kAvatarBorder);
  ASSERT_TRUE(click(1, kJoinButtonX, kFirstRowButtonsY));
  ASSERT_TRUE(game.picture_until(1, [&](const QImage& p) {
    return p.pixel(kAvatarBorder + QPoint(0, kStatusLineHeight)) == avatar_border;
  })) << game.error();
  save_artifact(game.picture(1), "overlay_friends_window_status_line");

  ASSERT_TRUE(game.send(ov::CloseWindow{2}));
  EXPECT_EQ(game.next_message<ov::WindowClosed>(), (ov::WindowClosed{2}));
  game.close();
  EXPECT_EQ(host_exit(), 0);
}

// How often `text` occurs in `log`.
std::size_t occurrences(const std::string& log, const std::string& text) {
  std::size_t n = 0;
  for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size()))
    ++n;
  return n;
}

// Joining, choosing a presence, sending a friend request and copying the friend code belong to
// the launcher's window: in the overlay each one shows the same status line, which opens above
// the list (the host logs every status line it shows).
TEST_F(OverlayHostTest, LauncherWindowActionsShowTheUseTheLauncherStatusLine) {
  GameEnd game = opened_host(1.0);
  ASSERT_TRUE(game.picture_until(1, [&](const QImage& p) {
    return p.pixel(kAvatarBorder) != p.pixel(kAvatarBorder.x(), kEmptyListY);
  })) << game.error();
  auto click = [&](double x, double y) {
    return game.send(ov::Pointer{1, "down", x, y, "left", 0}) &&
           game.send(ov::Pointer{1, "up", x, y, "left", 0});
  };
  auto type = [&](const std::string& text) {
    for (char c : text)
      if (!game.send(ov::Key{1, "down", 0, std::string(1, c), 0}) ||
          !game.send(ov::Key{1, "up", 0, std::string(1, c), 0}))
        return false;
    return game.send(ov::Key{1, "down", Qt::Key_Return, "\r", 0}) &&
           game.send(ov::Key{1, "up", Qt::Key_Return, "\r", 0});
  };
  // Where the status line opens, between the search field and the list.
  const QRect status_line(12, 166, 316, kStatusLineHeight - 4);
  struct Case {
    const char* name;
    std::function<bool()> act;
  } cases[] = {
      // The first, while no status line moves the rows down.
      {"Entrar on a hosting friend's row", [&] { return click(kJoinButtonX, kFirstRowButtonsY); }},
      // The add-friend field lies along the top of its bar (window y 551 to 581): on its text line.
      {"a friend request from the add-friend bar",
       [&] { return click(100, 566) && type("carla"); }},
      // The copy button's middle: 32 x 32, 14 px from the right edge, 10 px into the header
      // that starts at y 37.
      {"the friend code's copy button", [&] { return click(310, 63); }},
      {"a presence from the status menu", [&] { return click(100, 70) && click(148, 112); }},
  };
  const std::string shown = std::string(oh::kStatusLineLog) + std::string(oh::kUseLauncherText);
  std::size_t done = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage before = game.picture(1).copy();
    ASSERT_TRUE(c.act());
    ++done;
    ASSERT_TRUE(
        halvotest::wait_until([&] { return occurrences(host_log(), shown) == done; }, kLong))
        << host_log();
    if (done == 1) {
      ASSERT_TRUE(game.picture_until(1, [&](const QImage& p) {
        return differs(p, before, status_line);
      })) << game.error();
      save_artifact(game.picture(1), "overlay_friends_window_use_launcher");
    }
  }
  game.close();
  EXPECT_EQ(host_exit(), 0);
}

// The overlay's friends window never shows "Convidar" (the overlay knows no hosting state), so
// the host here is the launcher with that button's callback raised once the list shows a friend
// (tests/programs/overlay_invite_host.cpp): the host asks the launcher to invite Bruno, who gets
// the game invitation through Alice's presence connection, and the status line says so.
class OverlayInviteTest : public OverlayHostTest {
 protected:
  OverlayInviteTest() {
    overlay_program_ = std::filesystem::path(HALVO_BIN_DIR) / "overlay_invite_host";
  }
  halvotest::ScopedEnv invite_{"HALVO_TEST_INVITE", (std::string(kBrunoId) + " bruno").c_str()};
};

TEST_F(OverlayInviteTest, TheInviteReachesTheFriendAndShowsTheSentStatusLine) {
  auto alice_presence = connect_alice_presence();
  auto bruno_presence = core::presence::start(runtime_, devserver_->base_url(),
                                              devserver_->login("bruno", "bruno123"), "in_game",
                                              bruno_sink_.handler());
  ASSERT_TRUE(halvotest::wait_until(
      [&] { return alice_presence.connected() && bruno_presence.connected(); }, kLong));
  GameEnd game = opened_host(1.0);

  auto invite = bruno_sink_.wait_for<core::presence::incoming::GameInvite>(kLong);
  ASSERT_TRUE(invite) << host_log();
  EXPECT_EQ(invite->from_user_id, kAliceId);
  EXPECT_EQ(invite->from_username, "alice");
  EXPECT_EQ(invite->game_id, kGame);
  EXPECT_EQ(invite->game_name, "Nebula Drift");
  EXPECT_EQ(invite->connect_string, std::string("p2p:") + kAliceId);
  const std::string shown =
      std::string(oh::kStatusLineLog) + std::string(oh::kInviteSentPrefix) + "bruno!";
  EXPECT_TRUE(
      halvotest::wait_until([&] { return host_log().find(shown) != std::string::npos; }, kLong))
      << host_log();
  game.close();
  EXPECT_EQ(host_exit(), 0);
  EXPECT_EQ(occurrences(host_log(), shown), 1u);
}

// Carla, the second row, has a profile long enough to scroll; every wheel burst over its comment
// list moves the list again (the host's input events carry their times, which a wheel scroll's
// speed is read from). Wheel messages that come while the window's next frame is due are held
// and summed: a wheel at the top moves nothing and draws no frame, and must not hold back the
// wheel that follows it.
TEST_F(OverlayHostTest, WheelInputKeepsScrollingTheProfileWindow) {
  constexpr const char* kCarlaId = "c2e4f6a8-0b1d-4e3f-8a5c-7d9e1f2a3b83";
  for (int i = 0; i < 30; ++i)
    ASSERT_EQ(
        devserver_
            ->call("POST", std::string("/api/users/") + kCarlaId + "/comments",
                   R"({"content":"linha )" + std::to_string(i) + R"("})",
                   {"Authorization: Bearer " + *alice_token_, "Content-Type: application/json"})
            .status,
        201);
  GameEnd game = opened_host(1.0);
  ASSERT_TRUE(game.picture_until(1, [&](const QImage& p) {
    return p.pixel(kAvatarBorder) != p.pixel(kAvatarBorder.x(), kEmptyListY);
  })) << game.error();
  constexpr int kRowPitch = 60;
  const std::uint32_t profile = 2;
  ASSERT_TRUE(
      game.send(ov::Pointer{1, "down", kProfileButtonX, kFirstRowButtonsY + kRowPitch, "left", 0}));
  ASSERT_TRUE(
      game.send(ov::Pointer{1, "up", kProfileButtonX, kFirstRowButtonsY + kRowPitch, "left", 0}));
  auto titled = game.next_message<ov::WindowTitle>();  // sent once the profile is filled
  ASSERT_TRUE(titled) << game.error();
  EXPECT_EQ(titled->window, profile);
  // Carla has no display name: her user name stands in.
  EXPECT_EQ(titled->title, "Perfil - carla");
  ASSERT_TRUE(game.picture_until(profile, [](const QImage& p) { return !p.isNull(); }));
  const QRect list(12, 262, 436, 300);
  {
    const QImage top = game.picture(profile).copy();
    ASSERT_TRUE(game.send(ov::Pointer{profile, "wheel", 230, 400, std::nullopt, 120}));
    ASSERT_TRUE(game.send(ov::Pointer{profile, "wheel", 230, 400, std::nullopt, -120}));
    ASSERT_TRUE(game.picture_until(profile, [&](const QImage& p) { return differs(p, top, list); }))
        << game.error();
  }
  for (int burst = 0; burst < 4; ++burst) {
    SCOPED_TRACE(burst);
    const QImage before = game.picture(profile).copy();
    for (int step = 0; step < 5; ++step)
      ASSERT_TRUE(game.send(ov::Pointer{profile, "wheel", 230, 400, std::nullopt, -120}));
    ASSERT_TRUE(game.picture_until(profile, [&](const QImage& p) {
      return differs(p, before, list);
    })) << game.error();
  }
  save_artifact(game.picture(profile), "overlay_profile_window_scrolled");
  game.close();
  EXPECT_EQ(host_exit(), 0);
}

// Alice with ten more friends (offline, "Amigo 01" to "Amigo 10"): the friends window made tall
// enough to show every row opens at most eight chat windows and four profile windows.
class OverlayHostLimitsTest : public OverlayHostTest {
 protected:
  static void SetUpTestSuite() {
    data_ = new halvotest::TempDir();
    const std::filesystem::path data = data_->path() / "data";
    std::filesystem::copy(halvotest::demo_data_dir(), data,
                          std::filesystem::copy_options::recursive);
    auto users = nlohmann::json::parse(halvotest::read_file(data / "users.json"));
    auto friends = nlohmann::json::parse(halvotest::read_file(data / "friends.json"));
    const nlohmann::json carla = users[2];
    for (int i = 1; i <= 10; ++i) {
      char number[3];
      std::snprintf(number, sizeof number, "%02d", i);
      nlohmann::json user = carla;
      user["id"] = std::string("00000000-0000-4000-8000-0000000000") + number;
      user["account_id"] = 2000 + i;
      user["username"] = std::string("amigo") + number;
      user["email"] = std::string("amigo") + number + "@halvo.test";
      user["display_name"] = std::string("Amigo ") + number;
      user["is_admin"] = false;
      users.push_back(user);
      friends.push_back({{"requester_id", kAliceId},
                         {"addressee_id", user["id"]},
                         {"status", "accepted"},
                         {"since", "2025-03-01T10:00:00Z"}});
    }
    halvotest::write_file(data / "users.json", users.dump(2));
    halvotest::write_file(data / "friends.json", friends.dump(2));
    halvotest::DevServerOptions options;
    options.data_dir = data;
    devserver_ = new halvotest::DevServer(options);
    alice_token_ = new std::string(devserver_->login("alice", "alice123"));
  }
  static void TearDownTestSuite() {
    OverlayHostTest::TearDownTestSuite();
    delete data_;
  }
  static halvotest::TempDir* data_;
  halvotest::ScopedEnv debug_log_{"SPDLOG_LEVEL", "debug"};
};
halvotest::TempDir* OverlayHostLimitsTest::data_ = nullptr;

TEST_F(OverlayHostLimitsTest, AtMostEightChatAndFourProfileWindowsOpen) {
  GameEnd game = opened_host(1.0);
  constexpr int kRowPitch = 60;
  ASSERT_TRUE(game.send(ov::Resize{1, 340, 1000}));
  // The eleventh row is shown once the list is filled at the new height.
  const int last_row_y = kFirstRowButtonsY + 10 * kRowPitch;
  ASSERT_TRUE(game.picture_until(1, [&](const QImage& p) {
    return p.height() == 1000 && p.pixel(kAvatarBorder.x(), last_row_y) !=
                                     p.pixel(kAvatarBorder.x(), last_row_y + kRowPitch / 2);
  })) << game.error();
  save_artifact(game.picture(1), "overlay_friends_window_many");
  auto click = [&](int x, int row) {
    const double y = kFirstRowButtonsY + row * kRowPitch;
    return game.send(ov::Pointer{1, "down", double(x), y, "left", 0}) &&
           game.send(ov::Pointer{1, "up", double(x), y, "left", 0});
  };

  // The next window opened or raised, other messages skipped; none at the link's end.
  std::vector<std::uint32_t> opened;
  std::vector<std::string> titles;
  auto next_window_event = [&]() -> std::optional<halvo_sdk::HostMessage> {
    while (auto m = game.next()) {
      const auto* json = std::get_if<halvo_sdk::LinkJson>(&*m);
      if (json == nullptr) continue;
      auto host = halvo_sdk::read_host_message(json->text);
      EXPECT_TRUE(host) << json->text;
      if (!host) return std::nullopt;
      if (const auto* o = std::get_if<ov::WindowOpened>(&*host)) {
        opened.push_back(o->window);
        titles.push_back(o->title);
        return *host;
      }
      if (std::holds_alternative<ov::WindowRaise>(*host)) return *host;
    }
    return std::nullopt;
  };
  // A click that opens a window, then that window's first picture: a window that opens and takes
  // the focus while a later click is pressed would cancel that click.
  auto click_and_open = [&](int x, int row) {
    ASSERT_TRUE(click(x, row));
    auto event = next_window_event();
    ASSERT_TRUE(event) << game.error();
    const auto* o = std::get_if<ov::WindowOpened>(&*event);
    ASSERT_NE(o, nullptr) << "row " << row;
    ASSERT_TRUE(game.picture_until(o->window, [](const QImage& p) { return !p.isNull(); }));
  };

  // Nine chat buttons: windows 2 to 9 open; the ninth click opens nothing, so the next window
  // opened is the first profile, with id 10.
  for (int row = 0; row < 8; ++row) click_and_open(kChatButtonX, row);
  ASSERT_TRUE(click(kChatButtonX, 8));
  for (int row = 0; row < 4; ++row) click_and_open(kProfileButtonX, row);
  ASSERT_TRUE(click(kProfileButtonX, 4));
  // A last chat click on an open chat's row raises it: the two clicks before it opened nothing.
  ASSERT_TRUE(click(kChatButtonX, 0));
  const auto raised = next_window_event();
  ASSERT_TRUE(raised) << game.error();
  EXPECT_TRUE(std::holds_alternative<ov::WindowRaise>(*raised)) << testing::PrintToString(titles);
  EXPECT_EQ(opened, (std::vector<std::uint32_t>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}))
      << testing::PrintToString(titles);
  ASSERT_EQ(titles.size(), 12u);
  EXPECT_EQ(titles[0], "Chat - Bruno");
  // Eight chats with eight different friends, then four profiles.
  EXPECT_EQ(std::set<std::string>(titles.begin(), titles.begin() + 8).size(), 8u);
  for (std::size_t i = 0; i < titles.size(); ++i)
    EXPECT_TRUE(titles[i].starts_with(i < 8 ? "Chat - " : "Perfil - ")) << titles[i];
  game.close();
  EXPECT_EQ(host_exit(), 0);
  const std::string log = host_log();
  EXPECT_NE(log.find("Overlay chat window not opened: too many open"), std::string::npos) << log;
  EXPECT_NE(log.find("Overlay profile window not opened: too many open"), std::string::npos) << log;
}

}  // namespace
