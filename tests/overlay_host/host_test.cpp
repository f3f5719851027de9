// The overlay host's handling of what its SDK endpoint sends, in this process: the host on this
// test's UI thread with a real SDK client of the real SDK server (the devserver behind it), the
// launcher's events handed to it in their order as the host's own event pump hands them, and
// this test as the game on the frame link. What the windows hold is read from their states.
#include "overlay_host/host.h"

#include <QAbstractItemModel>
#include <QAbstractProxyModel>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QString>
#include <QTest>
#include <QVariant>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include "context/app_state.h"
#include "context/handler_context.h"
#include "core/auth/client.h"
#include "core/auth/records.h"
#include "core/presence/messages.h"
#include "halvo_sdk/client.h"
#include "halvo_sdk/local_socket.h"
#include "halvo_sdk/overlay_link.h"
#include "overlay_host/overlay_host.h"
#include "platform/local_socket.h"
#include "sdk_server/sdk_server.h"
#include "support/devserver.h"
#include "support/notification_sink.h"
#include "support/temp_dir.h"
#include "support/ui/harness.h"
#include "ui/chat_message_item.h"
#include "ui/friend_item.h"
#include "ui/row_model.h"
#include "ui/text_bounds.h"

int main(int argc, char** argv) {
  // The host's windows render into their canvases with the software renderer, as in its own
  // process.
  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  return halvotest::ui::run_ui_tests(argc, argv);
}

namespace {

using namespace std::chrono_literals;
using namespace halvolauncher;
namespace sdk = halvolauncher::sdk_server;
namespace sm = halvo_sdk::server;
namespace oh = halvolauncher::overlay_host;
namespace in = halvolauncher::core::presence::incoming;
namespace bounds = halvolauncher::ui::text_bounds;
using nlohmann::json;

constexpr const char* kAliceId = "3f0c2a8e-1b7d-4c55-9e21-0a6b1d2c3e41";
constexpr const char* kBrunoId = "7a1d9b40-5e2f-4a8c-b3d6-1c2e3f4a5b62";
constexpr const char* kGame = "nebula-drift";
const std::string kIpcToken(64, 'a');
constexpr const char* kSdkEndpoint = "halvo-test-host-sdk";
constexpr const char* kLinkEndpoint = "halvo-test-host-link";
constexpr auto kLong = std::chrono::seconds(60);

// The open window of that title, and the object its QML reads as `state`; null when none.
QQuickWindow* window_titled(const QString& title) {
  for (QWindow* w : QGuiApplication::topLevelWindows()) {
    auto* quick = qobject_cast<QQuickWindow*>(w);
    if (quick != nullptr && quick->isVisible() && quick->title() == title) return quick;
  }
  return nullptr;
}
QObject* state_of(QQuickWindow* w) {
  return w == nullptr ? nullptr : w->property("state").value<QObject*>();
}

// The rows of a state's row model property (through the search filter, when there is one).
template <class T>
std::vector<T> rows_of(QObject* state, const char* property) {
  if (state == nullptr) return {};
  auto* model = state->property(property).value<QAbstractItemModel*>();
  if (auto* proxy = qobject_cast<QAbstractProxyModel*>(model)) model = proxy->sourceModel();
  auto* rows = dynamic_cast<ui::RowModel<T>*>(model);
  return rows == nullptr ? std::vector<T>{} : rows->rows();
}

std::vector<std::string> contents(const std::vector<ui::ChatMessageItem>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r.content);
  return out;
}

class OverlayHostInProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    ::chmod(runtime_dir_.path().c_str(), 0700);
    core::config::LauncherConfig config;
    config.api_url = devserver_.base_url();
    config.auth_token = alice_token_;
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
    ctx.endpoint = kSdkEndpoint;
    ctx.backend = std::make_shared<core::auth::SharedClient>(
        std::make_shared<const core::auth::AuthClient>(devserver_.base_url()));
    server_ = sdk::spawn_thread(std::move(ctx));
    ASSERT_TRUE(server_->listener);

    client_.emplace(halvo_sdk::connect(kSdkEndpoint, kIpcToken, kGame));
    ASSERT_TRUE(halvotest::eventually([&] { return client_->player().has_value(); }));

    // The frame link: the host's end accepted from this test's game end, whose frames a thread
    // reads and drops.
    auto listener = platform::local_socket::Listener::create(kLinkEndpoint);
    ASSERT_TRUE(listener) << listener.error().chain();
    auto path = halvo_sdk::endpoint_name(kLinkEndpoint);
    ASSERT_TRUE(path);
    auto game = halvo_sdk::LocalStream::connect(*path);
    ASSERT_TRUE(game);
    game_ = std::make_unique<halvo_sdk::LocalStream>(std::move(*game));
    auto accepted = listener->accept();
    ASSERT_TRUE(accepted) << accepted.error().chain();
    drain_ = std::thread([game = game_.get()] {
      halvo_sdk::LinkReader reader([game](std::span<char> b) { return game->read_some(b); });
      while (true) {
        auto m = reader.next();
        if (!m || !*m) return;
      }
    });
    host_ = std::make_shared<oh::Host>(
        *client_, std::make_shared<platform::Stream>(std::move(*accepted)), 1.0);
    host_->start();
  }
  void TearDown() override {
    // The host's end shut down ends the game end's reads too.
    if (host_) {
      host_->stop();
      host_.reset();
    }
    if (drain_.joinable()) drain_.join();
    client_.reset();
    if (server_) {
      sdk::end_game_session(server_);
      if (server_->listener) server_->listener->shutdown();
    }
  }

  // Hands the launcher's events to the host, in order (none when `hand_on` is false), and runs
  // the UI thread's work until `done` holds; each message is noted in `delivered` as it is
  // handed on.
  bool run_until(const std::function<bool()>& done, bool hand_on = true) {
    const auto limit = std::chrono::steady_clock::now() + kLong;
    while (std::chrono::steady_clock::now() < limit) {
      QCoreApplication::processEvents();
      if (done()) return true;
      if (!hand_on) {
        std::this_thread::yield();
        continue;
      }
      if (auto event = halvo_sdk::wait_event(*client_, 10ms)) {
        if (const auto* m = std::get_if<halvo_sdk::SdkEvent::Message>(&event->value))
          delivered_.push_back(m->message);
        host_->on_sdk_event(*event);
      }
    }
    return false;
  }
  // The launcher's messages of type T handed to the host so far.
  template <class T>
  std::size_t delivered() const {
    std::size_t n = 0;
    for (const auto& m : delivered_) n += std::holds_alternative<T>(m);
    return n;
  }
  // Processes the UI thread's posted work (after a message handed on directly).
  void flush() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }

  // Raises "open chat" for the friend in the friends window, as its row's chat button does.
  void open_chat(const std::string& user_id) {
    QObject* friends = state_of(window_titled("Amigos - HalvoLauncher"));
    ASSERT_NE(friends, nullptr);
    ASSERT_TRUE(QMetaObject::invokeMethod(friends, "raise_open_chat",
                                          Q_ARG(QString, QString::fromStdString(user_id))));
  }

  // A message of Bruno's as the backend stores it.
  json post_as_bruno(const std::string& content) {
    auto reply = devserver_.call(
        "POST", std::string("/api/chat/") + kAliceId, json{{"content", content}}.dump(),
        {"Authorization: Bearer " + bruno_token_, "Content-Type: application/json"});
    EXPECT_EQ(reply.status, 201) << reply.body;
    return json::parse(reply.body);
  }
  static in::DirectMessage pushed(const json& m) {
    const auto text = [&](const char* key) { return m.at(key).get<std::string>(); };
    return in::DirectMessage{
        text("id"), text("sender_id"),    "bruno",         text("sender_display_name"),
        "B",        text("recipient_id"), text("content"), text("created_at")};
  }

  halvotest::DevServer devserver_;
  std::string alice_token_ = devserver_.login("alice", "alice123");
  std::string bruno_token_ = devserver_.login("bruno", "bruno123");
  halvotest::TempDir runtime_dir_;
  halvotest::ScopedEnv runtime_env_{"XDG_RUNTIME_DIR", runtime_dir_.path().c_str()};
  core::runtime::Runtime runtime_;
  SharedAppState state_;
  sdk::SharedServer server_;
  std::optional<halvo_sdk::SdkClient> client_;
  std::unique_ptr<halvo_sdk::LocalStream> game_;
  std::thread drain_;
  std::shared_ptr<oh::Host> host_;
  std::vector<halvo_sdk::ServerMessage> delivered_;
};

// A chat window opened while its history's answer is held: a friend's message pushed meanwhile,
// and the user's own send answered meanwhile, follow the history once it comes, once each; a
// pushed message that the history already lists is shown once.
TEST_F(OverlayHostInProcess, MessagesThatArriveWhileTheHistoryLoadsFollowItOnce) {
  ASSERT_TRUE(run_until([&] { return delivered<sm::Friends>() > 0; }));
  const json listed = post_as_bruno("antes de abrir");
  devserver_.add_fault({{"path", std::string("/api/chat/") + kBrunoId},
                        {"method", "GET"},
                        {"times", 1},
                        {"hold", true}});
  devserver_.clear_requests();
  open_chat(kBrunoId);
  QObject* chat = nullptr;
  ASSERT_TRUE(run_until([&] {
    chat = state_of(window_titled("Chat - Bruno"));
    if (chat == nullptr) return false;
    for (const auto& r : devserver_.requests())
      if (r.at("method") == "GET" && r.at("path") == std::string("/api/chat/") + kBrunoId)
        return true;
    return false;
  }));
  EXPECT_TRUE(chat->property("loading_history").toBool());

  // The history's answer is made (listing `listed`) and held. Meanwhile the launcher pushes
  // `listed` late, then a newer message of Bruno's, and the user sends one from the window.
  const json newer = post_as_bruno("chegou durante o carregamento");
  sdk::forward_presence_event(*server_->state, pushed(listed));
  sdk::forward_presence_event(*server_->state, pushed(newer));
  ASSERT_TRUE(run_until([&] { return delivered<sm::ChatReceived>() == 2; }));
  ASSERT_TRUE(QMetaObject::invokeMethod(chat, "raise_send_message",
                                        Q_ARG(QString, QStringLiteral("enviada durante"))));
  ASSERT_TRUE(run_until([&] { return delivered<sm::ChatSent>() == 1; }));
  EXPECT_TRUE(rows_of<ui::ChatMessageItem>(chat, "messages").empty());
  EXPECT_EQ(delivered<sm::ChatHistory>(), 0u) << "the history came first";

  devserver_.clear_faults();
  ASSERT_TRUE(run_until([&] { return delivered<sm::ChatHistory>() == 1; }));
  flush();
  EXPECT_FALSE(chat->property("loading_history").toBool());
  EXPECT_EQ(contents(rows_of<ui::ChatMessageItem>(chat, "messages")),
            (std::vector<std::string>{"antes de abrir", "chegou durante o carregamento",
                                      "enviada durante"}));
}

// 1 MiB texts without spaces, of two-byte characters, from whatever answers on the host's SDK
// endpoint: the host cuts them on arrival to the bounds the launcher's windows keep, so its
// friend rows, its chat window's header and its chat rows hold them cut on a character
// boundary.
TEST_F(OverlayHostInProcess, LongTextsFromTheSdkEndpointAreCutOnArrival) {
  std::string huge;
  huge.reserve(1u << 20);
  while (huge.size() < (1u << 20)) huge += "é";
  const auto prefix = [&](std::size_t characters) { return huge.substr(0, 2 * characters); };
  // The text is the first `characters` characters of `huge` (told by its size, not printed).
  const auto cut_to = [&](const std::string& text, std::size_t characters) {
    return text == prefix(characters) ? ::testing::AssertionSuccess()
                                      : ::testing::AssertionFailure() << text.size() << " bytes";
  };
  const std::string longo_id = "0d0d0d0d-0000-4000-8000-000000000001";

  auto deliver = [&](halvo_sdk::ServerMessage m) {
    host_->on_sdk_event(halvo_sdk::SdkEvent{halvo_sdk::SdkEvent::Message{std::move(m)}});
    flush();
  };
  deliver(sm::Friends{
      1,
      {halvo_sdk::SdkFriend{longo_id, "longo", huge, "online", std::nullopt, huge, "accepted"}}});
  QObject* friends = state_of(window_titled("Amigos - HalvoLauncher"));
  const auto friend_rows = rows_of<ui::FriendItem>(friends, "friends");
  ASSERT_EQ(friend_rows.size(), 1u);
  EXPECT_TRUE(cut_to(friend_rows[0].display_name, bounds::kName));
  EXPECT_TRUE(cut_to(friend_rows[0].rich_presence, bounds::kRichPresence));

  open_chat(longo_id);
  // Only the texts given here reach the host: the launcher's own answers are not handed on.
  QQuickWindow* chat_window = nullptr;
  ASSERT_TRUE(run_until(
      [&] {
        for (QWindow* w : QGuiApplication::topLevelWindows())
          if (w->isVisible() && w->title().startsWith(QStringLiteral("Chat - ")))
            chat_window = qobject_cast<QQuickWindow*>(w);
        return chat_window != nullptr;
      },
      false));
  EXPECT_TRUE(chat_window->title().startsWith(QStringLiteral("Chat - ")));
  EXPECT_TRUE(cut_to(chat_window->title().mid(7).toStdString(), bounds::kName));
  QObject* chat = state_of(chat_window);
  ASSERT_NE(chat, nullptr);
  EXPECT_TRUE(cut_to(chat->property("friend_name").toString().toStdString(), bounds::kName));

  const halvo_sdk::SdkChatMessage message{
      "m-1", longo_id, huge, kAliceId, huge, false, "2026-01-01T10:00:00Z"};
  deliver(sm::ChatHistory{2, longo_id, {message}});
  halvo_sdk::SdkChatMessage later = message;
  later.id = "m-2";
  deliver(sm::ChatReceived{later});
  const auto chat_rows = rows_of<ui::ChatMessageItem>(chat, "messages");
  ASSERT_EQ(chat_rows.size(), 2u);
  for (const auto& row : chat_rows) {
    EXPECT_TRUE(cut_to(row.content, bounds::kChatMessage));
    EXPECT_TRUE(cut_to(row.sender_name, bounds::kName));
  }
}

// A message the launcher could not deliver, typed and sent from the overlay's chat with the
// keyboard: the window says so over its composer and the composer gets the text back; text typed
// before the failure's answer stays; a later send that goes through clears what was said.
TEST_F(OverlayHostInProcess, AMessageTheLauncherCouldNotDeliverComesBackToTheComposer) {
  namespace uh = halvotest::ui;
  ASSERT_TRUE(run_until([&] { return delivered<sm::Friends>() > 0; }));
  open_chat(kBrunoId);
  QQuickWindow* window = nullptr;
  ASSERT_TRUE(run_until([&] {
    window = window_titled("Chat - Bruno");
    return window != nullptr && delivered<sm::ChatHistory>() == 1;
  }));
  flush();
  QObject* chat = state_of(window);
  ASSERT_NE(chat, nullptr);
  QQuickItem* composer = uh::find_item(window, QStringLiteral("composer_field"));
  ASSERT_NE(composer, nullptr);
  const auto composer_text = [&] { return composer->property("text").toString(); };
  const auto strip_text = [&] {
    QQuickItem* strip = uh::find_item(window, QStringLiteral("send_error_text"));
    return strip == nullptr ? QString() : uh::text_of(strip);
  };
  const auto type = [&](const char* text) {
    composer->property("input").value<QQuickItem*>()->forceActiveFocus();
    for (const char* c = text; *c != '\0'; ++c) QTest::keyClick(window, *c);
  };
  const std::string chat_path = std::string("/api/chat/") + kBrunoId;
  const auto refuse_next_send = [&] {
    devserver_.add_fault({{"path", chat_path}, {"method", "POST"}, {"times", 1}, {"status", 503}});
  };

  refuse_next_send();
  type("oi do jogo");
  QTest::keyClick(window, Qt::Key_Return);
  EXPECT_EQ(composer_text(), QString()) << "the composer lets go of the text it sends";
  ASSERT_TRUE(run_until([&] { return delivered<sm::Error>() == 1; }));
  flush();
  EXPECT_EQ(composer_text(), QStringLiteral("oi do jogo"));
  EXPECT_TRUE(strip_text().startsWith(
      QString::fromUtf8(oh::kNotDeliveredPrefix.data(), oh::kNotDeliveredPrefix.size())))
      << strip_text().toStdString();
  EXPECT_TRUE(rows_of<ui::ChatMessageItem>(chat, "messages").empty());

  // Sent again, delivered: the strip goes and the message is listed.
  QTest::keyClick(window, Qt::Key_Return);
  ASSERT_TRUE(run_until([&] { return delivered<sm::ChatSent>() == 1; }));
  flush();
  EXPECT_EQ(strip_text(), QString());
  EXPECT_EQ(composer_text(), QString());
  EXPECT_EQ(contents(rows_of<ui::ChatMessageItem>(chat, "messages")),
            std::vector<std::string>{"oi do jogo"});

  // A failure answered after the user typed a new text: the new text stays.
  refuse_next_send();
  type("primeira");
  QTest::keyClick(window, Qt::Key_Return);
  type("segunda");
  ASSERT_TRUE(run_until([&] { return delivered<sm::Error>() == 2; }));
  flush();
  EXPECT_EQ(composer_text(), QStringLiteral("segunda"));
  EXPECT_FALSE(strip_text().isEmpty());
}

}  // namespace
