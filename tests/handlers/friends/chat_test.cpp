// Conversations against the local backend: history in local time, the local echo and a failed
// send, the delivery matrix of pushed messages, the user's own message from another session,
// typing, the scrolls that follow every change and the typing timer's restart, a slow history
// that arrives after another friend was opened, a held history ended by the chat time-out, and
// reports.
#include "handlers/friends/chat.h"

#include <cstdlib>
#include <ctime>

#include "context/backend.h"
#include "handlers/friends/actions.h"
#include "handlers/friends/state.h"
#include "handlers/friends/sync.h"
#include "social_fixture.h"
#include "ui/windows/side_panel_area.h"

namespace friends = halvolauncher::handlers::friends;
namespace incoming = halvolauncher::core::presence::incoming;
using namespace socialtest;

int main(int argc, char** argv) { return halvotest::ui::run_ui_tests(argc, argv); }

namespace {

class Chat : public Social {
 protected:
  void SetUp() override {
    Social::SetUp();
    ::setenv("TZ", "<-03>3", 1);
    ::tzset();
  }
  void TearDown() override {
    Social::TearDown();
    ::unsetenv("TZ");
    ::tzset();
  }
  void ready(bool with_presence = false) {
    sign_in("alice", "alice123");
    if (with_presence) {
      start_presence();
      ASSERT_TRUE(settle_until([&] {
        auto h = ctx.presence_slot->get();
        return h && *h && static_cast<hl::main::CorePresence&>(**h).handle().connected();
      }));
    }
    sync_friends();
    if (HasFatalFailure()) return;
    wire_chat_window();
  }
  ui::ChatWindow window() const { return *ctx.areas->social->friends->chat_window; }
  const std::vector<ui::ChatMessageItem>& window_rows() const {
    return ctx.areas->social->friends->chat_messages->rows();
  }
  const std::vector<ui::ChatMessageItem>& panel_rows() const {
    return ctx.areas->social->friends->panel_messages->rows();
  }
  // A message from another demo user to alice, through the API; its creation time.
  std::string message_from(const std::string& login, const std::string& password,
                           const std::string& text) {
    auto t = server.login(login, password);
    auto reply = api("POST", "/api/chat/" + kAlice, t, json{{"content", text}});
    EXPECT_EQ(reply.status, 201) << reply.body;
    return json::parse(reply.body)["created_at"];
  }
  // The clock time of a UTC time stamp in the test's zone (UTC-3).
  static std::string local_hh_mm(const std::string& utc) {
    const int h = (std::stoi(utc.substr(11, 2)) + 21) % 24;
    return (h < 10 ? "0" : "") + std::to_string(h) + utc.substr(13, 3);
  }
  int unread_of(const std::string& id) const {
    for (const auto& r : ctx.areas->social->friends->main_rows->rows())
      if (r.user_id == id) return r.unread_count;
    return -1;
  }
};

TEST_F(Chat, HistoryInLocalTimeThenEchoAndFailedSend) {
  const auto created = message_from("bruno", "bruno123", "Oi Alice");
  ready();
  friends::open_chat_window(ctx, kBruno);
  auto w = window();
  EXPECT_EQ(w.get_friend_id(), kBruno);
  EXPECT_EQ(w.get_friend_name(), "Bruno");
  EXPECT_EQ(w.state().friend_initial(), "B");
  EXPECT_FALSE(w.get_friend_typing());
  EXPECT_EQ(ctx.areas->social->friends->active_chat()->upgrade()->impl(), w.impl());
  ASSERT_TRUE(settle_until([&] { return !w.get_loading_history(); }));
  ASSERT_EQ(window_rows().size(), 1u);
  EXPECT_EQ(window_rows()[0].content, "Oi Alice");
  EXPECT_EQ(window_rows()[0].sender_name, "Bruno");
  EXPECT_FALSE(window_rows()[0].is_me);
  EXPECT_EQ(window_rows()[0].time, local_hh_mm(created)) << created;
  // The echo shows at once; blanks send nothing.
  friends::send_window_message(ctx, w, "   ");
  EXPECT_EQ(window_rows().size(), 1u);
  server.add_fault({{"path", "/api/chat/" + kBruno},
                    {"method", "POST"},
                    {"status", 500},
                    {"body", R"({"error":"Servidor indisponível"})"}});
  friends::send_window_message(ctx, w, "  tudo bem?  ");
  ASSERT_EQ(window_rows().size(), 2u);
  const auto& echo = window_rows()[1];
  EXPECT_EQ(echo.content, "tudo bem?");
  EXPECT_EQ(echo.id, "");
  EXPECT_EQ(echo.sender_id, "");
  EXPECT_EQ(echo.sender_name, "Alice Ramos");
  EXPECT_EQ(echo.sender_initial, "A");
  EXPECT_TRUE(echo.is_me);
  EXPECT_EQ(echo.time.size(), 5u);
  EXPECT_TRUE(settle_until([&] {
    return main->state().notice_title() == "ERRO NO ENVIO" && main->get_notice_visible();
  }));
  EXPECT_EQ(main->state().notice_message().toStdString(), "Não foi possível entregar a mensagem.");
  EXPECT_EQ(window_rows().size(), 2u);  // the echo stays
}

TEST_F(Chat, DeliveryMatrix) {
  ready(true);
  auto w = window();
  const struct {
    const char* name;
    std::function<void()> arrange;
    bool in_window, in_panel, toast;
  } cases[] = {
      {"chat window on bruno", [&] { friends::open_chat_window(ctx, kBruno); }, true, false, false},
      {"chat window on carla", [&] { friends::open_chat_window(ctx, kCarla); }, false, false, true},
      {"side panel on bruno, window on carla", [&] { friends::open_panel_chat(ctx, kBruno); },
       false, true, false},
      {"neither",
       [&] {
         w.state().raise_close();
         main->side_panel().set_friends_panel_visible(false);
       },
       false, false, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    c.arrange();
    settle_until(
        [&] { return !w.get_loading_history() && !main->side_panel().state().chat_loading(); });
    const auto window_before = window_rows().size();
    const auto panel_before = panel_rows().size();
    const int unread_before = unread_of(kBruno);
    main->set_notice_visible(false);
    const std::string text = "msg " + std::to_string(++n);
    message_from("bruno", "bruno123", text);
    if (c.in_window) {
      EXPECT_TRUE(settle_until([&] { return window_rows().size() == window_before + 1; }))
          << c.name;
    }
    if (c.in_panel) {
      EXPECT_TRUE(settle_until([&] { return panel_rows().size() == panel_before + 1; })) << c.name;
    }
    if (c.toast) {
      EXPECT_TRUE(settle_until([&] { return main->get_notice_visible(); })) << c.name;
      EXPECT_EQ(main->state().notice_title().toStdString(), "Bruno") << c.name;
      EXPECT_EQ(main->state().notice_message().toStdString(), text) << c.name;
      EXPECT_EQ(main->state().notice_accept_label().toStdString(), "RESPONDER") << c.name;
      EXPECT_EQ(unread_of(kBruno), unread_before + 1) << c.name;
    } else {
      EXPECT_FALSE(main->get_notice_visible()) << c.name;
      EXPECT_EQ(unread_of(kBruno), unread_before) << c.name;
    }
    if (!c.in_window) {
      EXPECT_EQ(window_rows().size(), window_before) << c.name;
    }
    if (!c.in_panel) {
      EXPECT_EQ(panel_rows().size(), panel_before) << c.name;
    }
  }
  // Opening the side panel's chat resets that friend's counter and shows the panel.
  friends::open_panel_chat(ctx, kBruno);
  EXPECT_EQ(unread_of(kBruno), 0);
  EXPECT_TRUE(main->side_panel().get_friends_panel_visible());
  EXPECT_EQ(main->side_panel().get_side_panel_view(), 1);
}

// A conversation shown in a view is read: opening it takes the friend's badge away, and a
// message that arrives while it is open neither raises the badge nor stays unread on the
// backend, so a later sync (after the view closed) brings no badge back.
TEST_F(Chat, AMessageShownInAnOpenConversationIsRead) {
  message_from("bruno", "bruno123", "antes");
  ready(true);
  auto w = window();
  const auto backend_unread = [&] {
    auto reply = api("GET", "/api/chat/unread", token);
    EXPECT_EQ(reply.status, 200) << reply.body;
    int n = 0;
    for (const auto& e : json::parse(reply.body))
      if (e.value("sender_id", "") == kBruno) n += e.value("unread_count", 0);
    return n;
  };
  const struct {
    const char* view;
    std::function<void()> open, close;
    std::function<std::size_t()> shown;
  } views[] = {
      {"chat window", [&] { friends::open_chat_window(ctx, kBruno); },
       [&] { w.state().raise_close(); }, [&] { return window_rows().size(); }},
      {"side panel", [&] { friends::open_panel_chat(ctx, kBruno); },
       [&] { main->side_panel().set_friends_panel_visible(false); },
       [&] { return panel_rows().size(); }},
  };
  bool first = true;
  for (const auto& v : views) {
    SCOPED_TRACE(v.view);
    if (first) {
      ASSERT_TRUE(settle_until([&] { return unread_of(kBruno) == 1; })) << unread_of(kBruno);
    }
    first = false;
    v.open();
    EXPECT_EQ(unread_of(kBruno), 0);
    ASSERT_TRUE(settle_until(
        [&] { return !w.get_loading_history() && !main->side_panel().state().chat_loading(); }));
    const std::size_t before = v.shown();
    message_from("bruno", "bruno123", std::string("durante ") + v.view);
    ASSERT_TRUE(settle_until([&] { return v.shown() == before + 1; }));
    EXPECT_EQ(unread_of(kBruno), 0);
    EXPECT_TRUE(settle_until([&] { return backend_unread() == 0; }));
    v.close();
    friends::sync(ctx, token, std::nullopt);
    ASSERT_TRUE(halvotest::ui::flush_posts());
    EXPECT_EQ(unread_of(kBruno), 0);
  }
}

TEST_F(Chat, OwnMessageFromAnotherSessionAndTyping) {
  ready();
  friends::open_chat_window(ctx, kBruno);
  auto w = window();
  ASSERT_TRUE(settle_until([&] { return !w.get_loading_history(); }));
  const auto before = window_rows().size();
  main->set_notice_visible(false);
  friends::deliver_direct_message(
      ctx,
      incoming::DirectMessage{"m9", kAlice, "alice", "Alice Ramos", "A", kBruno, "de outro PC", ""},
      "10:00");
  ASSERT_EQ(window_rows().size(), before + 1);
  EXPECT_TRUE(window_rows().back().is_me);
  EXPECT_FALSE(main->get_notice_visible());
  EXPECT_EQ(unread_of(kBruno), 0);
  // Typing: only the exact id of the conversation; a "true" clears itself after the interval.
  ctx.areas->social->friends->typing_timeout = std::chrono::milliseconds(100);
  friends::show_peer_typing(ctx, kCarla, true);
  EXPECT_FALSE(w.get_friend_typing());
  friends::show_peer_typing(ctx, kBruno, true);
  EXPECT_TRUE(w.get_friend_typing());
  friends::show_peer_typing(ctx, kBruno, false);
  EXPECT_FALSE(w.get_friend_typing());
  friends::show_peer_typing(ctx, kBruno, true);
  EXPECT_TRUE(settle_until([&] { return !w.get_friend_typing(); }));
  // An incoming message clears the strip.
  friends::show_peer_typing(ctx, kBruno, true);
  friends::deliver_direct_message(
      ctx, incoming::DirectMessage{"m10", kBruno, "bruno", "Bruno", "B", kAlice, "pronto", ""},
      "10:01");
  EXPECT_FALSE(w.get_friend_typing());
}

// The list follows every change to its end: a loaded history scrolls now and twice more later,
// a send and a received message now and once more later, a typing notice once a moment later (a
// message that ends no typing notice moves nothing more).
// A second "true" notice restarts the typing timer: the first one's expiry clears nothing.
TEST_F(Chat, ScrollsFollowEveryChangeAndTypingRestartsItsTimer) {
  message_from("bruno", "bruno123", "Oi Alice");
  ready();
  auto w = window();
  std::vector<std::size_t> scrolls;  // the rows shown at each scroll
  // The count ends with the case: a scroll that a later case of the program runs on the window
  // (a typing notice's, due after this case) reaches none of this case's objects.
  QObject counting;
  QObject::connect(&w.state(), &ui::ChatWindowState::scroll_to_bottom, &counting,
                   [&] { scrolls.push_back(window_rows().size()); });
  friends::open_chat_window(ctx, kBruno);
  ASSERT_TRUE(settle_until([&] { return scrolls.size() == 3; }));
  EXPECT_EQ(scrolls, (std::vector<std::size_t>{1, 1, 1})) << "each after the history was shown";

  struct Case {
    const char* change;
    std::function<void()> make;
    std::size_t at_once, in_all;
  };
  const Case cases[] = {
      {"send", [&] { friends::send_window_message(ctx, w, "oi"); }, 1, 2},
      {"received message",
       [&] {
         friends::deliver_direct_message(
             ctx, incoming::DirectMessage{"m1", kBruno, "bruno", "Bruno", "B", kAlice, "e aí", ""},
             "10:00");
       },
       1, 2},
      {"typing notice", [&] { friends::show_peer_typing(ctx, kBruno, true); }, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    scrolls.clear();
    c.make();
    EXPECT_EQ(scrolls.size(), c.at_once);
    // Every later scroll of a change is due well before this mark.
    bool settled = false;
    hl::ui::post_after(std::chrono::milliseconds(300), [&] { settled = true; });
    ASSERT_TRUE(settle_until([&] { return settled; }));
    EXPECT_EQ(scrolls.size(), c.in_all);
  }

  friends::show_peer_typing(ctx, kBruno, false);
  ctx.areas->social->friends->typing_timeout = std::chrono::milliseconds(50);
  friends::show_peer_typing(ctx, kBruno, true);
  ctx.areas->social->friends->typing_timeout = std::chrono::hours(1);
  friends::show_peer_typing(ctx, kBruno, true);
  // A mark set after the first notice's expiry has passed.
  bool passed = false;
  hl::ui::post_after(std::chrono::milliseconds(200), [&] { passed = true; });
  ASSERT_TRUE(settle_until([&] { return passed; }));
  EXPECT_TRUE(w.get_friend_typing());
  friends::show_peer_typing(ctx, kBruno, false);
  EXPECT_FALSE(w.get_friend_typing());
}

TEST_F(Chat, OwnMessagesOfOtherSessionsArriveOverTheSocket) {
  ready(true);
  friends::open_chat_window(ctx, kBruno);
  auto w = window();
  ASSERT_TRUE(settle_until([&] { return !w.get_loading_history(); }));
  main->set_notice_visible(false);
  // Sent by another session of the same user: an own row, no toast, no unread count.
  const auto other_session = server.login("alice", "alice123");
  ASSERT_EQ(
      api("POST", "/api/chat/" + kBruno, other_session, json{{"content", "do celular"}}).status,
      201);
  ASSERT_TRUE(settle_until([&] { return window_rows().size() == 1; }));
  EXPECT_EQ(window_rows()[0].content, "do celular");
  EXPECT_TRUE(window_rows()[0].is_me);
  EXPECT_FALSE(main->get_notice_visible());
  EXPECT_EQ(unread_of(kBruno), 0);
  // Sent by this session: the echo only, never a second row from the socket (a later message
  // of the other session arrives after anything the server pushed for it).
  friends::send_window_message(ctx, w, "daqui");
  ASSERT_TRUE(settle_until([&] { return requests_to("POST", "/api/chat/" + kBruno) == 2; }));
  api("POST", "/api/chat/" + kBruno, other_session, json{{"content", "fim"}});
  ASSERT_TRUE(settle_until([&] { return window_rows().back().content == "fim"; }));
  EXPECT_EQ(window_rows().size(), 3u);
}

TEST_F(Chat, SlowHistoryOfAnEarlierFriendIsDropped) {
  message_from("carla", "carla123", "da carla");
  ready();
  server.add_fault({{"path", "/api/chat/" + kBruno}, {"method", "GET"}, {"latency_ms", 1500}});
  friends::open_chat_window(ctx, kBruno);
  auto w = window();
  // Sent while bruno's history loads: echoed at once, sent when that load ends.
  friends::send_window_message(ctx, w, "para o bruno");
  EXPECT_EQ(window_rows().size(), 1u);
  EXPECT_EQ(requests_to("POST", "/api/chat/" + kBruno), 0);
  friends::open_chat_window(ctx, kCarla);
  ASSERT_TRUE(settle_until([&] { return !w.get_loading_history() && window_rows().size() == 1; }));
  EXPECT_EQ(window_rows()[0].content, "da carla");
  ASSERT_TRUE(settle_until([&] { return requests_to("POST", "/api/chat/" + kBruno) == 1; }));
  ASSERT_TRUE(halvotest::ui::wait_for_work(runtime));
  ASSERT_EQ(window_rows().size(), 1u);
  EXPECT_EQ(window_rows()[0].content, "da carla");
  EXPECT_EQ(w.get_friend_id(), kCarla);
}

// The chat calls go through the shared backend client with the chat time-out of their own: a
// history whose answer the backend holds ends as a failed load once that time-out is up, while
// the client itself (whose stall limit outlasts the held answer) would wait for the rest.
TEST_F(Chat, AHeldHistoryEndsAtTheChatTimeOut) {
  ready();
  core::http::ClientOptions options;
  options.base_url = server.base_url();
  options.stall_time = std::chrono::hours(1);
  ctx.backend = hl::make_shared_backend(std::make_shared<const core::auth::AuthClient>(
      server.base_url(), core::http::Client(options)));
  // The headers go out at once; the body only after three times the chat time-out.
  const auto held =
      std::chrono::duration_cast<std::chrono::milliseconds>(3 * friends::kChatTimeout);
  server.add_fault({{"path", "/api/chat/" + kBruno},
                    {"method", "GET"},
                    {"stall_after", 0},
                    {"stall_ms", held.count()}});
  halvotest::LogCapture log;
  friends::open_panel_chat(ctx, kBruno);
  ASSERT_TRUE(main->side_panel().state().chat_loading());
  const auto twice =
      std::chrono::duration_cast<std::chrono::milliseconds>(2 * friends::kChatTimeout);
  ASSERT_TRUE(halvotest::ui::wait_until([&] { return !main->side_panel().state().chat_loading(); },
                                        static_cast<int>(twice.count())));
  EXPECT_TRUE(panel_rows().empty());
  EXPECT_EQ(log.count(std::string(friends::kPanelHistoryFailed)), 1);
}

TEST_F(Chat, ReportsAndSignedOutConversations) {
  ready();
  friends::report_window_message(ctx, "msg/1?", "spam");
  ASSERT_TRUE(settle_until([&] { return requests_to("POST", "/api/reports") == 1; }));
  for (const auto& r : server.requests())
    if (r["path"] == "/api/reports") {
      EXPECT_EQ(
          json::parse(std::string(r["body"])),
          (json{{"reason", "spam"}, {"target_id", "msg/1?"}, {"target_type", "chat_message"}}));
    }
  // Without a session the conversations stop loading at once and nothing is sent.
  sign_out();
  friends::open_chat_window(ctx, kBruno);
  EXPECT_FALSE(window().get_loading_history());
  EXPECT_EQ(window().get_friend_name(), "Bruno");
  friends::open_panel_chat(ctx, "unknown");
  EXPECT_FALSE(main->side_panel().state().chat_loading());
  EXPECT_EQ(main->side_panel().state().chat_friend_name().toStdString(), "Amigo");
  EXPECT_EQ(main->side_panel().state().chat_friend_initial().toStdString(), "U");
  EXPECT_EQ(main->side_panel().state().chat_friend_status().toStdString(), "offline");
  friends::send_panel_message(ctx, kBruno, "oi");
  EXPECT_TRUE(panel_rows().empty());
}

// Rows shown while a history loads (the echo of a send, a pushed message) stay after the
// history once it arrives: the conversation reads in the order it happened.
TEST_F(Chat, RowsShownDuringADelayedHistoryLoadEndAfterTheHistory) {
  message_from("bruno", "bruno123", "Oi Alice");
  ready();
  server.add_fault({{"path", "/api/chat/" + kBruno}, {"method", "GET"}, {"latency_ms", 800}});
  friends::open_chat_window(ctx, kBruno);
  auto w = window();
  ASSERT_TRUE(w.get_loading_history());
  friends::send_window_message(ctx, w, "enviada durante o carregamento");
  friends::deliver_direct_message(
      ctx,
      incoming::DirectMessage{"m20", kBruno, "bruno", "Bruno", "B", kAlice, "recebida antes", ""},
      "10:00");
  ASSERT_EQ(window_rows().size(), 2u);
  ASSERT_TRUE(settle_until([&] { return !w.get_loading_history(); }));
  std::vector<std::string> contents;
  for (const auto& r : window_rows()) contents.push_back(r.content);
  EXPECT_EQ(contents, (std::vector<std::string>{"Oi Alice", "enviada durante o carregamento",
                                                "recebida antes"}));
}

// The user's own message sent from another session to a friend whose conversation is not open
// here: it raises no toast (under the user's own name) and counts as unread for no one.
TEST_F(Chat, TheUsersOwnMessageFromAnotherSessionWithItsConversationClosedRaisesNothing) {
  ready();
  auto w = window();
  const struct {
    const char* name;
    std::function<void()> arrange;
  } cases[] = {
      {"chat window on carla", [&] { friends::open_chat_window(ctx, kCarla); }},
      {"side panel on carla",
       [&] {
         w.state().raise_close();
         friends::open_panel_chat(ctx, kCarla);
       }},
      {"neither",
       [&] {
         w.state().raise_close();
         main->side_panel().set_friends_panel_visible(false);
       }},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    ASSERT_TRUE(settle_until(
        [&] { return !w.get_loading_history() && !main->side_panel().state().chat_loading(); }));
    const auto window_before = window_rows().size();
    const auto panel_before = panel_rows().size();
    const int bruno_before = unread_of(kBruno), carla_before = unread_of(kCarla);
    main->set_notice_visible(false);
    main->set_notice_title("");
    friends::deliver_direct_message(
        ctx,
        incoming::DirectMessage{"own" + std::to_string(++n), kAlice, "alice", "Alice Ramos", "A",
                                kBruno, "de outro PC", ""},
        "10:00");
    EXPECT_FALSE(main->get_notice_visible());
    EXPECT_EQ(main->state().notice_title().toStdString(), "");
    EXPECT_EQ(unread_of(kBruno), bruno_before);
    EXPECT_EQ(unread_of(kCarla), carla_before);
    EXPECT_EQ(window_rows().size(), window_before);
    EXPECT_EQ(panel_rows().size(), panel_before);
  }
}

}  // namespace

namespace {

// A read of alice's conversation with carla still on its way when her account ends holds
// nothing of the next account's: bruno's read of his own conversation with carla goes out at
// once, not after alice's request has timed out, and the read marks end empty.
TEST_F(Chat, TheNextAccountsReadMarkDoesNotWaitForTheEndedOnes) {
  friends::set_account_endings(*ctx.account_scope);
  const std::string path = "/api/chat/" + kCarla;
  const auto carla_says = [&](const std::string& to, const std::string& text) {
    incoming::DirectMessage m;
    m.id = "m-" + to;
    m.sender_id = kCarla;
    m.sender_display_name = "Carla";
    m.sender_avatar_letter = "C";
    m.recipient_id = to;
    m.content = text;
    friends::deliver_direct_message(ctx, m, "12:00");
  };
  const auto open_carla = [&] {
    friends::open_panel_chat(ctx, kCarla);
    ASSERT_TRUE(settle_until([&] { return !main->side_panel().state().chat_loading(); }));
  };
  ready();
  open_carla();
  ASSERT_FALSE(HasFatalFailure());
  server.add_fault({{"path", path}, {"method", "GET"}, {"times", 1}, {"hold", true}});
  const int before = requests_to("GET", path);
  carla_says(kAlice, "oi alice");
  ASSERT_TRUE(settle_until([&] { return requests_to("GET", path) == before + 1; }));

  ctx.account_scope->end(ctx, hl::AccountEnd::switch_account);
  sign_in("bruno", "bruno123");
  friends::sync(ctx, token, std::nullopt);
  ASSERT_TRUE(settle_until([&] { return ctx.areas->social->friends->snapshot_loaded(); }));
  open_carla();
  ASSERT_FALSE(HasFatalFailure());
  const int opened = requests_to("GET", path);
  carla_says(kBruno, "oi bruno");
  EXPECT_TRUE(halvotest::ui::wait_until(
      [&] { return requests_to("GET", path) == opened + 1; },
      static_cast<int>(std::chrono::milliseconds(friends::kChatTimeout).count() / 2)))
      << "bruno's read waits behind alice's";
  server.clear_faults();
  ASSERT_TRUE(halvotest::ui::wait_for_work(runtime));
  ASSERT_TRUE(halvotest::ui::flush_posts());
  EXPECT_TRUE(ctx.areas->social->friends->read_marks.empty());
}

}  // namespace
