// The chat window loaded offscreen: size limits and title, the header's presence table, the
// empty notice rule, own and friend bubbles with the report button, the report popup, the
// composer's send and typing callbacks, the typing strip, scrolling from code, overlay mode; and
// the conversation rules as a table.
#include "ui/windows/chat_window.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include "support/ui/harness.h"
#include "ui/chat_message_item.h"
#include "ui/engine.h"

namespace ui = halvolauncher::ui;
namespace h = halvotest::ui;

int main(int argc, char** argv) { return h::run_ui_tests(argc, argv); }

namespace {

class Chat : public ::testing::Test {
 protected:
  void SetUp() override {
    auto w = ui::ChatWindow::create();
    ASSERT_TRUE(w.has_value()) << w.error().chain();
    win.emplace(std::move(*w));
    model = std::make_shared<ui::RowModel<ui::ChatMessageItem>>();
    win->set_messages(model);
    win->show();
    ASSERT_TRUE(h::show_and_expose(win->window()));
    h::hover_away(win->window(), {2, 300});
    win->on_send_message([this](const std::string& t) { calls.push_back("send [" + t + "]"); });
    win->on_typing([this](bool t) { calls.push_back(t ? "typing" : "idle"); });
    win->on_report_message([this](const std::string& id, const std::string& reason) {
      calls.push_back("report " + id + " " + reason);
    });
    win->on_close([this] { calls.push_back("close"); });
    win->on_minimize([this] { calls.push_back("minimize"); });
  }
  QQuickItem* item(const char* name) {
    return h::find_item(win->window(), QString::fromUtf8(name));
  }
  QList<QQuickItem*> all(const char* name) {
    return h::find_items(win->window()->contentItem(), name);
  }
  std::string text(const char* name) { return h::text_of(item(name)).toStdString(); }

  std::optional<ui::ChatWindow> win;
  std::shared_ptr<ui::RowModel<ui::ChatMessageItem>> model;
  std::vector<std::string> calls;
};

TEST_F(Chat, WindowSettingsAndHeader) {
  auto* w = win->window();
  EXPECT_EQ(w->minimumWidth(), 380);
  EXPECT_EQ(w->minimumHeight(), 480);
  EXPECT_EQ(w->width(), 440);
  EXPECT_EQ(w->height(), 540);
  EXPECT_EQ(w->title(), QStringLiteral("Chat - Amigo"));
  const struct {
    const char* status;
    const char* game;
    const char* label;
    const char* color;
    const char* ring;
  } cases[] = {
      {"in_game", "Stonewake Saga", "Em jogo: Stonewake Saga", "#22c55e", "#22c55e"},
      {"in_game", "", "Em jogo", "#22c55e", "#22c55e"},
      {"online", "", "Online", "#60a5fa", "#3b82f6"},
      {"away", "", "Ausente", "#f59e0b", "#f59e0b"},
      {"In_game", "x", "Offline", "#6f6f6f", "#383838"},
      {"invisible", "", "Offline", "#6f6f6f", "#383838"},
  };
  for (const auto& c : cases) {
    win->set_friend_status(c.status);
    win->set_friend_game(c.game);
    h::settle();
    EXPECT_EQ(text("chat_presence_text"), c.label) << c.status;
    EXPECT_EQ(h::color_of(item("chat_presence_text")), QColor(c.color)) << c.status;
    EXPECT_EQ(h::color_of(item("chat_avatar"), "border.color"), QColor(c.ring)) << c.status;
  }
  win->set_friend_name("Bruno");
  win->set_friend_initial("B");
  h::settle();
  EXPECT_EQ(w->title(), QStringLiteral("Chat - Bruno"));
  EXPECT_EQ(text("chat_friend_initial"), "B");
  h::click(item("chat_minimize_button"));
  h::click(item("chat_close_button"));
  EXPECT_EQ(calls, (std::vector<std::string>{"minimize", "close"}));
}

TEST_F(Chat, EmptyNoticeAndBubbles) {
  win->set_friend_name("Bruno");
  win->set_loading_history(true);
  h::settle();
  EXPECT_EQ(item("empty_notice_title"), nullptr);
  win->set_loading_history(false);
  h::settle();
  EXPECT_EQ(text("empty_notice_title"), "Início da conversa com Bruno");
  model->append({"Oi!", "m1", "b", "B", "Bruno", "10:01", false});
  model->append({"Olá", "", "", "A", "Alice", "10:02", true});
  model->append({"sem hora", "m3", "b", "B", "Bruno", "", false});
  h::settle();
  EXPECT_EQ(item("empty_notice_title"), nullptr);
  const auto bubbles = all("message_bubble");
  ASSERT_EQ(bubbles.size(), 3);
  EXPECT_EQ(h::color_of(bubbles[0]), QColor("#1b1b1b"));
  EXPECT_EQ(h::color_of(bubbles[1]), QColor("#1d4ed8"));
  // Own bubbles end at the right edge, the friend's start at the left (16 from the list edge).
  const auto list = h::scene_rect(item("message_list"));
  EXPECT_NEAR(h::scene_rect(bubbles[0]).left(), list.left() + 16, 1);
  EXPECT_NEAR(h::scene_rect(bubbles[1]).right(), list.right() - 16, 1);
  // The name shows on the friend's bubbles only; the time only when there is one; the report
  // button only on the friend's messages with an id.
  const auto senders = all("message_sender");
  EXPECT_TRUE(senders[0]->isVisible());
  EXPECT_FALSE(senders[1]->isVisible());
  const auto times = all("message_time");
  EXPECT_TRUE(times[0]->isVisible());
  EXPECT_FALSE(times[2]->isVisible());
  EXPECT_EQ(all("message_report_button").size(), 2);
  // Reporting: the popup over everything; a reason raises the report once and closes it.
  h::click(all("message_report_button")[0]);
  h::settle();
  ASSERT_NE(item("ChatReportPopup"), nullptr);
  EXPECT_EQ(item("ChatReportPopup")->property("title").toString(),
            QStringLiteral("Denunciar mensagem"));
  QMetaObject::invokeMethod(item("ChatReportPopup"), "report", Q_ARG(QString, "spam"));
  h::settle();
  EXPECT_EQ(item("ChatReportPopup"), nullptr);
  EXPECT_EQ(calls, std::vector<std::string>{"report m1 spam"});
  // Cancelling raises nothing.
  h::click(all("message_report_button")[1]);
  h::settle();
  h::click(item("report_backdrop_area"), {5, 5});
  h::settle();
  EXPECT_EQ(item("ChatReportPopup"), nullptr);
  EXPECT_EQ(calls.size(), 1u);
  // Overlay mode hides the report buttons.
  win->set_overlay_mode(true);
  h::settle();
  EXPECT_EQ(all("message_report_button").size(), 0);
}

TEST_F(Chat, ComposerSendsRawTextAfterTypingFalse) {
  auto* field = item("composer_field");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->property("placeholder_text").toString(),
            QStringLiteral("Mensagem para Amigo..."));
  h::click(item("send_button"));
  EXPECT_TRUE(calls.empty());
  QMetaObject::invokeMethod(field, "set_text", Q_ARG(QVariant, QString("   ")));
  QMetaObject::invokeMethod(field, "set_text", Q_ARG(QVariant, QString("")));
  QMetaObject::invokeMethod(field, "set_text", Q_ARG(QVariant, QString("   ")));
  h::click(item("send_button"));
  EXPECT_EQ(calls, (std::vector<std::string>{"typing", "idle", "typing", "idle", "send [   ]"}));
  EXPECT_EQ(field->property("text").toString(), QString());
}

TEST_F(Chat, TypingStripAndScrollFromCode) {
  win->set_friend_name("Bruno");
  const auto list_height = [&] { return h::scene_rect(item("message_list")).height(); };
  const double before = list_height();
  win->set_friend_typing(true);
  h::settle();
  EXPECT_EQ(text("typing_text"), "• Bruno está digitando...");
  EXPECT_DOUBLE_EQ(list_height(), before - 24);
  win->set_friend_typing(false);
  h::settle();
  EXPECT_EQ(item("typing_text"), nullptr);
  // Enough rows to scroll; the signal from code moves the list to its end.
  for (int i = 0; i < 40; ++i)
    model->append({"linha " + std::to_string(i), "", "", "A", "A", "", true});
  h::settle();
  auto* flick = item("message_list")->property("contentItem").value<QQuickItem*>();
  ASSERT_NE(flick, nullptr);
  EXPECT_DOUBLE_EQ(flick->property("contentY").toDouble(), 0);
  win->invoke_scroll_to_bottom();
  h::settle();
  const double end = flick->property("contentHeight").toDouble() - flick->height();
  EXPECT_GT(end, 0);
  EXPECT_DOUBLE_EQ(flick->property("contentY").toDouble(), end);
}

TEST(ConversationRules, EdgeCases) {
  QQmlComponent component(&ui::engine());
  component.setData(R"(
    import QtQuick
    import Halvo
    QtObject {
      property var model_empty: ListModel {}
      property var model_full: ListModel { ListElement { x: 1 } }
      property var results: [
        ConversationRules.showsEmptyNotice(false, null),
        ConversationRules.showsEmptyNotice(true, null),
        ConversationRules.showsEmptyNotice(false, model_empty),
        ConversationRules.showsEmptyNotice(false, model_full),
        ConversationRules.emptyTitle("Ana"),
        ConversationRules.friendCodeText(0),
        ConversationRules.friendCodeText(-3),
        ConversationRules.friendCodeText(10002),
        ConversationRules.shouldSend(""),
        ConversationRules.shouldSend(" "),
        String(ConversationRules.ringColor("in_game")),
        String(ConversationRules.ringColor("Online"))
      ]
    })",
                    QUrl("qrc:/test/rules.qml"));
  std::unique_ptr<QObject> obj(component.create());
  ASSERT_TRUE(obj) << component.errorString().toStdString();
  const auto r = obj->property("results").toList();
  ASSERT_EQ(r.size(), 12);
  EXPECT_TRUE(r[0].toBool());
  EXPECT_FALSE(r[1].toBool());
  EXPECT_TRUE(r[2].toBool());
  EXPECT_FALSE(r[3].toBool());
  EXPECT_EQ(r[4].toString(), QStringLiteral("Início da conversa com Ana"));
  EXPECT_EQ(r[5].toString(), QString());
  EXPECT_EQ(r[6].toString(), QString());
  EXPECT_EQ(r[7].toString(), QStringLiteral("#10002"));
  EXPECT_FALSE(r[8].toBool());
  EXPECT_TRUE(r[9].toBool());
  EXPECT_EQ(QColor(r[10].toString()), QColor("#22c55e"));
  EXPECT_EQ(QColor(r[11].toString()), QColor("#383838"));
}

}  // namespace
