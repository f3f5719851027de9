// The downloads page in the real main window, offscreen: which sections show for each download
// state, the statistics card's values and colours, the current download card's bar, percentage,
// bytes line and accessible labels, the queue and completed rows with models the test sets, the
// side margin, the actions it forwards to the main window callbacks, and screenshots.
#include <QQuickItem>
#include <QQuickWindow>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/ui/animation_clock.h"
#include "support/ui/harness.h"
#include "ui/download_item.h"
#include "ui/row_model.h"
#include "ui/windows/main_window.h"

namespace ui = halvolauncher::ui;
namespace h = halvotest::ui;

int main(int argc, char** argv) { return h::run_ui_tests(argc, argv); }

namespace {

QString q(const char* s) { return QString::fromUtf8(s); }

std::shared_ptr<QAbstractItemModel> rows_of(std::vector<ui::DownloadItem> rows) {
  auto model = std::make_shared<ui::RowModel<ui::DownloadItem>>();
  model->set_rows(std::move(rows));
  return model;
}

class DownloadsPage : public ::testing::Test {
 protected:
  void SetUp() override {
    auto w = ui::MainWindow::create();
    ASSERT_TRUE(w.has_value()) << w.error().chain();
    win.emplace(std::move(*w));
    win->window()->resize(1280, 760);
    win->show();
    ASSERT_TRUE(h::show_and_expose(win->window()));
    h::hover_away(win->window(), {5, 5});
    open_page();
  }
  void open_page() {
    win->set_current_page(1);
    win->set_current_page(4);
    ASSERT_NE(page(), nullptr);
    ASSERT_TRUE(h::wait_until([&] { return page()->opacity() == 1.0; }));
  }
  QQuickItem* page() {
    auto* l = h::find_item(win->window(), "downloads_page");
    return l ? l->property("item").value<QQuickItem*>() : nullptr;
  }
  QQuickItem* find(const char* name) { return h::find_item(page(), q(name)); }
  QString text(const char* name) {
    auto* it = find(name);
    return it ? h::text_of(it) : QStringLiteral("<absent>");
  }
  QString colour(const char* name, const char* property = "color") {
    auto* it = find(name);
    return it ? h::color_of(it, property).name(QColor::HexArgb) : QStringLiteral("<absent>");
  }
  void set_downloading() {
    win->set_download_game_id("vault-run");
    win->set_download_game_name("Cofre");
    win->set_download_active(true);
    win->set_download_paused(false);
    win->set_download_progress(0.42f);
    win->set_download_network_rate("3.2 MB/s");
    win->set_download_disk_rate("5.0 MB/s");
    win->set_download_peak_rate("4.1 MB/s");
    win->set_download_bytes_done("84.0 MB");
    win->set_download_bytes_total("200.0 MB");
    win->set_download_time_left("36s restantes");
    win->set_download_status_text("Baixando arquivos...");
    win->set_download_status_message("Arquivo 12 de 40");
    h::settle();
  }
  void set_paused() {
    set_downloading();
    win->set_download_active(false);
    win->set_download_paused(true);
    win->set_download_network_rate("0 B/s");
    win->set_download_disk_rate("0 B/s");
    win->set_download_time_left("Pausado");
    win->set_download_status_text("Download pausado");
    win->set_download_status_message("Pausado pelo usuário. Clique em RETOMAR para continuar.");
    h::settle();
  }
  std::optional<ui::MainWindow> win;
};

TEST_F(DownloadsPage, SectionsAndStatisticsFollowTheDownloadState) {
  struct Case {
    const char* what;
    bool active;
    bool paused;
    bool figures;  // the handlers' texts of a running download (else all empty)
    const char* state_text;
    const char* state_colour;
    const char* network;
    const char* network_colour;
    const char* disk;
    const char* progress;
    const char* time;
    const char* time_colour;
    const char* pause_label;  // "" = no button
    const char* peak;         // "" = no note
  } cases[] = {
      {"idle since start", false, false, false, "Todos os jogos estão atualizados", "#ffa3a3a3",
       "0 B/s", "#ffd9d9d9", "0 B/s", "0 B / 0 B", "--", "#ffd9d9d9", "", ""},
      {"just started, no progress yet", true, false, false, "Download e instalação em andamento",
       "#ff60a5fa", "0 B/s", "#ff60a5fa", "0 B/s", "0 B de 0 B", "Calculando...", "#ffd9d9d9",
       "PAUSAR DOWNLOAD", ""},
      {"downloading", true, false, true, "Download e instalação em andamento", "#ff60a5fa",
       "3.2 MB/s", "#ff60a5fa", "5.0 MB/s", "84.0 MB de 200.0 MB", "36s restantes", "#ffd9d9d9",
       "PAUSAR DOWNLOAD", "• Pico: 4.1 MB/s"},
      {"paused", false, true, true, "Download pausado", "#ffa3a3a3", "0 B/s", "#ffd9d9d9", "0 B/s",
       "84.0 MB de 200.0 MB", "Pausado", "#fff59e0b", "RETOMAR DOWNLOAD", "• Pico: 4.1 MB/s"},
      {"paused and active", true, true, true, "Download e instalação em andamento", "#ff60a5fa",
       "3.2 MB/s", "#ff60a5fa", "5.0 MB/s", "84.0 MB de 200.0 MB", "Pausado", "#fff59e0b",
       "RETOMAR DOWNLOAD", "• Pico: 4.1 MB/s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (auto setter :
         {&ui::MainWindow::set_download_network_rate, &ui::MainWindow::set_download_disk_rate,
          &ui::MainWindow::set_download_peak_rate, &ui::MainWindow::set_download_bytes_done,
          &ui::MainWindow::set_download_bytes_total, &ui::MainWindow::set_download_time_left})
      (*win.*setter)("");
    if (c.figures) set_downloading();
    if (!c.figures && c.active) win->set_download_network_rate("0 B/s");
    win->set_download_active(c.active);
    win->set_download_paused(c.paused);
    if (c.figures && !c.active) {
      win->set_download_network_rate("0 B/s");
      win->set_download_disk_rate("0 B/s");
    }

    EXPECT_EQ(text("download_stats_title"), "GERENCIADOR DE DOWNLOADS");
    EXPECT_EQ(text("download_stats_state"), q(c.state_text));
    EXPECT_EQ(colour("download_stats_state"), c.state_colour);
    EXPECT_EQ(text("download_stat_network_value"), q(c.network));
    EXPECT_EQ(colour("download_stat_network_value"), c.network_colour);
    EXPECT_EQ(text("download_stat_disk_value"), q(c.disk));
    EXPECT_EQ(text("download_stat_progress_value"), q(c.progress));
    EXPECT_EQ(text("download_stat_time_value"), q(c.time));
    EXPECT_EQ(colour("download_stat_time_value"), c.time_colour);
    EXPECT_EQ(text("download_pause_label"),
              *c.pause_label ? q(c.pause_label) : QStringLiteral("<absent>"));
    EXPECT_EQ(text("peak_rate_note"), *c.peak ? q(c.peak) : QStringLiteral("<absent>"));
    const bool present = c.active || c.paused;
    EXPECT_EQ(find("current_download_card") != nullptr, present);
    EXPECT_EQ(find("downloads_empty_state") != nullptr, !present);
  }
}

TEST_F(DownloadsPage, TheStatisticsCardAndEmptyStateKeepTheirLayout) {
  auto* card = find("download_stats_card");
  auto* content = find("download_stats_content");
  ASSERT_TRUE(card && content);
  const QRectF c = h::scene_rect(card);
  const QRectF in = h::scene_rect(content);
  // 20 px padding on every side, the card at the 24 px margin, 24 px below the top.
  EXPECT_EQ(in.left() - c.left(), 20);
  EXPECT_EQ(c.right() - in.right(), 20);
  EXPECT_EQ(in.top() - c.top(), 20);
  EXPECT_EQ(c.bottom() - in.bottom(), 20);
  EXPECT_EQ(c.left(), 24);
  EXPECT_EQ(c.width(), 1280 - 48);
  EXPECT_EQ(c.top() - h::scene_rect(page()).top(), 24);
  EXPECT_EQ(h::color_of(card).name(), "#1b1b1b");
  EXPECT_EQ(h::color_of(card, "border.color").name(), "#262626");
  EXPECT_EQ(card->property("radius").toReal(), 8);
  // Header: the 36 px tile; the four columns left to right with 1 px separators between them.
  EXPECT_EQ(h::scene_rect(find("download_stats_icon_tile")).size(), QSizeF(36, 36));
  EXPECT_EQ(colour("download_stats_icon_tile"), "#261d4ed8");
  EXPECT_EQ(colour("download_stats_icon_tile", "border.color"), "#663b82f6");
  const char* columns[] = {"download_stat_network", "download_stat_disk", "download_stat_progress",
                           "download_stat_time"};
  const char* labels[] = {"TAXA DE REDE", "TAXA DE DISCO", "PROGRESSO TOTAL", "TEMPO RESTANTE"};
  qreal last = 0;
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(labels[i]);
    const QRectF col = h::scene_rect(find(columns[i]));
    EXPECT_GT(col.left(), last);
    last = col.left();
    const std::string label = std::string(columns[i]) + "_label";
    EXPECT_EQ(text(label.c_str()), q(labels[i]));
    EXPECT_EQ(colour(label.c_str()), "#ff6f6f6f");
  }
  for (const char* sep :
       {"download_stats_separator_1", "download_stats_separator_2", "download_stats_separator_3"})
    EXPECT_EQ(h::scene_rect(find(sep)).width(), 1) << sep;
  EXPECT_EQ(h::scene_rect(find("download_stats_divider")).height(), 1);

  // The empty state: 180 high, 24 below the card, its texts and the full-width button.
  auto* empty = find("downloads_empty_state");
  ASSERT_NE(empty, nullptr);
  const QRectF e = h::scene_rect(empty);
  EXPECT_EQ(e.height(), 180);
  EXPECT_EQ(e.top() - c.bottom(), 24);
  EXPECT_EQ(e.width(), c.width());
  EXPECT_EQ(text("downloads_empty_title"), "Nenhum download ou atualização na fila");
  EXPECT_EQ(text("downloads_empty_subtitle"),
            "Todos os seus jogos estão atualizados e prontos para jogar.");
  EXPECT_EQ(text("downloads_empty_button_label"), "VER MINHA BIBLIOTECA");
  EXPECT_EQ(colour("downloads_empty_icon"), "#ff22c55e");
  EXPECT_EQ(h::scene_rect(find("downloads_empty_tile")).size(), QSizeF(48, 48));
  const QRectF b = h::scene_rect(find("downloads_empty_button"));
  EXPECT_EQ(b.height(), 32);
  EXPECT_EQ(b.width(), e.width());
  EXPECT_EQ(colour("downloads_empty_button"), "#ff1d4ed8");
  h::hover(find("downloads_empty_button"));
  h::settle(150);
  EXPECT_EQ(colour("downloads_empty_button"), "#ff1d4ed8");
  h::grab(win->window(), "downloads_page_empty");
}

TEST_F(DownloadsPage, TheSideMarginCentresTheColumnOnWideWindows) {
  struct Case {
    int width;
    qreal margin;
  } cases[] = {{1000, 24}, {1300, 24}, {1600, 160}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    win->window()->resize(c.width, 760);
    h::settle();
    const QRectF card = h::scene_rect(find("download_stats_card"));
    EXPECT_EQ(card.left(), c.margin);
    EXPECT_EQ(card.width(), page()->width() - 2 * c.margin);
    EXPECT_EQ(h::scene_rect(find("downloads_empty_state")).width(), card.width());
  }
}

TEST_F(DownloadsPage, TheCurrentDownloadCardShowsTheDownloadsOwnLines) {
  set_downloading();
  ASSERT_NE(find("current_download_card"), nullptr);
  EXPECT_EQ(text("current_download_heading"), "EM ANDAMENTO");
  EXPECT_EQ(text("current_download_title"), "Cofre");
  EXPECT_EQ(text("current_download_status"), "Baixando arquivos...");
  EXPECT_EQ(text("current_download_message"), "Arquivo 12 de 40");
  EXPECT_EQ(text("current_download_bytes"), "84.0 MB / 200.0 MB • 36s restantes");
  // The selected game's panel is not what the card shows.
  win->set_game_status_title("Pronto para jogar");
  EXPECT_EQ(text("current_download_status"), "Baixando arquivos...");
  win->set_download_status_message("");
  EXPECT_EQ(find("current_download_message"), nullptr);
  win->set_download_status_message("Outra linha");
  EXPECT_EQ(text("current_download_message"), "Outra linha");

  struct Progress {
    float value;
    const char* percent;
    qreal fill_share;
  } progress[] = {{0.125f, "13% concluído", 0.125},
                  {0.994f, "99% concluído", 0.994},
                  {0.995f, "100% concluído", 0.995},
                  {1.5f, "100% concluído", 1},
                  {-0.2f, "0% concluído", 0}};
  const qreal track = h::scene_rect(find("current_download_track")).width();
  const QRectF box = h::scene_rect(find("current_download_box"));
  EXPECT_EQ(track, box.width() - 40);
  for (const auto& p : progress) {
    SCOPED_TRACE(p.value);
    win->set_download_progress(p.value);
    h::settle();
    EXPECT_EQ(text("current_download_percent"), q(p.percent));
    EXPECT_NEAR(find("current_download_fill")->width(), track * p.fill_share, 0.01);
    EXPECT_EQ(colour("current_download_fill"), "#ff1d4ed8");
  }

  struct Bytes {
    const char* done;
    const char* total;
    const char* eta;
    bool paused;
    const char* line;
  } bytes[] = {{"1.0 MB", "2.0 MB", "", false, "1.0 MB / 2.0 MB"},
               {"", "", "", false, "0 B / 0 B"},
               {"1.0 MB", "2.0 MB", "5s restantes", true, "1.0 MB / 2.0 MB • Pausado"},
               {"1.0 MB", "2.0 MB", "Validando...", false, "1.0 MB / 2.0 MB • Validando..."}};
  for (const auto& b : bytes) {
    SCOPED_TRACE(b.line);
    win->set_download_bytes_done(b.done);
    win->set_download_bytes_total(b.total);
    win->set_download_time_left(b.eta);
    win->set_download_paused(b.paused);
    h::settle();
    EXPECT_EQ(text("current_download_bytes"), q(b.line));
    EXPECT_EQ(colour("current_download_fill"), b.paused ? "#fff59e0b" : "#ff1d4ed8");
  }
}

TEST_F(DownloadsPage, TheCurrentDownloadCardAnswersWithItsLabels) {
  set_downloading();
  struct Case {
    const char* name;
    QAccessible::Role role;
    const char* label;
  } cases[] = {
      {"current_download_heading", QAccessible::StaticText, "EM ANDAMENTO"},
      {"current_download_title", QAccessible::StaticText, "Cofre"},
      {"current_download_status", QAccessible::StaticText, "Baixando arquivos..."},
      {"current_download_message", QAccessible::StaticText, "Arquivo 12 de 40"},
      {"current_download_cancel", QAccessible::Button, "CANCELAR"},
      {"current_download_cancel_label", QAccessible::StaticText, "CANCELAR"},
      {"current_download_percent", QAccessible::StaticText, "42% concluído"},
      {"current_download_bytes", QAccessible::StaticText, "84.0 MB / 200.0 MB • 36s restantes"},
      {"download_stats_title", QAccessible::StaticText, "GERENCIADOR DE DOWNLOADS"},
      {"download_pause_label", QAccessible::StaticText, "PAUSAR DOWNLOAD"},
      {"peak_rate_note", QAccessible::StaticText, "• Pico: 4.1 MB/s"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* it = find(c.name);
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(h::accessible_role(it), c.role);
    EXPECT_EQ(h::accessible_text(it), q(c.label));
  }
  // A label that comes from a property is read when asked.
  win->set_download_game_name("Outro Jogo");
  EXPECT_EQ(h::accessible_text(find("current_download_title")), "Outro Jogo");
  // Icons are graphics without a name.
  for (const char* icon : {"current_download_icon", "current_download_cancel_icon",
                           "download_stats_icon", "download_pause_icon"}) {
    EXPECT_EQ(h::accessible_role(find(icon)), QAccessible::Graphic) << icon;
    EXPECT_EQ(h::accessible_text(find(icon)), "") << icon;
  }
}

TEST_F(DownloadsPage, TheCancelButtonTurnsRedOnHoverAndCancelsInOneClick) {
  set_downloading();
  int cancels = 0;
  win->on_cancel_download([&] { ++cancels; });
  auto* cancel = find("current_download_cancel");
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->height(), 32);
  EXPECT_EQ(colour("current_download_cancel"), "#ff1b1b1b");
  EXPECT_EQ(colour("current_download_cancel", "border.color"), "#ff383838");
  EXPECT_EQ(colour("current_download_cancel_label"), "#ffa3a3a3");
  h::hover(cancel);
  EXPECT_EQ(colour("current_download_cancel", "border.color"), "#87ef4444");
  EXPECT_EQ(colour("current_download_cancel_label"), "#ffef4444");
  EXPECT_EQ(colour("current_download_cancel_icon"), "#ffef4444");
  ASSERT_TRUE(h::wait_until([&] { return colour("current_download_cancel") == "#21ef4444"; }));
  h::click(cancel);
  EXPECT_EQ(cancels, 1);
}

TEST_F(DownloadsPage, ThePauseButtonFlipsWithThePauseAndRaisesTheToggle) {
  int toggles = 0;
  win->on_toggle_download_pause([&] { ++toggles; });
  set_downloading();
  auto* button = find("download_pause_button");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->height(), 32);
  EXPECT_EQ(button->width(), find("download_pause_label")->implicitWidth() + 48);
  EXPECT_EQ(colour("download_pause_button", "border.color"), "#873b82f6");
  EXPECT_EQ(colour("download_pause_icon"), "#ff60a5fa");
  const QString pause_svg = find("download_pause_icon")->property("svg").toString();
  // The button sits at the right end of the header row.
  const QRectF header = h::scene_rect(find("download_stats_header"));
  EXPECT_NEAR(h::scene_rect(button).right(), header.right(), 1);
  h::click(button);
  EXPECT_EQ(toggles, 1);
  set_paused();
  EXPECT_EQ(text("download_pause_label"), "RETOMAR DOWNLOAD");
  EXPECT_NE(find("download_pause_icon")->property("svg").toString(), pause_svg);
  EXPECT_NE(find("current_download_card"), nullptr);
  h::click(find("download_pause_button"));
  EXPECT_EQ(toggles, 2);
  win->set_download_paused(false);
  h::settle();
  EXPECT_EQ(find("download_pause_button"), nullptr);
  EXPECT_EQ(find("current_download_card"), nullptr);
  EXPECT_NE(find("downloads_empty_state"), nullptr);
}

TEST_F(DownloadsPage, QueueAndCompletedRowsFollowTheirCountsAndModels) {
  win->set_download_queue(rows_of({{.game_id = "a", .title = "Alfa", .detail = "1.2 GB"},
                                   {.game_id = "b", .title = "Beta", .status = "Pausado"}}));
  win->set_completed_downloads(rows_of({{.game_id = "c", .title = "Gama"}}));
  // Rows without a count: no section.
  EXPECT_EQ(find("download_queue_section"), nullptr);
  EXPECT_EQ(find("completed_downloads_section"), nullptr);

  win->set_download_queue_count(3);
  win->set_completed_download_count(2);
  h::settle();
  EXPECT_EQ(text("download_queue_heading"), "AGUARDANDO NA FILA (3)");
  EXPECT_EQ(text("completed_downloads_heading"), "CONCLUÍDOS RECENTEMENTE (2)");
  EXPECT_EQ(colour("download_queue_heading"), "#ffa3a3a3");
  // A queue hides the empty state; the completed list does not.
  EXPECT_EQ(find("downloads_empty_state"), nullptr);
  auto* q0 = find("download_queue_row_0");
  auto* q1 = find("download_queue_row_1");
  auto* c0 = find("completed_download_row_0");
  ASSERT_TRUE(q0 && q1 && c0);
  EXPECT_EQ(h::find_items(page(), "download_queue_title").size(), 2);
  EXPECT_EQ(h::text_of(h::find_item(q0, "download_queue_status")), "Na fila de download");
  EXPECT_EQ(h::text_of(h::find_item(q1, "download_queue_status")), "Pausado");
  EXPECT_EQ(h::text_of(h::find_item(q0, "download_queue_detail")), "1.2 GB");
  EXPECT_EQ(h::text_of(h::find_item(q0, "download_queue_button_label")), "BAIXAR AGORA");
  EXPECT_EQ(h::text_of(h::find_item(c0, "completed_download_title")), "Gama");
  EXPECT_EQ(h::text_of(h::find_item(c0, "completed_download_status")),
            "Atualizado e pronto para jogar");
  for (auto* row : {q0, q1, c0}) {
    EXPECT_EQ(row->height(), 58);
    EXPECT_EQ(h::color_of(row).name(), "#1b1b1b");
    EXPECT_EQ(h::color_of(row, "border.color").name(), "#262626");
  }
  EXPECT_EQ(h::scene_rect(q1).top() - h::scene_rect(q0).bottom(), 12);
  // Queue button: grey, blue under the pointer; the completed button stays green.
  auto* queue_button = h::find_item(q1, "download_queue_button");
  EXPECT_EQ(h::color_of(queue_button).name(), "#222222");
  EXPECT_EQ(h::scene_rect(queue_button).top(), h::scene_rect(q1).top());
  h::hover(queue_button);
  ASSERT_TRUE(h::wait_until([&] { return h::color_of(queue_button).name() == "#1d4ed8"; }));
  auto* play_button = h::find_item(c0, "completed_download_button");
  h::hover(play_button);
  h::settle(150);
  EXPECT_EQ(h::color_of(play_button).name(), "#16a34a");
  h::grab(win->window(), "downloads_page_queue_and_completed");

  // "BAIXAR AGORA" raises start_download with its row's game; "JOGAR" selects, shows the
  // library, then plays.
  std::vector<std::string> calls;
  win->on_start_download([&](const std::string& id) { calls.push_back("start " + id); });
  win->on_select_game([&](const std::string& id) {
    calls.push_back("select " + id + " page " + std::to_string(win->get_current_page()));
  });
  win->on_play_game(
      [&] { calls.push_back("play page " + std::to_string(win->get_current_page())); });
  h::click(queue_button);
  h::click(play_button);
  EXPECT_EQ(calls, (std::vector<std::string>{"start b", "select c page 4", "play page 1"}));
  EXPECT_EQ(win->get_current_page(), 1);
  h::settle();
  EXPECT_EQ(page(), nullptr);
}

TEST_F(DownloadsPage, TheEmptyStateShowsTheLibraryAndTouchesNoDownload) {
  int raised = 0;
  win->on_toggle_download_pause([&] { ++raised; });
  win->on_cancel_download([&] { ++raised; });
  win->on_start_download([&](const std::string&) { ++raised; });
  h::click(find("downloads_empty_button"));
  EXPECT_EQ(win->get_current_page(), 1);
  EXPECT_EQ(raised, 0);
}

TEST_F(DownloadsPage, ATallColumnScrollsAndAFreshVisitStartsAtTheTop) {
  std::vector<ui::DownloadItem> rows;
  for (int i = 0; i < 12; ++i)
    rows.push_back({.game_id = "g" + std::to_string(i), .title = "Jogo " + std::to_string(i)});
  win->set_download_queue(rows_of(rows));
  win->set_download_queue_count(12);
  h::settle();
  auto flickable = [&] {
    return find("downloads_scroll")->property("contentItem").value<QQuickItem*>();
  };
  ASSERT_NE(flickable(), nullptr);
  const qreal content = flickable()->property("contentHeight").toReal();
  EXPECT_GT(content, page()->height());
  flickable()->setProperty("contentY", content - page()->height());
  h::settle();
  EXPECT_GT(flickable()->property("contentY").toReal(), 0);
  open_page();
  EXPECT_EQ(flickable()->property("contentY").toReal(), 0);
}

TEST_F(DownloadsPage, Screenshots) {
  set_downloading();
  h::settle();
  h::grab(win->window(), "downloads_page_downloading");
  set_paused();
  h::settle();
  h::grab(win->window(), "downloads_page_paused");
}

}  // namespace

// Every visit fades the page in from 0 to 1 over 160 ms along the ease-out curve
// cubic-bezier(0, 0, 0.58, 1), sampled at set animation times.
TEST_F(DownloadsPage, EveryVisitFadesInAlongTheEaseOutCurve) {
  h::AnimationClock clock;
  for (int visit = 0; visit < 2; ++visit) {
    SCOPED_TRACE(visit);
    win->set_current_page(1);
    win->set_current_page(4);
    ASSERT_NE(page(), nullptr);
    h::expect_ease_out_fade_in(
        clock, [&] { return page()->opacity(); }, 160);
    clock.step(100);
  }
}

// The width the statistics row has after its separators and spacings goes to its four columns
// in equal shares on top of each column's preferred width, whatever the values' lengths.
TEST_F(DownloadsPage, TheStatisticsColumnsShareTheSpareWidthEqually) {
  const char* columns[] = {"download_stat_network", "download_stat_disk", "download_stat_progress",
                           "download_stat_time"};
  struct Case {
    int window_width;
    const char* network;
    const char* bytes_total;
  } cases[] = {
      {1280, "3.2 MB/s", "200.0 MB"}, {1000, "123.4 MB/s", "1.2 GB"}, {1600, "0 B/s", "88.8 GB"}};
  set_downloading();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.window_width);
    win->window()->resize(c.window_width, 760);
    win->set_download_network_rate(c.network);
    win->set_download_bytes_total(c.bytes_total);
    h::settle();
    const QRectF row = h::scene_rect(find("download_stats_row"));
    qreal used = 3 * 1 + 6 * 24;
    qreal share = -1;
    for (const char* name : columns) {
      SCOPED_TRACE(name);
      auto* col = find(name);
      ASSERT_NE(col, nullptr);
      const qreal preferred = col->property("natural_width").toReal();
      ASSERT_GT(preferred, 0);
      used += col->width();
      const qreal extra = col->width() - preferred;
      if (share < 0) share = extra;
      EXPECT_NEAR(extra, share, 1.01);  // the layout snaps to whole pixels
      EXPECT_EQ(h::scene_rect(col).height(), row.height());
    }
    EXPECT_GT(share, 0);
    EXPECT_NEAR(used, row.width(), 1.01);
  }
}
