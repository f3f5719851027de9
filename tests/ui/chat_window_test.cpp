// The chat window loaded offscreen: size limits and title, the header's presence table, the
// empty notice rule, own and friend bubbles with the report button, the report popup, the
// composer's send and typing callbacks, the typing strip, the strip of a message not delivered,
// scrolling from code, overlay mode; and
// the conversation rules as a table.
#include "ui/windows/chat_window.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>

#include <gtest/gtest.h>

#include "support/ui/harness.h"
#include "ui/chat_message_item.h"
#include "ui/engine.h"
#include "ui/theme_colors.h"

namespace ui = halvolauncher::ui;
namespace h = halvotest::ui;
namespace colors = halvolauncher::ui::colors;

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
  // No flow of the window writes a QML warning.
  void TearDown() override { EXPECT_EQ(warnings.text(), ""); }
  QQuickItem* item(const char* name) {
    return h::find_item(win->window(), QString::fromUtf8(name));
  }
  QList<QQuickItem*> all(const char* name) {
    return h::find_items(win->window()->contentItem(), name);
  }
  std::string text(const char* name) { return h::text_of(item(name)).toStdString(); }

  h::QmlWarnings warnings;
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
      {"in_game", "Stonewake Saga", "Em jogo: Stonewake Saga", colors::name<colors::kGreen>,
       colors::name<colors::kGreen>},
      {"in_game", "", "Em jogo", colors::name<colors::kGreen>, colors::name<colors::kGreen>},
      {"online", "", "Online", colors::name<colors::kBlueLight>, colors::name<colors::kBlue>},
      {"away", "", "Ausente", colors::name<colors::kAmber>, colors::name<colors::kAmber>},
      {"In_game", "x", "Offline", colors::name<colors::kMuted>,
       colors::name<colors::kBorderStrong>},
      {"invisible", "", "Offline", colors::name<colors::kMuted>,
       colors::name<colors::kBorderStrong>},
  };
  for (const auto& c : cases) {
    win->set_friend_status(c.status);
    win->set_friend_game(c.game);
    h::polish();
    EXPECT_EQ(text("chat_presence_text"), c.label) << c.status;
    EXPECT_EQ(h::color_of(item("chat_presence_text")), QColor(c.color)) << c.status;
    EXPECT_EQ(h::color_of(item("chat_avatar"), "border.color"), QColor(c.ring)) << c.status;
  }
  win->set_friend_name("Bruno");
  win->set_friend_initial("B");
  h::polish();
  EXPECT_EQ(w->title(), QStringLiteral("Chat - Bruno"));
  EXPECT_EQ(text("chat_friend_initial"), "B");
  h::click(item("chat_minimize_button"));
  h::click(item("chat_close_button"));
  EXPECT_EQ(calls, (std::vector<std::string>{"minimize", "close"}));
}

TEST_F(Chat, EmptyNoticeAndBubbles) {
  win->set_friend_name("Bruno");
  win->set_loading_history(true);
  h::polish();
  EXPECT_EQ(item("empty_notice_title"), nullptr);
  win->set_loading_history(false);
  h::polish();
  EXPECT_EQ(text("empty_notice_title"), "Início da conversa com Bruno");
  model->append({"Oi!", "m1", "b", "B", "Bruno", "10:01", false});
  model->append({"Olá", "", "", "A", "Alice", "10:02", true});
  model->append({"sem hora", "m3", "b", "B", "Bruno", "", false});
  h::polish();
  EXPECT_EQ(item("empty_notice_title"), nullptr);
  const auto bubbles = all("message_bubble");
  ASSERT_EQ(bubbles.size(), 3);
  EXPECT_EQ(h::color_of(bubbles[0]), QColor(colors::kHover));
  EXPECT_EQ(h::color_of(bubbles[1]), QColor(colors::kBlueDark));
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
  h::polish();
  ASSERT_NE(item("ChatReportPopup"), nullptr);
  EXPECT_EQ(item("ChatReportPopup")->property("title").toString(),
            QStringLiteral("Denunciar mensagem"));
  QMetaObject::invokeMethod(item("ChatReportPopup"), "report", Q_ARG(QString, "spam"));
  h::polish();
  EXPECT_EQ(item("ChatReportPopup"), nullptr);
  EXPECT_EQ(calls, std::vector<std::string>{"report m1 spam"});
  // Cancelling raises nothing.
  h::click(all("message_report_button")[1]);
  h::polish();
  h::click(item("report_backdrop_area"), {5, 5});
  h::polish();
  EXPECT_EQ(item("ChatReportPopup"), nullptr);
  EXPECT_EQ(calls.size(), 1u);
  // Overlay mode hides the report buttons.
  win->set_overlay_mode(true);
  h::polish();
  EXPECT_EQ(all("message_report_button").size(), 0);
}

// The window's column at the default and the minimum size: the 60 px header from the window's
// top with its divider on its last line and the avatar centred in it, the composer on the
// window's bottom 68 px, the frame's border drawn over both; and the empty notice's three cells
// 10 apart, centred together in its 180 px. The window's corners outside the frame stay clear.
TEST_F(Chat, ColumnHeaderAndEmptyNoticeGeometry) {
  win->set_friend_name("Bruno");
  for (const QSize size : {QSize(440, 540), QSize(380, 480)}) {
    SCOPED_TRACE(size.width());
    win->window()->resize(size);
    h::wait_for_size(win->window(), size);
    const double W = size.width();
    const double H = size.height();
    EXPECT_EQ(h::scene_rect(item("chat_header")), QRectF(0, 0, W, 60));
    EXPECT_EQ(h::scene_rect(item("chat_header_divider")), QRectF(0, 59, W, 1));
    EXPECT_EQ(h::scene_rect(item("chat_avatar")), QRectF(14, 11, 38, 38));
    EXPECT_EQ(h::scene_rect(item("composer_bar")), QRectF(0, H - 68, W, 68));
    const QImage picture = h::grab(win->window());
    EXPECT_EQ(h::pixel(picture, {W / 2, 0}), QColor(colors::kBorder));
    EXPECT_EQ(h::pixel(picture, {W / 2, 1}), QColor(colors::kHover));
    EXPECT_EQ(h::pixel(picture, {W / 2, 59}), QColor(colors::kPressed));
    EXPECT_EQ(h::pixel(picture, {W / 2, H - 1}), QColor(colors::kBorder));
    // Just inside the window's corners, outside the frame's 10 px rounding, nothing is painted
    // (the grab shows the cleared window there).
    const QColor clear = h::pixel(picture, {0, 0});
    EXPECT_TRUE(clear.alpha() == 0 || clear == QColor(Qt::black)) << clear.name().toStdString();
    for (const QPointF corner :
         {QPointF(1, 1), QPointF(W - 2, 1), QPointF(1, H - 2), QPointF(W - 2, H - 2)})
      EXPECT_EQ(h::pixel(picture, corner), clear) << corner.x() << "," << corner.y();

    const QRectF notice = h::scene_rect(item("empty_notice_icon")->parentItem()->parentItem());
    const QRectF icon = h::scene_rect(item("empty_notice_icon"));
    const QRectF title = h::scene_rect(item("empty_notice_title"));
    const QRectF hint = h::scene_rect(item("empty_notice_hint"));
    EXPECT_DOUBLE_EQ(notice.height(), 180);
    EXPECT_DOUBLE_EQ(icon.height(), 36);
    EXPECT_DOUBLE_EQ(title.y() - icon.bottom(), 10);
    EXPECT_DOUBLE_EQ(hint.y() - title.bottom(), 10);
    EXPECT_NEAR(icon.y() - notice.y(), notice.bottom() - hint.bottom(), 1);
    EXPECT_DOUBLE_EQ(icon.center().x(), notice.center().x());
  }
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
  h::polish();
  EXPECT_EQ(text("typing_text"), "• Bruno está digitando...");
  EXPECT_DOUBLE_EQ(list_height(), before - 24);
  win->set_friend_typing(false);
  h::polish();
  EXPECT_EQ(item("typing_text"), nullptr);
  // A list shorter than the view stays at its top when scrolled to the bottom.
  const auto list = h::scene_rect(item("message_list"));
  model->append({"primeira", "", "", "A", "A", "", true});
  h::polish();
  win->invoke_scroll_to_bottom();
  h::polish();
  EXPECT_NEAR(h::scene_rect(all("message_bubble").front()).top(), list.top() + 14, 0.5);
  // Enough rows to scroll: the list starts at its top, and the call from code puts the last row
  // at the bottom padding, with a plain jump.
  for (int i = 0; i < 40; ++i)
    model->append({"linha " + std::to_string(i), "", "", "A", "A", "", true});
  h::polish();
  auto* view = item("message_rows");
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->property("atYBeginning").toBool());
  win->invoke_scroll_to_bottom();
  h::polish();
  EXPECT_TRUE(view->property("atYEnd").toBool());
  const auto last = [&]() -> QQuickItem* {
    QQuickItem* found = nullptr;
    for (auto* b : all("message_content"))
      if (h::text_of(b) == QStringLiteral("linha 39")) found = b->parentItem()->parentItem();
    return found;
  };
  ASSERT_NE(last(), nullptr);
  EXPECT_NEAR(h::scene_rect(last()).bottom(), list.bottom() - 14, 0.5);
}

// The strip of a message that was not delivered: over the composer with the typing strip, its
// text ending in an ellipsis within the window at the default and the minimum size; the text
// given back goes to an empty composer only.
TEST_F(Chat, NotDeliveredStripAndTheTextGivenBack) {
  const std::string reason = "Não foi possível entregar a mensagem: " + std::string(300, 'x');
  for (const QSize size : {QSize(440, 540), QSize(380, 480)}) {
    SCOPED_TRACE(size.width());
    win->window()->resize(size);
    h::wait_for_size(win->window(), size);
    win->set_send_error("");
    win->set_friend_typing(false);
    h::polish();
    const double before = h::scene_rect(item("message_list")).height();
    win->set_friend_typing(true);
    win->set_send_error(reason);
    h::polish();
    ASSERT_NE(item("send_error_text"), nullptr);
    EXPECT_EQ(text("send_error_text"), reason);
    const QRectF strip = h::scene_rect(item("send_error_loader"));
    const QRectF composer = h::scene_rect(item("composer_bar"));
    EXPECT_DOUBLE_EQ(strip.height(), 24);
    EXPECT_DOUBLE_EQ(strip.bottom(), composer.top());
    EXPECT_DOUBLE_EQ(h::scene_rect(item("typing_loader")).bottom(), strip.top());
    EXPECT_DOUBLE_EQ(h::scene_rect(item("message_list")).height(), before - 48);
    auto* label = item("send_error_text");
    EXPECT_TRUE(label->property("truncated").toBool());
    EXPECT_LE(h::scene_rect(label).right(), size.width() - 16);
  }
  win->set_send_error("");
  h::polish();
  EXPECT_EQ(item("send_error_text"), nullptr);

  auto* field = item("composer_field");
  ASSERT_NE(field, nullptr);
  win->set_unsent_text("oi de volta");
  h::polish();
  EXPECT_EQ(field->property("text").toString(), QStringLiteral("oi de volta"));
  QMetaObject::invokeMethod(field, "set_text", Q_ARG(QVariant, QString("novo texto")));
  win->set_unsent_text("");
  win->set_unsent_text("outro");
  h::polish();
  EXPECT_EQ(field->property("text").toString(), QStringLiteral("novo texto"));
}

// A long history makes delegates only for the rows in and near the view, and scrolling to the
// bottom still reaches its last message.
TEST_F(Chat, LongHistoryMakesBoundedRows) {
  std::vector<ui::ChatMessageItem> rows;
  for (int i = 0; i < 3000; ++i)
    rows.push_back({"mensagem " + std::to_string(i), "m" + std::to_string(i), "b", "B", "Bruno",
                    "10:00", i % 2 == 0});
  model->set_rows(std::move(rows));
  win->set_loading_history(false);
  win->invoke_scroll_to_bottom();
  h::polish();
  EXPECT_LT(all("message_bubble").size(), 100);
  EXPECT_EQ(item("empty_notice_title"), nullptr);
  const auto list = h::scene_rect(item("message_list"));
  QQuickItem* last = nullptr;
  for (auto* c : all("message_content"))
    if (h::text_of(c) == QStringLiteral("mensagem 2999")) last = c;
  ASSERT_NE(last, nullptr);
  EXPECT_TRUE(list.contains(h::scene_rect(last)));
  EXPECT_TRUE(item("message_rows")->property("atYEnd").toBool());
}

// The bubble as a box cell: preferred width = widest shown line + 24 up to 320, minimum = the
// widest of the name, the time and the longest word + 24, shrinking toward the minimum when the
// row is narrow; own bubbles end at the row's right edge, the report button follows the
// friend's bubble 4 px below the row's top.
TEST(ChatMessageRow, BubbleWidths) {
  const QString long_text = QStringLiteral(
      "uma mensagem bem comprida que passa da largura maxima da bolha e quebra em palavras");
  const struct {
    const char* name;
    QString content;
    bool is_me;
    const char* id;
    const char* time;
    double row_width;
    const char* expect;  // "line", "longest", "max", "narrow"
  } cases[] = {
      {"short own", "Oi", true, "", "", 400, "line"},
      {"short own with time", "Oi", true, "", "14:05", 400, "line"},
      {"short friend with name", "Oi", false, "m1", "", 400, "line"},
      {"empty content", "", false, "", "10:00", 400, "line"},
      {"long own", long_text, true, "", "10:00", 400, "max"},
      {"long friend with report", long_text, false, "m2", "10:00", 400, "max"},
      {"long in a narrow row", long_text, false, "m3", "", 200, "narrow"},
      {"long word in a tiny row", "palavraextremamentecomprida", true, "", "", 60, "longest"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QVariantMap message{{"content", c.content},
                              {"message_id", c.id},
                              {"sender_name", "Bruno"},
                              {"time", c.time},
                              {"is_me", c.is_me}};
    h::ComponentHost host(QStringLiteral("windows/chat/ChatMessageRow.qml"), message,
                          {c.row_width, 300});
    ASSERT_NE(host.root(), nullptr);
    h::polish();
    auto* bubble = host.item("message_bubble");
    const QFont font = host.item("message_content")->property("font").value<QFont>();
    const QFontMetricsF fm(font);
    const auto label_width = [&](const char* n) {
      auto* label = host.item(n);
      return label->isVisible() ? label->implicitWidth() : 0.0;
    };
    const double line = std::max({fm.horizontalAdvance(c.content), label_width("message_sender"),
                                  label_width("message_time")});
    const bool reports = !c.is_me && std::string(c.id) != "";
    const double width = bubble->width();
    const std::string expect = c.expect;
    const double expected = expect == "line"     ? line + 24
                            : expect == "max"    ? 320
                            : expect == "narrow" ? c.row_width - (reports ? 24 : 0)
                                                 : fm.horizontalAdvance(c.content) + 24;
    EXPECT_NEAR(width, expected, 1.5);
    // The text wraps inside the bubble's inner width, and the row holds the whole bubble.
    EXPECT_DOUBLE_EQ(host.item("message_content")->width(), width - 24);
    EXPECT_GE(host.root()->height(), bubble->height());
    const auto row = h::scene_rect(host.root());
    if (c.is_me)
      EXPECT_NEAR(h::scene_rect(bubble).right(), row.right(), 0.5);
    else
      EXPECT_NEAR(h::scene_rect(bubble).left(), row.left(), 0.5);
    auto* report = h::find_item(host.root(), QStringLiteral("message_report_button"));
    EXPECT_EQ(report != nullptr, reports);
    if (report) {
      EXPECT_NEAR(h::scene_rect(report).left(), h::scene_rect(bubble).right(), 0.5);
      EXPECT_NEAR(h::scene_rect(report).top(), row.top() + 4, 0.5);
      EXPECT_GE(host.root()->height(), 24);
    }
  }
}

// The conversation's model as the handlers change it (a history replacing the rows, a
// re-targeted window emptied while it loads, a signed-out window, an echo after it) moves the
// empty notice in and out without a QML warning: the list header's height follows the model's
// count, which the view's own count lags behind while it lays out.
TEST_F(Chat, EmptyNoticeFollowsModelChangesWithoutWarnings) {
  win->set_friend_name("Bruno");
  const auto row = [](const char* text, bool me) {
    return ui::ChatMessageItem{text, me ? "" : "m1", me ? "" : "b", "B", "Bruno", "10:00", me};
  };
  for (const QSize size : {QSize(440, 540), QSize(380, 480)}) {
    SCOPED_TRACE(size.width());
    win->window()->resize(size);
    h::wait_for_size(win->window(), size);
    win->set_loading_history(true);
    model->set_rows({row("antiga", false), row("minha", true)});
    win->set_loading_history(false);
    h::polish();
    EXPECT_EQ(item("empty_notice_title"), nullptr);
    // Opened on a friend while signed out: emptied, no load.
    win->set_loading_history(true);
    model->clear();
    win->set_loading_history(false);
    h::polish();
    ASSERT_NE(item("empty_notice_title"), nullptr);
    // An echo, then a history that replaces the rows, then emptied again.
    model->append(row("oi", true));
    h::polish();
    EXPECT_EQ(item("empty_notice_title"), nullptr);
    model->set_rows({});
    h::polish();
    model->append(row("de novo", true));
    model->set_rows({row("historico", false)});
    h::polish();
    model->clear();
    model->append(row("eco", true));
    win->invoke_scroll_to_bottom();
    h::polish();
    EXPECT_EQ(item("empty_notice_title"), nullptr);
    model->clear();
    h::polish();
    EXPECT_NE(item("empty_notice_title"), nullptr);
  }
}

// A message of the longest kept length without a space, the friend's and the user's own, at the
// default and the minimum size: its text breaks anywhere inside its bubble, which stays inside
// the list, and the report button beside the friend's bubble too.
TEST_F(Chat, LongRunWithoutSpacesWrapsInsideItsBubble) {
  const std::string run(2000, 'x');
  std::string accented;
  for (int i = 0; i < 1000; ++i) accented += "é";
  model->append({run, "m1", "b", "B", "Bruno", "10:00", false});
  model->append({accented, "", "", "A", "Alice", "10:01", true});
  win->set_loading_history(false);
  for (const QSize size : {QSize(440, 540), QSize(380, 480)}) {
    SCOPED_TRACE(size.width());
    win->window()->resize(size);
    h::wait_for_size(win->window(), size);
    const QRectF list = h::scene_rect(item("message_list"));
    for (int r = 0; r < 2; ++r) {
      SCOPED_TRACE(r);
      // Each row in turn at the view's top, so that its delegate exists.
      QMetaObject::invokeMethod(item("message_rows"), "positionViewAtIndex", Q_ARG(int, r),
                                Q_ARG(int, 1 /* ListView.Beginning */));
      h::polish();
      QQuickItem* content = nullptr;
      for (auto* c : all("message_content"))
        if (h::text_of(c).size() == (r == 0 ? 2000 : 1000)) content = c;
      ASSERT_NE(content, nullptr);
      QQuickItem* bubble = content->parentItem()->parentItem();
      ASSERT_EQ(bubble->objectName(), QStringLiteral("message_bubble"));
      const QRectF b = h::scene_rect(bubble);
      EXPECT_GE(b.left(), list.left() + 16 - 0.5);
      EXPECT_LE(b.right(), list.right() - 16 + 0.5);
      EXPECT_GT(content->property("lineCount").toInt(), 10);
      EXPECT_LE(content->property("contentWidth").toReal(), content->width() + 0.5);
      const QRectF c = h::scene_rect(content);
      EXPECT_GE(c.left(), b.left());
      EXPECT_LE(c.right(), b.right());
      EXPECT_LE(c.top() + content->property("contentHeight").toReal(), b.bottom());
      if (r == 0) {
        const auto report = all("message_report_button");
        ASSERT_FALSE(report.isEmpty());
        EXPECT_LE(h::scene_rect(report.front()).right(), list.right() + 0.5);
      }
    }
  }
}

// A name of the longest kept length and a long game in the header end before the window
// buttons at the default and the minimum size, elided.
TEST_F(Chat, LongNameAndGameEndBeforeTheWindowButtons) {
  win->set_friend_name(std::string(128, 'N'));
  win->set_friend_status("in_game");
  win->set_friend_game(std::string(128, 'G'));
  for (const QSize size : {QSize(440, 540), QSize(380, 480)}) {
    SCOPED_TRACE(size.width());
    win->window()->resize(size);
    h::wait_for_size(win->window(), size);
    const double buttons = h::scene_rect(item("chat_minimize_button")).left();
    for (const char* name : {"chat_friend_name", "chat_presence_text"}) {
      SCOPED_TRACE(name);
      EXPECT_LE(h::scene_rect(item(name)).right(), buttons - 12 + 0.5);
      EXPECT_TRUE(item(name)->property("truncated").toBool());
    }
  }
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
  EXPECT_EQ(QColor(r[10].toString()), QColor(colors::kGreen));
  EXPECT_EQ(QColor(r[11].toString()), QColor(colors::kBorderStrong));
}

}  // namespace
