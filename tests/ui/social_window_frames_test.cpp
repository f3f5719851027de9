// The frames of the friends and chat windows, loaded offscreen: the title buttons' idle, hover
// and pressed colours with their fades and icon tints, the title areas that move the window
// through real pointer events, the resize edges along every side and corner, and the roles that
// their elements take in the accessibility tree.
#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <functional>
#include <memory>

#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "support/ui/harness.h"
#include "ui/chat_message_item.h"
#include "ui/friend_item.h"
#include "ui/row_model.h"
#include "ui/theme_colors.h"
#include "ui/windows/chat_window.h"
#include "ui/windows/friends_window.h"

namespace ui = halvolauncher::ui;
namespace h = halvotest::ui;
namespace colors = halvolauncher::ui::colors;

int main(int argc, char** argv) { return h::run_ui_tests(argc, argv); }

namespace {

// One window under test, shown offscreen with its pointer parked at a free spot.
struct Subject {
  QQuickWindow* window = nullptr;
  std::shared_ptr<void> owner;
};

Subject friends_window() {
  auto w = ui::FriendsWindow::create();
  EXPECT_TRUE(w.has_value()) << w.error().chain();
  if (!w) return {};
  auto owned = std::make_shared<ui::FriendsWindow>(std::move(*w));
  owned->set_friends(std::make_shared<ui::RowModel<ui::FriendItem>>());
  owned->show();
  EXPECT_TRUE(h::show_and_expose(owned->window()));
  return {owned->window(), owned};
}

Subject chat_window(std::shared_ptr<ui::RowModel<ui::ChatMessageItem>> rows = nullptr) {
  auto w = ui::ChatWindow::create();
  EXPECT_TRUE(w.has_value()) << w.error().chain();
  if (!w) return {};
  auto owned = std::make_shared<ui::ChatWindow>(std::move(*w));
  owned->set_messages(rows ? rows : std::make_shared<ui::RowModel<ui::ChatMessageItem>>());
  owned->set_loading_history(false);
  owned->show();
  EXPECT_TRUE(h::show_and_expose(owned->window()));
  return {owned->window(), owned};
}

using Factory = Subject (*)();
Subject make_chat() { return chat_window(); }

// The icon drawn inside a button.
QQuickItem* icon_of(QQuickItem* button) {
  for (auto* child : button->childItems())
    if (child->property("svg").isValid()) return child;
  return nullptr;
}

// The item that takes a press at a window point: the topmost visible item there that accepts
// the left button, searched as the scene delivers presses (children above their parent, later
// siblings above earlier ones).
QQuickItem* press_target(QQuickItem* item, QPointF scene) {
  if (!item->isVisible() || !item->isEnabled()) return nullptr;
  auto children = item->childItems();
  std::stable_sort(children.begin(), children.end(),
                   [](QQuickItem* a, QQuickItem* b) { return a->z() < b->z(); });
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    if (auto* found = press_target(*it, scene)) return found;
  const bool inside = item->contains(item->mapFromScene(scene));
  return inside && (item->acceptedMouseButtons() & Qt::LeftButton) ? item : nullptr;
}

TEST(SocialWindowFrames, TitleButtonsHoverPressAndFade) {
  const struct {
    Factory make;
    const char* button;
    const char* hover;
    const char* pressed;
    int fade;
    const char* icon_idle;
    const char* icon_hover;
    bool icon_fades;
  } cases[] = {
      {friends_window, "open_launcher_button", colors::name<colors::kPressed>,
       colors::name<colors::kPressed>, 120, colors::name<colors::kIdle>,
       colors::name<colors::kBlueLight>, false},
      {friends_window, "minimize_button", colors::name<colors::kLine>,
       colors::name<colors::kPressed>, 100, colors::name<colors::kIdle>,
       colors::name<colors::kWhite>, true},
      {friends_window, "close_button", colors::name<colors::kRed>, colors::name<colors::kRed>, 100,
       colors::name<colors::kIdle>, colors::name<colors::kWhite>, true},
      {make_chat, "chat_minimize_button", colors::name<colors::kLine>,
       colors::name<colors::kPressed>, 100, colors::name<colors::kIdle>,
       colors::name<colors::kWhite>, true},
      {make_chat, "chat_close_button", colors::name<colors::kRed>, colors::name<colors::kRed>, 100,
       colors::name<colors::kIdle>, colors::name<colors::kWhite>, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    const Subject s = c.make();
    ASSERT_NE(s.window, nullptr);
    auto* button = h::find_item(s.window, QString::fromUtf8(c.button));
    ASSERT_NE(button, nullptr);
    auto* icon = icon_of(button);
    ASSERT_NE(icon, nullptr);
    h::hover_away(s.window, {2, s.window->height() - 2.0});
    ASSERT_TRUE(h::wait_until([&] { return h::color_of(button).alpha() == 0; }));
    EXPECT_EQ(h::color_of(icon), QColor(c.icon_idle));
    EXPECT_EQ(button->property("fade").toInt(), c.fade);
    // The pointer arrives: the background starts from transparent and fades to the hover colour;
    // the icon's tint fades too, or switches at once.
    QTest::mouseMove(s.window, button->mapToScene({button->width() / 2, 4}).toPoint());
    EXPECT_EQ(h::color_of(button).alpha(), 0);
    EXPECT_EQ(h::color_of(icon) == QColor(c.icon_hover), !c.icon_fades);
    EXPECT_TRUE(h::wait_until([&] { return h::color_of(button) == QColor(c.hover); }));
    EXPECT_TRUE(h::wait_until([&] { return h::color_of(icon) == QColor(c.icon_hover); }));
    QTest::mousePress(s.window, Qt::LeftButton, Qt::NoModifier,
                      button->mapToScene({button->width() / 2, 4}).toPoint());
    EXPECT_TRUE(h::wait_until([&] { return h::color_of(button) == QColor(c.pressed); }));
    // Leaving while pressed cancels the click; the colours go back to idle.
    QTest::mouseMove(s.window, {2, s.window->height() - 2});
    QTest::mouseRelease(s.window, Qt::LeftButton, Qt::NoModifier, {2, s.window->height() - 2});
    EXPECT_TRUE(h::wait_until([&] { return h::color_of(button).alpha() == 0; }));
    EXPECT_TRUE(h::wait_until([&] { return h::color_of(icon) == QColor(c.icon_idle); }));
  }
}

// The send button changes only its border, at once, and has no pressed look.
TEST(SocialWindowFrames, SendButtonBorderOnHover) {
  const Subject s = chat_window();
  ASSERT_NE(s.window, nullptr);
  auto* send = h::find_item(s.window, QStringLiteral("send_button"));
  ASSERT_NE(send, nullptr);
  h::hover_away(s.window, {2, 300});
  EXPECT_EQ(h::color_of(send, "border.color"), QColor(colors::kBlueSelection));
  EXPECT_EQ(h::color_of(send), QColor(colors::kBlueDark));
  QTest::mouseMove(s.window, send->mapToScene({41, 22}).toPoint());
  EXPECT_EQ(h::color_of(send, "border.color"), QColor(colors::kBlue));
  QTest::mousePress(s.window, Qt::LeftButton, Qt::NoModifier, send->mapToScene({41, 22}).toPoint());
  EXPECT_EQ(h::color_of(send), QColor(colors::kBlueDark));
  QTest::mouseRelease(s.window, Qt::LeftButton, Qt::NoModifier,
                      send->mapToScene({41, 22}).toPoint());
  h::hover_away(s.window, {2, 300});
  EXPECT_EQ(h::color_of(send, "border.color"), QColor(colors::kBlueSelection));
}

// A press on the title area followed by a move past 8 px starts the window move; a press on a
// title button never reaches the drag area; the buttons and the drag area lie inside the title
// bar (36 high in the friends window, the 60 px header in the chat window).
TEST(SocialWindowFrames, TitleAreaMovesTheWindow) {
  const struct {
    Factory make;
    const char* title;
    double height;
    QPointF free_point;
    const char* button;
  } cases[] = {
      {friends_window, "title_bar", 36, {200, 18}, "close_button"},
      {make_chat, "chat_header", 60, {300, 40}, "chat_close_button"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    const Subject s = c.make();
    ASSERT_NE(s.window, nullptr);
    auto* title = h::find_item(s.window, QString::fromUtf8(c.title));
    ASSERT_NE(title, nullptr);
    EXPECT_DOUBLE_EQ(title->height(), c.height);
    const QPointF at = title->mapToScene(c.free_point);
    auto* drag = press_target(s.window->contentItem(), at);
    ASSERT_NE(drag, nullptr);
    ASSERT_TRUE(drag->property("moving").isValid()) << drag->metaObject()->className();
    EXPECT_EQ(h::scene_rect(drag), h::scene_rect(title));
    QTest::mousePress(s.window, Qt::LeftButton, Qt::NoModifier, at.toPoint());
    QTest::mouseMove(s.window, (at + QPointF(6, 0)).toPoint());
    EXPECT_FALSE(drag->property("moving").toBool());
    QTest::mouseMove(s.window, (at + QPointF(6, 9)).toPoint());
    EXPECT_TRUE(drag->property("moving").toBool());
    QTest::mouseRelease(s.window, Qt::LeftButton, Qt::NoModifier, (at + QPointF(6, 9)).toPoint());
    EXPECT_FALSE(drag->property("moving").toBool());
    auto* button = h::find_item(s.window, QString::fromUtf8(c.button));
    auto* target = press_target(s.window->contentItem(), h::scene_rect(button).center());
    ASSERT_NE(target, nullptr);
    EXPECT_NE(target, drag);
    EXPECT_EQ(target->parentItem(), button);
  }
}

// The 4 px resize border: every side and corner of both windows is a handle that starts the
// system resize for its edges, with the matching cursor; a point just inside the border is not.
TEST(SocialWindowFrames, ResizeEdges) {
  for (Factory make : {friends_window, make_chat}) {
    const Subject s = make();
    ASSERT_NE(s.window, nullptr);
    SCOPED_TRACE(s.window->title().toStdString());
    const double w = s.window->width();
    const double hgt = s.window->height();
    const struct {
      QPointF at;
      int edges;
      Qt::CursorShape cursor;
    } cases[] = {
        {{1, hgt / 2}, Qt::LeftEdge, Qt::SizeHorCursor},
        {{w - 1, hgt / 2}, Qt::RightEdge, Qt::SizeHorCursor},
        {{w / 2, 1}, Qt::TopEdge, Qt::SizeVerCursor},
        {{w / 2, hgt - 1}, Qt::BottomEdge, Qt::SizeVerCursor},
        {{1, 1}, Qt::LeftEdge | Qt::TopEdge, Qt::SizeFDiagCursor},
        {{w - 1, hgt - 1}, Qt::RightEdge | Qt::BottomEdge, Qt::SizeFDiagCursor},
        {{w - 1, 1}, Qt::RightEdge | Qt::TopEdge, Qt::SizeBDiagCursor},
        {{1, hgt - 1}, Qt::LeftEdge | Qt::BottomEdge, Qt::SizeBDiagCursor},
        {{w - 4.5, 3.5}, Qt::TopEdge, Qt::SizeVerCursor},
    };
    for (const auto& c : cases) {
      auto* handle = press_target(s.window->contentItem(), c.at);
      ASSERT_NE(handle, nullptr) << c.at.x() << "," << c.at.y();
      EXPECT_EQ(handle->property("edges").toInt(), c.edges) << c.at.x() << "," << c.at.y();
      EXPECT_EQ(handle->cursor().shape(), c.cursor) << c.at.x() << "," << c.at.y();
      EXPECT_LE(std::min(handle->width(), handle->height()), 4);
    }
    auto* inside = press_target(s.window->contentItem(), {4.5, hgt / 2});
    EXPECT_TRUE(inside == nullptr || !inside->property("edges").isValid());
  }
}

// Accessibility: texts are text elements with their text, icons images without a label, the
// text fields inputs; rectangles, bubbles, rows, the drag areas and the touch areas are not in
// the tree.
TEST(SocialWindowFrames, AccessibleRoles) {
  auto rows = std::make_shared<ui::RowModel<ui::ChatMessageItem>>();
  rows->append({"Oi!", "m1", "b", "B", "Bruno", "10:01", false});
  const Subject chat = chat_window(rows);
  const Subject friends = friends_window();
  ASSERT_NE(chat.window, nullptr);
  ASSERT_NE(friends.window, nullptr);
  h::polish();
  const struct {
    QQuickWindow* window;
    const char* item;
    QAccessible::Role role;  // NoRole: not in the tree
    const char* name;        // nullptr: not checked
  } cases[] = {
      {chat.window, "message_content", QAccessible::StaticText, "Oi!"},
      {chat.window, "message_sender", QAccessible::StaticText, "Bruno"},
      {chat.window, "message_time", QAccessible::StaticText, "10:01"},
      {chat.window, "message_bubble", QAccessible::NoRole, nullptr},
      {chat.window, "chat_friend_name", QAccessible::StaticText, "Amigo"},
      {chat.window, "chat_header", QAccessible::NoRole, nullptr},
      {chat.window, "chat_close_button", QAccessible::NoRole, nullptr},
      {chat.window, "chat_close_button_area", QAccessible::NoRole, nullptr},
      {chat.window, "send_button_area", QAccessible::NoRole, nullptr},
      {friends.window, "title_bar", QAccessible::NoRole, nullptr},
      {friends.window, "close_button_area", QAccessible::NoRole, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    auto* item = h::find_item(c.window, QString::fromUtf8(c.item));
    ASSERT_NE(item, nullptr);
    if (c.role == QAccessible::NoRole) {
      EXPECT_FALSE(h::is_accessible(item));
      continue;
    }
    EXPECT_EQ(h::accessible_role(item), c.role);
    if (c.name) {
      EXPECT_EQ(h::accessible_text(item), QString::fromUtf8(c.name));
    }
  }
  // Every icon of the title buttons, the report button and the send button: an image without a
  // label.
  for (auto* button : {h::find_item(chat.window, QStringLiteral("chat_close_button")),
                       h::find_item(chat.window, QStringLiteral("chat_minimize_button")),
                       h::find_item(chat.window, QStringLiteral("message_report_button")),
                       h::find_item(friends.window, QStringLiteral("open_launcher_button")),
                       h::find_item(friends.window, QStringLiteral("close_button"))}) {
    ASSERT_NE(button, nullptr);
    QList<QQuickItem*> icons;
    std::function<void(QQuickItem*)> collect = [&](QQuickItem* i) {
      if (i->property("svg").isValid()) icons.push_back(i);
      for (auto* child : i->childItems()) collect(child);
    };
    collect(button);
    ASSERT_FALSE(icons.isEmpty()) << button->objectName().toStdString();
    for (auto* icon : icons) {
      EXPECT_EQ(h::accessible_role(icon), QAccessible::Graphic);
      EXPECT_EQ(h::accessible_text(icon), QString());
    }
  }
  // The text fields are inputs.
  auto* composer = h::find_item(chat.window, QStringLiteral("composer_field"));
  ASSERT_NE(composer, nullptr);
  EXPECT_EQ(h::accessible_role(h::find_item(composer, QStringLiteral("text_field_node"))),
            QAccessible::EditableText);
}

}  // namespace
