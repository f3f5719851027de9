// The downloads page in the real main window under Xvfb: the statistics card's and the empty
// state's layout, the queue and completed rows, and screenshots of the page's states.
#include <QQuickItem>
#include <QQuickWindow>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/ui/harness.h"
#include "ui/downloads_page_fixture.h"
#include "ui/theme_colors.h"
#include "ui/windows/library_area.h"

namespace ui = halvolauncher::ui;
namespace h = halvotest::ui;
namespace colors = halvolauncher::ui::colors;

int main(int argc, char** argv) { return h::run_screenshot_tests(argc, argv); }

namespace {

using halvotest::ui::downloads_page::DownloadsPage;
using halvotest::ui::downloads_page::q;
using halvotest::ui::downloads_page::rows_of;

// No download or queue is set, so the page is in its idle state and the empty state shows. Edges
// are compared in scene coordinates, which makes the distances between nested items direct
// subtractions.
TEST_F(DownloadsPage, TheStatisticsCardAndEmptyStateKeepTheirLayout) {
  auto* card = find("download_stats_card");
  auto* content = find("download_stats_content");
  // Fatal, because the measurements below start from these two items.
  ASSERT_TRUE(card && content);
  const QRectF c = h::scene_rect(card);
  const QRectF in = h::scene_rect(content);
  // 20 px padding on every side, the card at the 24 px margin, 24 px below the top.
  EXPECT_EQ(in.left() - c.left(), 20);
  EXPECT_EQ(c.right() - in.right(), 20);
  EXPECT_EQ(in.top() - c.top(), 20);
  EXPECT_EQ(c.bottom() - in.bottom(), 20);
  EXPECT_EQ(c.left(), 24);
  // The window is 1280 wide and the margin is 24 on each side, so the card gets 1232.
  EXPECT_EQ(c.width(), 1280 - 48);
  // Measured from the page's top, not the scene's, because the page need not start at the top of
  // the window.
  EXPECT_EQ(c.top() - h::scene_rect(page()).top(), 24);
  // Six-digit names, so alpha is not compared here, unlike in the checks that go through colour().
  EXPECT_EQ(h::color_of(card).name(), colors::name<colors::kHover>);
  EXPECT_EQ(h::color_of(card, "border.color").name(), colors::name<colors::kBorder>);
  EXPECT_EQ(card->property("radius").toReal(), 8);
  // Header: the 36 px tile; the four columns left to right with 1 px separators between them.
  EXPECT_EQ(h::scene_rect(find("download_stats_icon_tile")).size(), QSizeF(36, 36));
  EXPECT_EQ(colour("download_stats_icon_tile"), colors::name<colors::kBlueDarkA26>);
  EXPECT_EQ(colour("download_stats_icon_tile", "border.color"), colors::name<colors::kBlueA66>);
  const char* columns[] = {"download_stat_network", "download_stat_disk", "download_stat_progress",
                           "download_stat_time"};
  const char* labels[] = {"TAXA DE REDE", "TAXA DE DISCO", "PROGRESSO TOTAL", "TEMPO RESTANTE"};
  // Each column must start further right than the one before it. Starting from 0 also requires the
  // first column to lie inside the left edge of the scene.
  qreal last = 0;
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(labels[i]);
    const QRectF col = h::scene_rect(find(columns[i]));
    EXPECT_GT(col.left(), last);
    last = col.left();
    // Label items are named after their column: "download_stat_disk" gives
    // "download_stat_disk_label".
    const std::string label = std::string(columns[i]) + "_label";
    EXPECT_EQ(text(label.c_str()), q(labels[i]));
    EXPECT_EQ(colour(label.c_str()), colors::argb_name<colors::kMuted>);
  }
  for (const char* sep :
       {"download_stats_separator_1", "download_stats_separator_2", "download_stats_separator_3"})
    EXPECT_EQ(h::scene_rect(find(sep)).width(), 1) << sep;
  EXPECT_EQ(h::scene_rect(find("download_stats_divider")).height(), 1);

  // The empty state: 180 high, 24 below the card, its texts and the full-width button.
  auto* empty = find("downloads_empty_state");
  // Fatal, since the rectangle taken next needs the item.
  ASSERT_NE(empty, nullptr);
  const QRectF e = h::scene_rect(empty);
  EXPECT_EQ(e.height(), 180);
  EXPECT_EQ(e.top() - c.bottom(), 24);
  EXPECT_EQ(e.width(), c.width());
  EXPECT_EQ(text("downloads_empty_title"), "Nenhum download ou atualização na fila");
  EXPECT_EQ(text("downloads_empty_subtitle"),
            "Todos os seus jogos estão atualizados e prontos para jogar.");
  EXPECT_EQ(text("downloads_empty_button_label"), "VER MINHA BIBLIOTECA");
  EXPECT_EQ(colour("downloads_empty_icon"), colors::argb_name<colors::kGreen>);
  EXPECT_EQ(h::scene_rect(find("downloads_empty_tile")).size(), QSizeF(48, 48));
  const QRectF b = h::scene_rect(find("downloads_empty_button"));
  EXPECT_EQ(b.height(), 32);
  EXPECT_EQ(b.width(), e.width());
  EXPECT_EQ(colour("downloads_empty_button"), colors::argb_name<colors::kBlueDark>);
  h::hover(find("downloads_empty_button"));
  // Lets any colour transition finish before the second reading. Read at once, the old colour
  // could still be there even if hovering did change it.
  h::wait_for_animations();
  EXPECT_EQ(colour("downloads_empty_button"), colors::argb_name<colors::kBlueDark>);
  // Taken with the pointer still on the button, so the picture shows its hovered look.
  h::grab(win->window(), "downloads_page_empty");
}

// The models and the counts are separate inputs: the count decides whether a section shows and
// what its heading says, the model supplies the rows. The test feeds them in two steps and with
// numbers that disagree, so that neither can stand in for the other.
TEST_F(DownloadsPage, QueueAndCompletedRowsFollowTheirCountsAndModels) {
  // The first row has no status and the second no detail. The missing status is what brings out
  // the default line checked further down.
  win->library().set_download_queue(
      rows_of({{.game_id = "a", .title = "Alfa", .detail = "1.2 GB"},
               {.game_id = "b", .title = "Beta", .status = "Pausado"}}));
  win->library().set_completed_downloads(rows_of({{.game_id = "c", .title = "Gama"}}));
  // Rows without a count: no section.
  EXPECT_EQ(find("download_queue_section"), nullptr);
  EXPECT_EQ(find("completed_downloads_section"), nullptr);

  // Larger than the models on purpose: the heading must say (3) while just two queue rows exist,
  // and (2) for a single completed row.
  win->library().set_download_queue_count(3);
  win->library().set_completed_download_count(2);
  h::polish();
  EXPECT_EQ(text("download_queue_heading"), "AGUARDANDO NA FILA (3)");
  EXPECT_EQ(text("completed_downloads_heading"), "CONCLUÍDOS RECENTEMENTE (2)");
  EXPECT_EQ(colour("download_queue_heading"), colors::argb_name<colors::kIdle>);
  // A queue hides the empty state; the completed list does not.
  EXPECT_EQ(find("downloads_empty_state"), nullptr);
  auto* q0 = find("download_queue_row_0");
  auto* q1 = find("download_queue_row_1");
  auto* c0 = find("completed_download_row_0");
  // Fatal, because these rows are searched and measured from here on.
  ASSERT_TRUE(q0 && q1 && c0);
  // Two titles for a count of 3: the rows come from the model.
  EXPECT_EQ(h::find_items(page(), "download_queue_title").size(), 2);
  // The first row's status is empty and falls back to the default line; the second row keeps its
  // own "Pausado".
  EXPECT_EQ(h::text_of(h::find_item(q0, "download_queue_status")), "Na fila de download");
  EXPECT_EQ(h::text_of(h::find_item(q1, "download_queue_status")), "Pausado");
  EXPECT_EQ(h::text_of(h::find_item(q0, "download_queue_detail")), "1.2 GB");
  EXPECT_EQ(h::text_of(h::find_item(q0, "download_queue_button_label")), "BAIXAR AGORA");
  EXPECT_EQ(h::text_of(h::find_item(c0, "completed_download_title")), "Gama");
  EXPECT_EQ(h::text_of(h::find_item(c0, "completed_download_status")),
            "Atualizado e pronto para jogar");
  // Queue and completed rows share one look, so both kinds go through the same checks.
  for (auto* row : {q0, q1, c0}) {
    EXPECT_EQ(row->height(), 58);
    EXPECT_EQ(h::color_of(row).name(), colors::name<colors::kHover>);
    EXPECT_EQ(h::color_of(row, "border.color").name(), colors::name<colors::kBorder>);
  }
  EXPECT_EQ(h::scene_rect(q1).top() - h::scene_rect(q0).bottom(), 12);
  // Queue button: grey, blue under the pointer; the completed button stays green.
  auto* queue_button = h::find_item(q1, "download_queue_button");
  EXPECT_EQ(h::color_of(queue_button).name(), colors::name<colors::kLine>);
  EXPECT_EQ(h::scene_rect(queue_button).top(), h::scene_rect(q1).top());
  h::hover(queue_button);
  // The colour changes over time, so the test waits for the target colour instead of reading it
  // straight after the hover.
  ASSERT_TRUE(h::wait_until(
      [&] { return h::color_of(queue_button).name() == colors::name<colors::kBlueDark>; }));
  auto* play_button = h::find_item(c0, "completed_download_button");
  h::hover(play_button);
  // No change is expected here, so waiting for the colour would succeed at once and prove nothing.
  // Waiting for the animations to end gives a wrong hover colour time to appear.
  h::wait_for_animations();
  EXPECT_EQ(h::color_of(play_button).name(), colors::name<colors::kGreenDark>);
  h::grab(win->window(), "downloads_page_queue_and_completed");

  // "BAIXAR AGORA" raises start_download with its row's game; "JOGAR" selects, shows the
  // library, then plays.
  std::vector<std::string> calls;
  win->library().on_start_download([&](const std::string& id) { calls.push_back("start " + id); });
  // Records the page that is current at the moment of the call, which pins the order of the steps:
  // "select c page 4" means the switch had not happened yet, "play page 1" that it had.
  win->library().on_select_game([&](const std::string& id) {
    calls.push_back("select " + id + " page " + std::to_string(win->get_current_page()));
  });
  win->library().on_play_game(
      [&] { calls.push_back("play page " + std::to_string(win->get_current_page())); });
  h::click(queue_button);
  // Has to be the last click, because it leaves the downloads page and the row and button pointers
  // above belong to that page.
  h::click(play_button);
  // One exact list checks the ids, the order and that no callback ran twice.
  EXPECT_EQ(calls, (std::vector<std::string>{"start b", "select c page 4", "play page 1"}));
  EXPECT_EQ(win->get_current_page(), 1);
  h::polish();
  // Leaving unloads the page, so the holder has no item any more.
  EXPECT_EQ(page(), nullptr);
}

// Each captured state shows its own facts: the texts of both cards, the pause button's label and
// the bar's share and colour.
TEST_F(DownloadsPage, Screenshots) {
  // Each apply function reaches the fixture's setters through the captured this. The fill colour
  // is held as a six-digit name, to match the plain name() it is compared with below.
  struct Case {
    const char* shot;
    std::function<void()> apply;
    std::vector<std::pair<const char*, const char*>> texts;
    const char* fill_colour;
  } cases[] = {
      {"downloads_page_downloading",
       [&] { set_downloading(); },
       {{"download_stats_state", "Download e instalação em andamento"},
        {"download_pause_label", "PAUSAR DOWNLOAD"},
        {"download_stat_network_value", "3.2 MB/s"},
        {"peak_rate_note", "• Pico: 4.1 MB/s"},
        {"download_stat_disk_value", "5.0 MB/s"},
        {"download_stat_progress_value", "84.0 MB de 200.0 MB"},
        {"download_stat_time_value", "36s restantes"},
        {"current_download_title", "Cofre"},
        {"current_download_status", "Baixando arquivos..."},
        {"current_download_message", "Arquivo 12 de 40"},
        {"current_download_percent", "42% concluído"},
        {"current_download_bytes", "84.0 MB / 200.0 MB • 36s restantes"},
        {"current_download_cancel_label", "CANCELAR"}},
       colors::name<colors::kBlueDark>},
      {"downloads_page_paused",
       [&] { set_paused(); },
       {{"download_stats_state", "Download pausado"},
        {"download_pause_label", "RETOMAR DOWNLOAD"},
        {"download_stat_network_value", "0 B/s"},
        {"peak_rate_note", "• Pico: 4.1 MB/s"},
        {"download_stat_disk_value", "0 B/s"},
        {"download_stat_progress_value", "84.0 MB de 200.0 MB"},
        {"download_stat_time_value", "Pausado"},
        {"current_download_title", "Cofre"},
        {"current_download_status", "Download pausado"},
        {"current_download_message", "Pausado pelo usuário. Clique em RETOMAR para continuar."},
        {"current_download_percent", "42% concluído"},
        {"current_download_bytes", "84.0 MB / 200.0 MB • Pausado"},
        {"current_download_cancel_label", "CANCELAR"}},
       colors::name<colors::kAmber>},
  };
  // The cases share one window. They do not depend on their order, because set_paused runs
  // set_downloading first and so writes the full state itself.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shot);
    c.apply();
    h::polish();
    // A running or a paused download is enough to hide the empty state, with no queue set.
    EXPECT_EQ(find("downloads_empty_state"), nullptr);
    EXPECT_EQ(text("download_stats_title"), "GERENCIADOR DE DOWNLOADS");
    for (const auto& [name, expected] : c.texts) EXPECT_EQ(text(name), q(expected)) << name;
    auto* fill = find("current_download_fill");
    auto* track = find("current_download_track");
    // Fatal, since both widths are read next.
    ASSERT_TRUE(fill && track);
    // The share is the same in both cases, because pausing keeps the progress. On a 1000 px track
    // the fill would be 420 px, give or take half a pixel.
    EXPECT_NEAR(fill->width(), track->width() * 0.42, 0.5);
    // Colour is what sets the two bars apart: blue while running, amber while paused.
    EXPECT_EQ(h::color_of(fill).name(), c.fill_colour);
    // The picture comes after the checks, with the same state still on screen.
    h::grab(win->window(), c.shot);
  }
}

}  // namespace
