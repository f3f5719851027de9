// The friends list under a burst of presence updates: the UI thread's cost of one update applied
// in place to the row of a persistent model of 1,000 friends, against replacing the whole model
// (a new model filled with every row) for each update; and the model resets during the burst.
//   friends_rows_bench   prints both figures, then
//   "friends_rows_bench: ratio <replacement / update> (target >= 20)"; exit 0 when met and no
//   reset happened.
#include <QCoreApplication>
#include <QObject>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "ui/friend_item.h"
#include "ui/friend_rows.h"
#include "ui/row_model.h"

namespace ui = halvolauncher::ui;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kFriends = 1000;
constexpr int kBurst = 100;
constexpr int kRounds = 7;

std::vector<ui::FriendItem> rows() {
  std::vector<ui::FriendItem> out;
  for (int i = 0; i < kFriends; ++i) {
    ui::FriendItem f;
    f.user_id = "user-" + std::to_string(i);
    f.username = "friend" + std::to_string(i);
    f.display_name = "Friend " + std::to_string(i);
    f.avatar_letter = "F";
    f.status = "online";
    f.friendship_status = "accepted";
    out.push_back(std::move(f));
  }
  return out;
}

// One update as the presence batch applies it: find the row by id, change it in place.
void apply(ui::RowModel<ui::FriendItem>& model, const std::string& id, int k,
           const ui::GameTitles& titles) {
  for (std::size_t i = 0; i < model.size(); ++i) {
    if (model.at(i).user_id != id) continue;
    auto row = model.at(i);
    ui::apply_presence_to_row(row, k % 2 ? "in_game" : "away",
                              k % 2 ? std::optional<std::string>("stonewake") : std::nullopt,
                              std::nullopt, titles);
    model.set_row(i, std::move(row));
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const auto base = rows();
  const ui::GameTitles titles{{"stonewake", "Stonewake Saga"}};
  double best_update = std::numeric_limits<double>::max();
  double best_replace = std::numeric_limits<double>::max();
  int resets = 0;
  for (int round = 0; round < kRounds; ++round) {
    ui::RowModel<ui::FriendItem> model;
    model.set_rows(base);
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    auto start = Clock::now();
    for (int k = 0; k < kBurst; ++k)
      apply(model, "user-" + std::to_string(k * 7 % kFriends), k, titles);
    const double update = std::chrono::duration<double>(Clock::now() - start).count() / kBurst;
    best_update = std::min(best_update, update);
    // The replacement: every update builds a new model of all rows.
    auto list = base;
    start = Clock::now();
    for (int k = 0; k < kBurst / 10; ++k) {
      list[k].status = k % 2 ? "in_game" : "away";
      ui::RowModel<ui::FriendItem> fresh;
      fresh.set_rows(list);
    }
    const double replace =
        std::chrono::duration<double>(Clock::now() - start).count() / (kBurst / 10);
    best_replace = std::min(best_replace, replace);
  }
  std::printf("update in place: %.3f us per update (%d friends)\n", best_update * 1e6, kFriends);
  std::printf("whole-model replacement: %.3f us per update\n", best_replace * 1e6);
  std::printf("model resets during the bursts: %d\n", resets);
  const double ratio = best_replace / best_update;
  std::printf("friends_rows_bench: ratio %.2f (target >= 20)\n", ratio);
  return ratio >= 20 && resets == 0 ? 0 : 1;
}
