// A conversation growing by one message: the UI thread's cost of appending a row to a model of
// 5,000 messages against appending to one of 50 (rows are appended in place, never rebuilt).
//   chat_append_bench   prints both figures, then
//   "chat_append_bench: ratio <5000 / 50> (target <= 2)"; exit 0 when met.
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <string>

#include "ui/chat_message_item.h"
#include "ui/row_model.h"

namespace ui = halvolauncher::ui;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kAppends = 200;
constexpr int kRounds = 9;

ui::ChatMessageItem message(int i) {
  return {"mensagem número " + std::to_string(i),
          "id-" + std::to_string(i),
          "u",
          "B",
          "Bruno",
          "18:07",
          i % 2 == 0};
}

// Seconds per append to a conversation that already holds `size` messages.
double append_cost(int size) {
  double best = std::numeric_limits<double>::max();
  for (int round = 0; round < kRounds; ++round) {
    ui::RowModel<ui::ChatMessageItem> model;
    std::vector<ui::ChatMessageItem> rows;
    for (int i = 0; i < size; ++i) rows.push_back(message(i));
    model.set_rows(std::move(rows));
    const auto start = Clock::now();
    for (int k = 0; k < kAppends; ++k) model.append(message(size + k));
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count() / kAppends);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const double small = append_cost(50);
  const double large = append_cost(5000);
  std::printf("append to 50 messages: %.3f us\n", small * 1e6);
  std::printf("append to 5,000 messages: %.3f us\n", large * 1e6);
  const double ratio = large / small;
  std::printf("chat_append_bench: ratio %.2f (target <= 2)\n", ratio);
  return ratio <= 2 ? 0 : 1;
}
