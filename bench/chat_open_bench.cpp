// Opening the side panel's conversation in the offscreen main window: the time from switching
// the open panel to the conversation until its message list shows its newest message (the view
// made, its rows laid out and the last message's row inside the viewport, frames drawn), for a
// conversation of 5,000 messages against one of 50; and the message delegates made (the rows on
// screen only).
//   chat_open_bench   prints both figures and the delegates made, then
//   "chat_open_bench: ratio <5,000 / 50> (target <= 3.00)"; exit 0 when met and the long
//   conversation made no more delegates than the short one.
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "bench_support.h"
#include "bench_window.h"
#include "ui/chat_message_item.h"
#include "ui/row_model.h"
#include "ui/windows/main_window.h"
#include "ui/windows/side_panel_area.h"

namespace ui = halvolauncher::ui;
using Clock = std::chrono::steady_clock;

namespace {

using halvobench::count_named;
using halvobench::find_named;
using halvobench::frame;

constexpr int kRounds = 9;

void collect_named(QQuickItem* item, const QString& name, std::vector<QQuickItem*>& out) {
  if (item->objectName() == name) out.push_back(item);
  for (QQuickItem* child : item->childItems()) collect_named(child, name, out);
}

std::vector<ui::ChatMessageItem> conversation(int n) {
  std::vector<ui::ChatMessageItem> out;
  for (int i = 0; i < n; ++i)
    out.push_back({"mensagem número " + std::to_string(i) + " da conversa",
                   "id-" + std::to_string(i), i % 2 ? "bruno" : "alice", i % 2 ? "B" : "A",
                   i % 2 ? "Bruno" : "Alice", "18:07", i % 2 == 0});
  return out;
}

// The list's newest message is on screen: the row of the last message exists and lies inside
// the viewport.
bool at_newest(QQuickWindow* window, int n) {
  auto* view = find_named(window->contentItem(), QStringLiteral("chat_message_scroll"));
  if (!view || view->property("count").toInt() != n) return false;
  std::vector<QQuickItem*> rows;
  collect_named(view, QStringLiteral("chat_message_row"), rows);
  for (auto* row : rows) {
    if (row->property("row_index").toInt() != n - 1) continue;
    const QRectF r = row->mapRectToItem(view, QRectF(0, 0, row->width(), row->height()));
    return r.top() >= -0.5 && r.bottom() <= view->height() + 0.5;
  }
  return false;
}

struct Figure {
  double open = std::numeric_limits<double>::max();  // seconds
  int delegates = 0;
};

Figure measure(const ui::MainWindow& main, ui::RowModel<ui::ChatMessageItem>& model, int n) {
  model.set_rows(conversation(n));
  Figure f;
  for (int round = 0; round < kRounds; ++round) {
    main.side_panel().set_side_panel_view(0);
    for (int i = 0; i < 3; ++i) frame(main.window());
    const auto start = Clock::now();
    main.side_panel().set_side_panel_view(1);
    frame(main.window());
    // The view settles its end over a few turns (rows measure themselves, then it follows).
    int turns = 0;
    while (!at_newest(main.window(), n) && ++turns < 1000) frame(main.window());
    frame(main.window());
    f.open = std::min(f.open, std::chrono::duration<double>(Clock::now() - start).count());
    if (turns >= 1000) std::printf("the %d-message conversation never showed its end\n", n);
    f.delegates = count_named(main.window()->contentItem(), QStringLiteral("chat_message_row"));
  }
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  halvobench::default_to_offscreen();
  qputenv("QSG_RENDER_LOOP", "basic");
  QGuiApplication app(argc, argv);
  auto created = halvobench::main_window();
  if (!created) return 1;
  auto& main = *created;
  main.window()->resize(1280, 800);
  main.show();
  auto model = std::make_shared<ui::RowModel<ui::ChatMessageItem>>();
  main.set_logged_in(true);
  main.side_panel().set_chat_messages(model);
  main.side_panel().set_chat_friend_id("bruno");
  main.side_panel().set_chat_friend_name("Bruno");
  main.side_panel().set_chat_loading(false);
  main.side_panel().set_friends_panel_visible(true);
  frame(main.window());

  const Figure small = measure(main, *model, 50);
  const Figure large = measure(main, *model, 5000);
  std::printf("50 messages: %.2f ms to open, %d message delegates\n", small.open * 1e3,
              small.delegates);
  std::printf("5,000 messages: %.2f ms to open, %d message delegates\n", large.open * 1e3,
              large.delegates);
  const bool too_many = large.delegates > small.delegates;
  if (too_many) std::printf("the long conversation made delegates beyond the rows on screen\n");
  return halvobench::report_ratio("chat_open_bench", large.open / small.open, "<=", 3.0, too_many);
}
