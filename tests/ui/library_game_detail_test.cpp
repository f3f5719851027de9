// The library game detail page loaded under Xvfb on the main window's real state, driven as the
// library handlers drive it (their status updates write the state): texts, colours, slots and
// layout per state, the buttons' callbacks, the art banner, the cover slot and the achievements.
#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/session_host.h"
#include "context/app_state.h"
#include "context/handler_context.h"
#include "core/config/store.h"
#include "core/runtime.h"
#include "handlers/library/callbacks.h"
#include "handlers/library/view.h"
#include "platform/keys.h"
#include "support/game_server.h"
#include "support/temp_dir.h"
#include "support/temp_home.h"
#include "support/ui/animation_clock.h"
#include "support/ui/harness.h"
#include "ui/achievement_item.h"
#include "ui/library_folder_item.h"
#include "ui/row_model.h"
#include "ui/theme_colors.h"
#include "ui/windows/library_area.h"
#include "ui/windows/main_window.h"
#include "ui/windows/store_area.h"

namespace ui = halvolauncher::ui;
namespace lib = halvolauncher::handlers::library;
namespace h = halvotest::ui;
namespace hl = halvolauncher;
namespace fs = std::filesystem;
namespace colors = halvolauncher::ui::colors;
using namespace std::chrono_literals;

// Loads the library game detail page and compares what it shows with the state behind it. The
// first fixture fills a main window's state without its UI, hosts the page on that state and
// records callbacks as strings; its tests write state, let the layout settle and read items by
// name. The second fixture puts the real library handlers, a worker runtime and a local game
// server behind the same page, so that clicks install, verify and remove files on disk. The window
// object owns the state the page reads, so it must outlive the hosted page in both. The printers
// that come first make googletest show Qt strings and colours readably in failures.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
// Googletest finds PrintTo through the argument's namespace, so it must stand where the Qt types
// live. The format includes alpha, which lets a message tell two colours apart that differ in
// transparency alone.
inline void PrintTo(const QColor& c, std::ostream* os) {
  *os << c.name(QColor::HexArgb).toStdString();
}
QT_END_NAMESPACE

int main(int argc, char** argv) { return h::run_basic_loop_screenshot_tests(argc, argv); }

namespace {

// Builds a one-colour image in memory, so the art tests need no files and can recognise the
// picture by its colour. Inside this function h is the height and hides the namespace alias.
QImage picture(int w, int h, QColor c) {
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(c);
  return img;
}

// The number of folders matters more than their contents: the page offers the move button with two
// or more and drops it with one.
std::shared_ptr<ui::RowModel<ui::LibraryFolderItem>> folders(int n) {
  std::vector<ui::LibraryFolderItem> rows;
  for (int i = 0; i < n; ++i) {
    ui::LibraryFolderItem f;
    f.label = "Pasta " + std::to_string(i);
    f.path = "/jogos/" + std::to_string(i);
    rows.push_back(f);
  }
  auto m = std::make_shared<ui::RowModel<ui::LibraryFolderItem>>();
  m->set_rows(std::move(rows));
  return m;
}

// The first rows are the unlocked ones and row 1 alone carries a picture. With n 4 and unlocked 2,
// rows 0 and 1 are unlocked, 2 and 3 locked, and the picture sits on an unlocked row. A count of 0
// gives an empty model.
std::shared_ptr<ui::RowModel<ui::AchievementItem>> achievements(int n, int unlocked) {
  std::vector<ui::AchievementItem> rows;
  for (int i = 0; i < n; ++i) {
    ui::AchievementItem a;
    a.name = "Conquista " + std::to_string(i + 1);
    a.description = "Descrição da conquista " + std::to_string(i + 1);
    a.unlocked = i < unlocked;
    a.unlocked_text = a.unlocked ? "Desbloqueada em 02/03/2026" : "";
    // Row 0 covers the "less than one percent" text and the others count in tens, so row 3 reads
    // "30% dos jogadores". It is plain text to the page, and longer models may run past 100.
    a.percent_text = i == 0 ? "<1% dos jogadores" : std::to_string(10 * i) + "% dos jogadores";
    // The pictures' fills are the test's own colours, not the palette's.
    if (i == 1) a.icon = picture(64, 64, QColor("#8B5CF6"));
    rows.push_back(std::move(a));
  }
  auto m = std::make_shared<ui::RowModel<ui::AchievementItem>>();
  m->set_rows(std::move(rows));
  return m;
}

// Runs the page on the state alone, without handlers, so a test can set combinations directly and
// see exactly which callback a click raises.
class LibraryGameDetailUi : public ::testing::Test {
 protected:
  // Fills the state and installs the callbacks before the page is loaded, so its first layout
  // already has a selected game. Tests then change single fields from this common start.
  void SetUp() override {
    main.set_platform_name(std::string(halvolauncher::platform::keys::kContent));
    main.library().set_library_has_games(true);
    main.library().set_selected_game_id("nebula");
    main.set_selected_game_name("Nebula Drift");
    main.library().set_selected_game_version("1.4.2");
    main.library().set_selected_game_studio("Estrela Studio");
    main.library().set_selected_game_description(
        "Uma corrida entre planetas com naves que você mesmo monta, peça por peça.");
    main.library().set_selected_game_last_played("3 h 20 min");
    main.library().set_selected_game_library_label("Principal");
    main.library().set_selected_game_on_windows(true);
    main.library().set_selected_game_on_linux(true);
    main.library().set_selected_game_on_macos(false);
    // One folder is the starting point, so the move button is absent until a test supplies more.
    main.library().set_library_folders(folders(1));
    main.library().on_play_game([this] { raised.push_back("play"); });
    main.library().on_refresh_library([this] { raised.push_back("refresh"); });
    // Page numbers go into the text, which lets the store link's navigation and its later opening
    // of the game be checked as an ordered pair.
    main.on_navigate([this](ui::Page page) {
      raised.push_back("navigate:" + std::to_string(static_cast<int>(page)));
    });
    main.store().on_open_store_game_from_library(
        [this](std::string id) { raised.push_back("store:" + id); });
    main.library().on_open_game_folder([this] { raised.push_back("open_folder"); });
    main.library().on_recheck_selected_game([this] { raised.push_back("verify"); });
    main.library().on_open_move_install_dialog(
        [this](std::string id) { raised.push_back("move:" + id); });
    main.library().on_uninstall_game([this] { raised.push_back("uninstall"); });
    main.library().on_cancel_download([this] { raised.push_back("cancel"); });
    // The page is given a bare pointer to the state that main owns. The size of 1100 by 860 is the
    // basis of the positions the tests calculate.
    host.emplace(QStringLiteral("pages/library/LibraryGameDetail.qml"),
                 QVariantMap{{"state", QVariant::fromValue<QObject*>(&main.state())}},
                 QSizeF(1100, 860));
    ASSERT_NE(host->root(), nullptr);
    h::polish();
  }

  QQuickItem* find(const char* name) { return h::find_item(host->root(), QString(name)); }
  // A missing item yields a marker instead of an empty string, so comparing with "" still demands
  // that the item exists.
  QString text(const char* name) {
    auto* i = find(name);
    return i ? h::text_of(i) : QStringLiteral("<absent>");
  }
  // A missing item gives an invalid colour, which matches none of the expected ones. The second
  // argument reaches nested properties such as "border.color".
  QColor color(const char* name, const char* prop = "color") {
    auto* i = find(name);
    return i ? h::color_of(i, prop) : QColor();
  }
  // Gives a null rectangle for a missing item, so one that vanished shows up as a wrong size or
  // place and not as a crash.
  QRectF rect(const char* name) {
    auto* i = find(name);
    return i ? h::scene_rect(i) : QRectF();
  }
  // Scrolls the page until the item is inside the visible band, then clicks it.
  void click(const char* name) {
    // A fatal assertion inside reveal returns from reveal alone, which is why this function looks
    // the item up and asserts again.
    reveal(name);
    auto* i = find(name);
    ASSERT_NE(i, nullptr) << name;
    // The item's place once the scroll has been laid out, then one click there; what it raises
    // may arrive a little later on a loaded machine.
    QRectF last;
    // Counts polls whose rectangle equals the one before. Positions A, B, B, B give 0, 0, 1, 2, so
    // the click waits for three equal readings in a row.
    int same = 0;
    h::wait_until([&] {
      const QRectF now = h::scene_rect(i);
      same = now == last ? same + 1 : 0;
      last = now;
      return same >= 2;
    });
    // Remembers the length instead of assuming an empty list, so that the wait below recognises a
    // new call even if earlier ones were not cleared.
    const std::size_t before = raised.size();
    h::click(i);
    // The result is ignored on purpose: the show-all link and a disabled button raise nothing, and
    // for them this simply waits out the half second before the caller checks.
    h::wait_until([&] { return raised.size() > before; }, 500);
  }
  // Scrolls the page until the item is inside the visible band.
  void reveal(const char* name) {
    auto* i = find(name);
    ASSERT_NE(i, nullptr) << name;
    auto* flick = find("library_detail_scroll");
    const QRectF view = h::scene_rect(flick);
    const QRectF r = h::scene_rect(i);
    // An item already inside the band is left where it is, so the scroll position does not change
    // without need.
    if (r.bottom() > view.bottom() || r.top() < view.top()) {
      // Brings the item's top 20 px below the top of the band. With the band at 52, the item at
      // 900 and no scroll yet, contentY becomes 900 - 52 - 20 = 828 and the item lands at 72.
      // Negative results are raised to 0.
      const double y = flick->property("contentY").toDouble() + r.top() - view.top() - 20;
      flick->setProperty("contentY", std::max(0.0, y));
      h::polish();
    }
  }
  // Polls because backgrounds fade to their new colour; a single reading could catch a shade in
  // between.
  bool wait_color(const char* name, QColor want) {
    return h::wait_until([&] { return color(name) == want; });
  }

  // Declared before the host, so it is destroyed after it. The page holds a pointer into this
  // object's state.
  ui::MainWindow main = ui::MainWindow::create_without_ui();
  std::optional<h::ComponentHost> host;
  std::vector<std::string> raised;
};

// The page per state of the selected game, each set the way the library handlers set it.
TEST_F(LibraryGameDetailUi, EachStateShowsItsTextsColoursAndSlots) {
  // One state of the page: how to reach it and what must then be seen. The flag verify stands for
  // both the verify and the uninstall button, and notice also means that the whole action row is
  // absent.
  struct Case {
    const char* name;
    std::function<void(const ui::MainWindow&)> apply;
    QString title, message, action;
    QColor action_color, label_color;
    bool cancel, progress, notice, verify, chip_installed;
  };
  // The label is made by the handlers' own function, so this test checks that the page shows it
  // unchanged, not how it is worded.
  const QString install =
      QString::fromStdString(lib::pending_label(lib::PendingAction::install, "1.2 GB"));
  const QString resume =
      QString::fromStdString(lib::pending_label(lib::PendingAction::resume, "800 MB"));
  // The cases share one page, so each starts by clearing the download fields the case before may
  // have set. Without it the bar of "downloading" could remain in "installed".
  const auto base = [](const ui::MainWindow& w, bool installed) {
    w.library().set_selected_game_available(true);
    w.library().set_selected_game_installed(installed);
    w.library().set_download_active(false);
    w.library().set_download_paused(false);
    w.library().set_download_game_id("");
    w.library().set_download_progress(0);
  };
  const Case cases[] = {
      {"not_installed",
       [&](const ui::MainWindow& w) {
         base(w, false);
         lib::show_files_pending(w.library(), 12, "1.2 GB", install.toStdString(), false);
       },
       "12 arquivos pendentes para download", "Tamanho total do download: 1.2 GB", install,
       QColor(colors::kBlueSelection), QColor(colors::kWhite), false, false, false, false, false},
      {"downloading",
       [&](const ui::MainWindow& w) {
         base(w, false);
         // The bar and the cancel button need the download's game id to equal the selected
         // "nebula" as well as a running download.
         w.library().set_download_active(true);
         w.library().set_download_game_id("nebula");
         w.library().set_download_progress(0.4f);
         // The download's own texts reach the panel when the game is selected again.
         w.library().set_game_status_title("Outro jogo");
         w.library().set_game_status_message("");
         w.library().set_download_status_text("Baixando arquivos...");
         w.library().set_download_status_message("40% concluído");
         // Must replace the other game's title set above with the download's own status text and
         // message; the expected title is the status text, so a leftover title fails.
         lib::show_download_running(w.library());
       },
       "Baixando arquivos...", "40% concluído", "PAUSAR", QColor(colors::kRed),
       QColor(colors::kWhite), true, true, false, false, false},
      {"paused",
       [&](const ui::MainWindow& w) {
         // The last argument of show_files_pending is true here and false for the game that is not
         // installed. This case expects the bar and the cancel button even though download_active
         // stays false.
         base(w, false);
         w.library().set_download_game_id("nebula");
         w.library().set_download_progress(0.4f);
         lib::show_files_pending(w.library(), 5, "800 MB", resume.toStdString(), true);
       },
       "5 arquivos pendentes para download", "Tamanho total do download: 800 MB", resume,
       QColor(colors::kBlueSelection), QColor(colors::kWhite), true, true, false, false, false},
      {"installed",
       [&](const ui::MainWindow& w) {
         base(w, true);
         lib::show_up_to_date(w.library());
       },
       "Todos os arquivos atualizados!", "Pronto para iniciar", "JOGAR", QColor(colors::kGreen),
       QColor(colors::kWhite), false, false, false, true, true},
      {"unavailable",
       [&](const ui::MainWindow& w) {
         // Without a version for this system the action row gives way to the notice, while the big
         // button stays with a muted label and the platform in its text.
         base(w, false);
         lib::show_version_unavailable(w.library(), "Nebula Drift",
                                       halvolauncher::platform::keys::kContent);
       },
       "Versão não disponível", "O jogo Nebula Drift ainda não possui versão para linux.",
       "INDISPONÍVEL (linux)", QColor(colors::kLine), QColor(colors::kMuted), false, false, true,
       false, false},
      {"check_failed",
       [&](const ui::MainWindow& w) {
         // The game is installed, so a failed check may change the status and the button but must
         // leave verify, uninstall and the installed chip in place.
         base(w, true);
         lib::show_connection_failed(w.library(), "Tempo esgotado ao contatar o servidor");
       },
       "Falha na conexão com o servidor", "Tempo esgotado ao contatar o servidor",
       "TENTAR NOVAMENTE", QColor(colors::kBlueSelection), QColor(colors::kWhite), false, false,
       false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.apply(main);
    h::polish();
    EXPECT_EQ(text("library_status_title"), c.title);
    EXPECT_EQ(text("library_status_line"), c.message);
    EXPECT_EQ(text("library_action_label"), c.action);
    // The accessible text must change together with the visible one, or a screen reader would
    // announce the previous state's action.
    EXPECT_EQ(h::accessible_text(find("library_action_label")), c.action);
    // Waiting here also carries the test past the button's fade, since the colour still starts
    // from the previous case.
    EXPECT_TRUE(wait_color("library_action_button", c.action_color))
        << color("library_action_button").name().toStdString();
    EXPECT_EQ(color("library_action_label"), c.label_color);
    EXPECT_EQ(find("library_cancel_button") != nullptr, c.cancel);
    EXPECT_EQ(find("library_progress_bar") != nullptr, c.progress);
    EXPECT_EQ(find("library_platform_notice") != nullptr, c.notice);
    EXPECT_EQ(find("library_action_row") != nullptr, !c.notice);
    EXPECT_EQ(find("library_action_verify") != nullptr, c.verify);
    EXPECT_EQ(find("library_action_uninstall") != nullptr, c.verify);
    EXPECT_EQ(text("library_status_chip_text"),
              c.chip_installed ? "INSTALADO & PRONTO" : "PRONTO PARA INSTALAR");
    EXPECT_EQ(
        color("library_status_chip_text"),
        QColor(c.chip_installed ? colors::name<colors::kGreen> : colors::name<colors::kBlueLight>));
    auto* state_box = find("library_info_state");
    ASSERT_NE(state_box, nullptr);
    // The value item has the same name in each info box, so it is searched below the state box.
    auto* value = h::find_item(state_box, "library_info_box_value");
    EXPECT_EQ(h::text_of(value), c.chip_installed ? "Instalado" : "Não instalado");
    EXPECT_EQ(h::color_of(value), QColor(c.chip_installed ? colors::name<colors::kGreen>
                                                          : colors::name<colors::kRedLight>));
    if (c.notice) {
      EXPECT_EQ(text("library_platform_notice_text"),
                "A versão deste jogo para o seu sistema (linux) ainda não foi lançada.");
      EXPECT_EQ(rect("library_platform_notice").height(), 38);
      EXPECT_EQ(rect("library_platform_notice_text").x() - rect("library_platform_notice").x(), 36);
    }
    if (c.progress) {
      const QRectF track = rect("library_progress_track");
      EXPECT_EQ(track.height(), 8);
      // The bar has margins of 24 on both sides. That leaves 1100 - 48 = 1052 px, and a progress
      // of 0.4 fills 420.8 of them.
      EXPECT_EQ(track.x(), 24);
      EXPECT_EQ(track.width(), 1100 - 48);
      EXPECT_NEAR(rect("library_progress_fill").width(), track.width() * 0.4, 0.5);
    }
    if (c.cancel) {
      EXPECT_EQ(text("library_cancel_label"), "CANCELAR");
      EXPECT_EQ(color("library_cancel_button"), QColor(colors::kRed));
      EXPECT_EQ(rect("library_cancel_button").height(), 48);
      EXPECT_GE(rect("library_cancel_button").width(), 150);
      // The two buttons sit 12 px apart, with the action button held at the right margin, so the
      // cancel button appears to its left without moving it.
      EXPECT_NEAR(rect("library_action_button").x() - rect("library_cancel_button").right(), 12,
                  0.5);
    }
    EXPECT_NEAR(rect("library_action_button").right(), 1100 - 24, 0.5);
    h::grab(host->window(), std::string("library_detail_") + c.name);
  }
}

// A download or verification of another game leaves the progress bar and "CANCELAR" away.
TEST_F(LibraryGameDetailUi, ProgressAndCancelFollowOnlyTheSelectedGame) {
  main.library().set_download_active(true);
  // The download belongs to another id than the selected "nebula", so a running download alone
  // must not bring up the bar.
  main.library().set_download_game_id("outro");
  h::polish();
  EXPECT_EQ(find("library_progress_bar"), nullptr);
  EXPECT_EQ(find("library_cancel_button"), nullptr);
  main.library().set_download_game_id("nebula");
  h::polish();
  EXPECT_NE(find("library_progress_bar"), nullptr);
  EXPECT_NE(find("library_cancel_button"), nullptr);
  // The id still names the selected game here. An id without an active or paused download must not
  // keep the bar.
  main.library().set_download_active(false);
  h::polish();
  EXPECT_EQ(find("library_progress_bar"), nullptr);
  // Three of four files checked is 0.75, so the fill is 1052 * 0.75 = 789 px. Verification shows
  // the bar but offers no cancel button.
  lib::show_verify_progress(main.library(), "data/level1.pak", 3, 4);
  h::polish();
  EXPECT_NE(find("library_progress_bar"), nullptr);
  EXPECT_EQ(find("library_cancel_button"), nullptr);
  EXPECT_EQ(text("library_status_title"), "Verificando arquivos: 3/4");
  EXPECT_NEAR(rect("library_progress_fill").width(), (1100 - 48) * 0.75, 0.5);
  // Another game's download figures do not move the verification's bar.
  main.library().set_download_progress(0.1f);
  h::polish();
  EXPECT_NEAR(rect("library_progress_fill").width(), (1100 - 48) * 0.75, 0.5);
  // A fraction out of range is drawn within the track.
  main.library().set_verify_progress(1.7f);
  h::polish();
  // A figure of 1.7 would be about 1788 px wide; the fill has to stop at the track's 1052.
  EXPECT_NEAR(rect("library_progress_fill").width(), 1100 - 48, 0.5);
  // The selected game's own download shows the download's figure.
  main.library().set_download_game_id("nebula");
  // Verification progress is still set, so this shows which figure wins: the selected game's
  // paused download at 0.1, or 105.2 px, is drawn in place of the verification's full bar.
  main.library().set_download_paused(true);
  h::polish();
  EXPECT_NEAR(rect("library_progress_fill").width(), (1100 - 48) * 0.1, 0.5);
}

// The action button's colours by kind, compared exactly, with and without the pointer.
TEST_F(LibraryGameDetailUi, ActionButtonColoursFollowKindEnabledAndHover) {
  // The kind is a plain int so that the table can also hold 99, a value without an enumerator.
  struct Case {
    int kind;
    bool enabled;
    QColor idle, hovered;
  };
  using Kind = ui::ActionKind;
  // Play and cancel keep their colour under the pointer, and download, primary and secondary
  // change. An unknown kind falls back to the neutral pair, and a disabled button shows one colour
  // whatever its kind.
  const Case cases[] = {
      {int(Kind::Play), true, QColor(colors::kGreen), QColor(colors::kGreen)},
      {int(Kind::Download), true, QColor(colors::kBlueSelection), QColor(colors::kBlue)},
      {int(Kind::Cancel), true, QColor(colors::kRed), QColor(colors::kRed)},
      {int(Kind::Primary), true, QColor(colors::kPressed), QColor(colors::kBorderStrong)},
      {int(Kind::Secondary), true, QColor(colors::kPressed), QColor(colors::kBorderStrong)},
      {99, true, QColor(colors::kPressed), QColor(colors::kBorderStrong)},  // names no kind
      {int(Kind::Play), false, QColor(colors::kLine), QColor(colors::kLine)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + (c.enabled ? "" : " disabled"));
    main.library().set_game_action_kind(c.kind);
    main.library().set_game_action_enabled(c.enabled);
    // The pointer still rests on the button from the previous case, so it has to leave before the
    // idle colour can be read.
    h::hover_away(host->window());
    EXPECT_TRUE(wait_color("library_action_button", c.idle));
    h::hover(find("library_action_button"));
    EXPECT_TRUE(wait_color("library_action_button", c.hovered));
    // The cursor must agree with the enabled flag, otherwise a dead button would still look
    // clickable.
    const auto cursor = find("library_action_area")->cursor().shape();
    EXPECT_EQ(cursor, c.enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
  }
  h::hover_away(host->window());
}

// Header, footer and action-row geometry.
TEST_F(LibraryGameDetailUi, HeaderFooterAndActionRowLayout) {
  // Installed and with two folders the action row holds its full set of cells, which the wrapping
  // checks below need.
  main.library().set_selected_game_installed(true);
  main.library().set_library_folders(folders(2));
  h::polish();
  EXPECT_EQ(rect("library_detail_header"), QRectF(0, 0, 1100, 52));
  EXPECT_EQ(color("library_detail_header"), QColor(colors::kBar));
  EXPECT_EQ(rect("library_detail_footer"), QRectF(0, 860 - 96, 1100, 96));
  EXPECT_EQ(rect("library_detail_title").x(), 24);
  EXPECT_EQ(h::accessible_text(find("library_detail_title")), "Nebula Drift");
  const QRectF badge = rect("library_detail_version_badge");
  // The badge follows the end of the title at 12 px, so its x depends on the name. Its y of 14
  // centres 24 px in the 52 px header.
  EXPECT_EQ(badge.x(), rect("library_detail_title").right() + 12);
  EXPECT_EQ(badge.y(), 14);
  EXPECT_EQ(badge.size(), QSizeF(60, 24));
  EXPECT_EQ(text("library_detail_version"), "1.4.2");
  // Comes to x 936 and y 9: the right margin of 24 is kept and 34 px are centred in the header's
  // 52.
  EXPECT_EQ(rect("library_refresh_button"), QRectF(1100 - 24 - 140, 9, 140, 34));
  EXPECT_EQ(text("library_refresh_label"), "Verificar Updates");

  // With two folders every cell is there, at the fixed widths and 10 px apart, on one line while
  // the main column holds them all; in a narrower column a cell that does not fit starts a new
  // line 10 px lower at the column's left edge, and the row takes the height of its lines. No
  // cell reaches past the column or into the status card beside it.
  struct Cell {
    // The place is relative to the row, not the window. A width of -1 marks the folder chip, whose
    // width depends on its label and is not compared.
    const char* name;
    double x, y, width;
  };
  struct RowCase {
    double page_width;
    std::vector<Cell> cells;
    double height;
  };
  // On the wide page each x is the previous x plus width plus 10: 0, 190, 370, 510, 665. At 1100
  // the uninstall button wraps to y 34 + 10 = 44, the chip follows at 145 + 10 = 155, and two
  // lines make 34 + 10 + 34 = 78.
  const RowCase row_cases[] = {
      {1400,
       {{"library_action_open_folder", 0, 0, 180},
        {"library_action_verify", 190, 0, 170},
        {"library_action_move", 370, 0, 130},
        {"library_action_uninstall", 510, 0, 145},
        {"library_folder_chip", 665, 0, -1}},
       34},
      {1100,
       {{"library_action_open_folder", 0, 0, 180},
        {"library_action_verify", 190, 0, 170},
        {"library_action_move", 370, 0, 130},
        {"library_action_uninstall", 0, 44, 145},
        {"library_folder_chip", 155, 44, -1}},
       78},
  };
  for (const RowCase& rc : row_cases) {
    SCOPED_TRACE(rc.page_width);
    host->window()->resize(static_cast<int>(rc.page_width) + 10, 870);
    // The page width is set after the window has taken its new size, so the layout is not measured
    // against the old one.
    h::wait_for_size(host->window(), QSize(static_cast<int>(rc.page_width) + 10, 870));
    host->root()->setWidth(rc.page_width);
    h::polish();
    const QRectF row = rect("library_action_row");
    EXPECT_EQ(row.height(), rc.height);
    const QRectF column = rect("library_main_column");
    const QRectF card = rect("library_status_card");
    for (const Cell& c : rc.cells) {
      SCOPED_TRACE(c.name);
      ASSERT_NE(find(c.name), nullptr);
      const QRectF r = rect(c.name);
      EXPECT_EQ(r.x() - row.x(), c.x);
      EXPECT_EQ(r.y() - row.y(), c.y);
      if (c.width > 0) {
        EXPECT_EQ(r.width(), c.width);
      }
      EXPECT_EQ(r.height(), 34);
      EXPECT_LE(r.right(), column.right());
      // Staying inside the column is not enough by itself; the separate test with the card catches
      // a row that runs underneath it.
      EXPECT_FALSE(r.intersects(card));
    }
  }
  // Returns to the 1100 px page, since the positions below are worked out for that width.
  host->window()->resize(1110, 870);
  h::wait_for_size(host->window(), QSize(1110, 870));
  host->root()->setWidth(1100);
  h::polish();
  const double row_x = rect("library_action_row").x();
  EXPECT_EQ(text("library_folder_chip_label"), "Principal");
  // One folder: no move button and no gap where it was.
  main.library().set_library_folders(folders(1));
  h::polish();
  EXPECT_EQ(find("library_action_move"), nullptr);
  // Without the move button uninstall takes its x, 190 + 170 + 10 = 370, and fits on the first
  // line again. The chip then follows at 370 + 145 + 10 = 525.
  EXPECT_EQ(rect("library_action_uninstall").x() - row_x, 370);
  EXPECT_EQ(rect("library_folder_chip").x() - row_x, 525);
  // No label: no chip.
  main.library().set_selected_game_library_label("");
  h::polish();
  EXPECT_EQ(find("library_folder_chip"), nullptr);

  // The buttons' texts, colours and accessible names.
  struct Look {
    const char* name;
    QString label;
    QColor border, label_color, base;
  };
  // More than one folder brings the move button back, so that its looks can be compared with the
  // others.
  main.library().set_library_folders(folders(3));
  h::polish();
  const Look looks[] = {
      {"library_action_open_folder", "Abrir Pasta Local", QColor(colors::kBorderStrong),
       QColor(colors::kLight), QColor(colors::kHover)},
      {"library_action_verify", "Verificar Integridade", QColor(colors::kBorderStrong),
       QColor(colors::kLight), QColor(colors::kLine)},
      {"library_action_move", "Mover Jogo...", QColor(colors::kGreen), QColor(colors::kGreen),
       QColor(colors::kHover)},
      {"library_action_uninstall", "Desinstalar Jogo", QColor(colors::kRedDark),
       QColor(colors::kRedLight), QColor(colors::kHover)},
  };
  for (const Look& l : looks) {
    SCOPED_TRACE(l.name);
    auto* button = find(l.name);
    ASSERT_NE(button, nullptr);
    // The label and icon names are shared by the row's buttons, so they are looked up below the
    // button under test.
    auto* label = h::find_item(button, "library_context_action_label");
    EXPECT_EQ(h::text_of(label), l.label);
    EXPECT_EQ(h::accessible_text(label), l.label);
    EXPECT_EQ(h::color_of(label), l.label_color);
    EXPECT_EQ(h::color_of(button, "border.color"), l.border);
    EXPECT_EQ(h::color_of(button), l.base);
    auto* icon = h::find_item(button, "library_context_action_icon");
    EXPECT_EQ(h::accessible_role(icon), QAccessible::Graphic);
  }
  // Verify rests on a different base colour from its neighbours, and its change under the pointer
  // and back is polled because it fades.
  h::hover(find("library_action_verify"));
  EXPECT_TRUE(wait_color("library_action_verify", QColor(colors::kPressed)));
  h::hover_away(host->window());
  EXPECT_TRUE(wait_color("library_action_verify", QColor(colors::kLine)));
}

// Every button raises its main-window callback, once, with the selected game where it takes one.
TEST_F(LibraryGameDetailUi, ButtonsRaiseTheirCallbacks) {
  // This state makes the tested buttons exist at the same time: installed brings verify and
  // uninstall, two folders bring move, and an active download of the selected game brings cancel.
  main.library().set_selected_game_installed(true);
  main.library().set_library_folders(folders(2));
  main.library().set_download_active(true);
  main.library().set_download_game_id("nebula");
  lib::show_download_running(main.library());
  h::polish();
  struct Case {
    const char* name;
    std::vector<std::string> want;
  };
  // The store link must navigate to page 0 first and open the game second. Since the lists are
  // compared whole, the reverse order fails.
  const Case cases[] = {
      {"library_refresh_button", {"refresh"}},
      {"library_action_button", {"play"}},
      {"library_cancel_button", {"cancel"}},
      {"library_action_open_folder", {"open_folder"}},
      {"library_action_verify", {"verify"}},
      {"library_action_move", {"move:nebula"}},
      {"library_action_uninstall", {"uninstall"}},
      {"library_hub_store", {"navigate:0", "store:nebula"}},
      {"library_hub_community", {"navigate:2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    raised.clear();
    click(c.name);
    // Equality with the full list also catches a button that raises its callback twice or sets off
    // a neighbour's.
    EXPECT_EQ(raised, c.want);
  }
  // The move button passes the id selected at the moment of the click.
  main.library().set_selected_game_id("orbita");
  // The page stays loaded while the id changes, so an id remembered when the button was made would
  // still give "move:nebula".
  h::polish();
  raised.clear();
  click("library_action_move");
  EXPECT_EQ(raised, std::vector<std::string>{"move:orbita"});
  // A disabled action button does nothing.
  main.library().set_game_action_enabled(false);
  // The click still goes to the button's place, and the helper then waits half a second, which
  // gives a wrongly raised call time to arrive.
  h::polish();
  raised.clear();
  click("library_action_button");
  EXPECT_TRUE(raised.empty());
}

// The status card, the compatibility chips, the info boxes and the hub and statistics cards.
TEST_F(LibraryGameDetailUi, CardsShowTheSelectedGame) {
  struct Chip {
    const char* name;
    QString label;
    bool active;
  };
  // The flags come from SetUp: Windows and Linux are on, macOS is off. The chip of an unsupported
  // system is still shown, just in muted colours.
  const Chip chips[] = {{"library_chip_windows", "WINDOWS", true},
                        {"library_chip_linux", "LINUX", true},
                        {"library_chip_macos", "MACOS", false}};
  for (const Chip& c : chips) {
    SCOPED_TRACE(c.name);
    auto* chip = find(c.name);
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(h::text_of(h::find_item(chip, "platform_chip_text")), c.label);
    EXPECT_EQ(h::color_of(chip),
              QColor(c.active ? colors::name<colors::kLine> : colors::name<colors::kBar>));
    EXPECT_EQ(h::color_of(chip, "border.color"),
              QColor(c.active ? colors::name<colors::kBlue> : colors::name<colors::kBorderStrong>));
    EXPECT_EQ(h::color_of(h::find_item(chip, "platform_chip_text")),
              QColor(c.active ? colors::name<colors::kWhite> : colors::name<colors::kMuted>));
    EXPECT_NE(h::find_item(chip, "platform_chip_icon"), nullptr);
    EXPECT_EQ(rect(c.name).height(), 24);
  }
  EXPECT_EQ(text("library_compatibility_label"), "Compatibilidade:");
  EXPECT_EQ(text("library_playtime_chip_text"), "3 h 20 min");
  EXPECT_EQ(text("library_stats_playtime"), "3 h 20 min");
  EXPECT_EQ(text("library_stats_label"), "Tempo Registrado:");
  EXPECT_EQ(text("library_stats_title"), "SUAS ESTATÍSTICAS");
  EXPECT_EQ(text("library_hub_title"), "CENTRAL DO JOGO");
  EXPECT_EQ(text("library_install_title"), "INSTALAÇÃO");
  EXPECT_EQ(h::text_of(h::find_item(find("library_hub_store"), "library_hub_link_label")),
            "Página na Loja Halvo");
  EXPECT_EQ(h::text_of(h::find_item(find("library_hub_community"), "library_hub_link_label")),
            "Hub da Comunidade");
  EXPECT_EQ(rect("library_hub_store").height(), 36);
  EXPECT_EQ(text("library_studio_line"), "Estúdio: Estrela Studio • Versão: 1.4.2");
  main.library().set_selected_game_studio("");
  main.library().set_selected_game_version("");
  // An empty studio drops its part of the line together with the bullet, while the version prefix
  // stays with nothing after it. The info box shows a dash for the same empty version.
  h::polish();
  EXPECT_EQ(text("library_studio_line"), "Versão: ");
  auto* version_box = find("library_info_version");
  EXPECT_EQ(h::text_of(h::find_item(version_box, "library_info_box_value")), "—");
  EXPECT_EQ(h::text_of(h::find_item(find("library_info_folder"), "library_info_box_value")),
            "Principal");

  // The status card: 210 with the placeholder at its left edge, 250 with a centred cover.
  const QRectF card = rect("library_status_card");
  EXPECT_EQ(card.height(), 210);
  EXPECT_GE(card.width(), 260);
  EXPECT_EQ(rect("library_cover_placeholder").size(), QSizeF(58, 58));
  EXPECT_EQ(rect("library_cover_placeholder").x(), card.x());
  EXPECT_EQ(find("library_cover_image"), nullptr);
  // The picture is deliberately twice as wide as high. The slot must remain 84 by 126 and the card
  // must grow from 210 to 250, so the cover's own shape does not affect the layout.
  main.library().set_selected_game_cover(picture(400, 200, QColor("#336699")));
  h::polish();
  EXPECT_EQ(rect("library_status_card").height(), 250);
  EXPECT_EQ(find("library_cover_placeholder"), nullptr);
  const QRectF cover = rect("library_cover_picture");
  EXPECT_EQ(cover.size(), QSizeF(84, 126));
  EXPECT_NEAR(cover.center().x(), card.center().x(), 0.5);
  EXPECT_NEAR(rect("library_status_chip").center().x(), card.center().x(), 0.5);

  // The about card holds the description; an empty one removes it.
  EXPECT_EQ(text("library_about_title"), "SOBRE O JOGO");
  EXPECT_EQ(text("library_about_text"),
            "Uma corrida entre planetas com naves que você mesmo monta, peça por peça.");
  EXPECT_EQ(rect("library_about").y() - rect("library_install_card").bottom(), 16);
  main.library().set_selected_game_description("");
  // An empty description removes the whole about card, but the separate description item must
  // remain with empty text; the helper would return its marker if that item were gone.
  h::polish();
  EXPECT_EQ(find("library_about"), nullptr);
  EXPECT_EQ(text("library_description"), "");
  // The right column keeps 260 px on a narrow page.
  host->root()->setWidth(640);
  // At 640 px the right column is at risk of being squeezed, so both of its cards are checked
  // against the lower bound of 260.
  h::polish();
  EXPECT_GE(rect("library_status_card").width(), 260);
  EXPECT_GE(rect("library_hub_card").width(), 260);
}

// The art banner replaces the title heading; its height follows its width within 220 and 380,
// and the logo takes the name's place when it loads.
TEST_F(LibraryGameDetailUi, ArtBannerAndTitleHeading) {
  // SetUp gives no banner, so the plain heading is what the page starts with.
  EXPECT_EQ(find("library_game_art"), nullptr);
  EXPECT_EQ(text("library_game_title"), "Nebula Drift");
  EXPECT_EQ(color("library_game_title"), QColor(colors::kWhite));
  main.library().set_selected_game_banner(picture(3840, 1240, QColor("#224466")));
  h::polish();
  ASSERT_NE(find("library_game_art"), nullptr);
  EXPECT_EQ(find("library_game_title"), nullptr);
  struct Case {
    double page_width, banner_height;
  };
  // Column width = page width; W = column - 64.
  const Case cases[] = {{1064, 1000.0 * 1240 / 3840}, {600, 220}, {2000, 380}};
  // For 1064 the banner is 1000 wide and 1000 * 1240 / 3840, about 323, high. At 600 the rule
  // gives about 173 and is raised to 220; at 2000 it gives about 625 and is cut to 380.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page_width);
    host->root()->setWidth(c.page_width);
    h::polish();
    const QRectF art = rect("library_game_art");
    EXPECT_EQ(art.x(), 32);
    // The main column is never narrower than 64 + 260 + 24 = 348. The three pages are wider than
    // that, so the expected widths are 1000, 536 and 1936.
    EXPECT_NEAR(art.width(), std::max(c.page_width, 64.0 + 260 + 24) - 64, 0.5);
    EXPECT_NEAR(art.height(), c.banner_height, 0.5);
    EXPECT_EQ(art.y() - rect("library_detail_scroll").y(), 24);
  }
  // Back to a banner 1000 px wide, which makes the logo's 45 percent come to 450.
  host->root()->setWidth(1064);
  h::polish();
  const QRectF art = rect("library_game_art");
  const QRectF name = rect("library_game_art_name");
  EXPECT_EQ(name.x() - art.x(), 28);
  EXPECT_NEAR(art.bottom() - name.bottom(), 22, 0.5);
  EXPECT_EQ(text("library_game_art_name"), "Nebula Drift");
  // A wide logo: limited by 45 % of the banner width, at the box's left and bottom edges.
  main.library().set_selected_game_logo(picture(900, 100, QColor(colors::kWhite)));
  // The 900 by 100 logo is halved to fit 450, giving 450 by 50. It is shorter than its 110 px box
  // and must rest on the box's lower edge.
  h::polish();
  EXPECT_EQ(find("library_game_art_name"), nullptr);
  const QRectF box = rect("library_game_art_logo");
  EXPECT_NEAR(box.width(), 450, 0.5);
  EXPECT_NEAR(box.height(), 110, 0.5);
  EXPECT_NEAR(art.bottom() - box.bottom(), 24, 0.5);
  const QRectF logo = rect("library_game_art_logo_image");
  EXPECT_NEAR(logo.width(), 450, 0.5);
  EXPECT_NEAR(logo.height(), 50, 0.5);
  EXPECT_NEAR(logo.bottom(), box.bottom(), 0.5);
  // A tall logo: limited by the box height, at its left edge.
  main.library().set_selected_game_logo(picture(100, 400, QColor(colors::kWhite)));
  // The 100 by 400 logo is now limited by height: 110 high, 27.5 wide. It has to stay at the left
  // edge and not be centred in the 450 px box.
  h::polish();
  const QRectF tall = rect("library_game_art_logo_image");
  EXPECT_NEAR(tall.height(), 110, 0.5);
  EXPECT_NEAR(tall.x(), box.x(), 0.5);
  h::grab(host->window(), "library_detail_art");
  // A null image counts as no banner, so the art goes away and the heading takes its place again.
  main.library().set_selected_game_banner(QImage());
  h::polish();
  EXPECT_EQ(find("library_game_art"), nullptr);
  EXPECT_NE(find("library_game_title"), nullptr);
}

// The achievements card with none, a few and many rows, and the show-all link.
TEST_F(LibraryGameDetailUi, AchievementsSectionAndShowAllLink) {
  main.library().set_achievements(achievements(4, 2));
  // The model has four rows while the total is 0. The section must be absent, so the total decides
  // whether it is shown and not the rows.
  main.library().set_achievements_total(0);
  h::polish();
  EXPECT_EQ(find("library_achievements"), nullptr);

  struct Progress {
    int unlocked, total;
    QString text;
  };
  // The percentages are rounded, not cut: 2 of 3 is 66.7 and reads 67, while 1 of 8 is exactly
  // 12.5 and reads 13.
  const Progress progress[] = {{3, 12, "3 de 12 (25%)"},
                               {1, 3, "1 de 3 (33%)"},
                               {2, 3, "2 de 3 (67%)"},
                               {1, 8, "1 de 8 (13%)"},
                               {0, 5, "0 de 5 (0%)"}};
  for (const Progress& p : progress) {
    SCOPED_TRACE(p.text.toStdString());
    main.library().set_achievements_total(p.total);
    main.library().set_achievements_unlocked(p.unlocked);
    h::polish();
    ASSERT_NE(find("library_achievements"), nullptr);
    EXPECT_EQ(text("library_achievements_progress_text"), p.text);
    EXPECT_EQ(h::accessible_text(find("library_achievements_progress_text")), p.text);
    const double track = rect("library_achievements_track").width();
    // The fill glides to its width, so it is polled until it comes within half a pixel of the
    // share, such as a quarter of the track for 3 of 12.
    EXPECT_TRUE(h::wait_until([&] {
      return std::abs(rect("library_achievements_fill").width() - track * p.unlocked / p.total) <
             0.5;
    }));
  }
  EXPECT_EQ(text("library_achievements_title"), "CONQUISTAS");
  EXPECT_EQ(rect("library_achievements").y() - rect("library_install_card").bottom(), 16);

  // A few rows: every card, no link; the cards' looks follow the unlock state.
  auto cards = [&] { return h::find_items(host->root(), "library_achievement_card"); };
  // The last total above was 5, yet four cards are expected: the cards follow the model's rows.
  // The lambda searches anew each time because a new model brings new cards.
  ASSERT_EQ(cards().size(), 4u);
  EXPECT_EQ(find("library_achievements_show_all"), nullptr);
  struct Look {
    int row;
    QString status;
    QColor status_color, name_color, border;
    bool icon;
  };
  // Row 1 carries the picture and so shows an icon in place of the trophy. Rows 0 and 2 show the
  // trophy, amber when unlocked and muted when locked.
  const Look looks[] = {
      {0, "Desbloqueada em 02/03/2026", QColor(colors::kGreen), QColor(colors::kWhite),
       QColor(colors::kBorderStrong), false},
      {1, "Desbloqueada em 02/03/2026", QColor(colors::kGreen), QColor(colors::kWhite),
       QColor(colors::kBorderStrong), true},
      {2, "Bloqueada", QColor(colors::kMuted), QColor(colors::kIdle), QColor(colors::kBorder),
       false},
  };
  for (const Look& l : looks) {
    SCOPED_TRACE(l.row);
    auto* card = cards()[l.row];
    EXPECT_EQ(card->height(), 52);
    auto* status = h::find_item(card, "library_achievement_status");
    EXPECT_EQ(h::text_of(status), l.status);
    EXPECT_EQ(h::color_of(status), l.status_color);
    EXPECT_EQ(h::color_of(h::find_item(card, "library_achievement_name")), l.name_color);
    EXPECT_EQ(h::color_of(card, "border.color"), l.border);
    EXPECT_EQ(h::find_item(card, "library_achievement_icon") != nullptr, l.icon);
    auto* trophy = h::find_item(card, "library_achievement_trophy");
    EXPECT_EQ(trophy != nullptr, !l.icon);
    // The trophy is missing on the row with a picture, so its colour is read just where the item
    // exists.
    if (trophy) {
      EXPECT_EQ(h::color_of(trophy),
                QColor(l.row < 2 ? colors::name<colors::kAmber> : colors::name<colors::kMuted>));
    }
  }
  EXPECT_EQ(h::text_of(h::find_item(cards()[0], "library_achievement_percent")),
            "<1% dos jogadores");

  // Seven rows: six shown, the seventh takes no room, and the link expands and collapses.
  main.library().set_achievements(achievements(7, 3));
  main.library().set_achievements_total(7);
  h::polish();
  // The seventh card exists but is hidden, so the collapsed list is tested through visibility and
  // not through the number of cards.
  ASSERT_EQ(cards().size(), 7u);
  EXPECT_FALSE(cards()[6]->isVisible());
  EXPECT_EQ(text("library_achievements_show_all_label"), "Ver todas as 7 conquistas");
  EXPECT_EQ(rect("library_achievements_show_all").height(), 30);
  // Measured from the sixth card: a hidden seventh that still took its 52 px or its gap would push
  // the link further down.
  EXPECT_NEAR(rect("library_achievements_show_all").y() - h::scene_rect(cards()[5]).bottom(), 10,
              0.5);
  EXPECT_EQ(color("library_achievements_show_all_label"), QColor(colors::kBlueLight));
  h::grab(host->window(), "library_detail_achievements_collapsed");
  // The link raises no callback, so the helper waits out its half second, which also gives the
  // list time to lay itself out.
  click("library_achievements_show_all");
  // The flag lives on the page's root and not in the section, which is why it can outlast the
  // section further down.
  EXPECT_TRUE(host->root()->property("achievements_expanded").toBool());
  EXPECT_TRUE(cards()[6]->isVisible());
  EXPECT_EQ(cards()[6]->height(), 52);
  EXPECT_EQ(text("library_achievements_show_all_label"), "Mostrar menos");
  EXPECT_NEAR(h::scene_rect(cards()[6]).y() - h::scene_rect(cards()[5]).bottom(), 10, 0.5);
  h::grab(host->window(), "library_detail_achievements_expanded");
  click("library_achievements_show_all");
  EXPECT_FALSE(cards()[6]->isVisible());
  EXPECT_EQ(text("library_achievements_show_all_label"), "Ver todas as 7 conquistas");

  // Many rows, collapsed: the hidden cards add neither height nor spacing; the expanded flag
  // survives the section being rebuilt.
  main.library().set_achievements(achievements(20, 5));
  main.library().set_achievements_total(20);
  h::polish();
  EXPECT_EQ(text("library_achievements_show_all_label"), "Ver todas as 20 conquistas");
  EXPECT_NEAR(rect("library_achievements_show_all").y() - h::scene_rect(cards()[5]).bottom(), 10,
              0.5);
  click("library_achievements_show_all");
  // A total of 0 removes the section while it is expanded. When the total returns, the link must
  // still say "Mostrar menos".
  main.library().set_achievements_total(0);
  h::polish();
  EXPECT_EQ(find("library_achievements"), nullptr);
  main.library().set_achievements_total(20);
  h::polish();
  EXPECT_EQ(text("library_achievements_show_all_label"), "Mostrar menos");
  // Shrinking to six rows while expanded removes the link and keeps the flag.
  main.library().set_achievements(achievements(6, 1));
  main.library().set_achievements_total(6);
  h::polish();
  // Six rows are exactly what the collapsed list shows, so there is nothing left to expand and the
  // link disappears.
  EXPECT_EQ(find("library_achievements_show_all"), nullptr);
  EXPECT_TRUE(host->root()->property("achievements_expanded").toBool());
}

// The page on the real library handlers and the local backend: the game installs from the
// page's action button, verifies from "Verificar Integridade" and uninstalls from "Desinstalar
// Jogo", and the page follows each step.
class LibraryGameDetailHandlers : public ::testing::Test {
 protected:
  // Used as the server's game id, in the user's owned games, as the game the state is made with
  // and as the folder name below the library.
  static constexpr const char* kGame = "orbita";

  // The order matters: the game is packed before the catalogue is read, the context is filled
  // before it is registered, and the page is loaded last, onto a state that the handlers already
  // drive.
  void SetUp() override {
    // Two small files are enough for a real install. The data file is 4000 bytes and is later used
    // to see whether the game is on disk.
    server.pack(kGame, "1.0.0",
                {{"bin/game", "#!/bin/sh\nexit 0\n"}, {"data/mapa.dat", std::string(4000, 'm')}},
                "bin/game");
    auto cfg = hl::core::config::default_config();
    // Both addresses point at the local test server, so the handlers' requests go there.
    cfg.api_url = server.server().base_url();
    cfg.server_url = server.server().base_url();
    cfg.auth_token = server.server().login("alice", "alice123");
    cfg.auth_user.emplace();
    cfg.auth_user->username = "alice";
    cfg.auth_user->owned_game_ids = {kGame};
    cfg.install_dir = library_dir;
    cfg.library_folders = {{library_dir, "Biblioteca", true}};
    // The last argument names the game the page will show; the test itself makes no selection
    // before reading the title.
    ctx.app_state = hl::make_app_state(std::move(cfg), {}, hl::core::GameId(kGame));
    ctx.main_window = main.as_weak();
    ctx.runtime = &runtime;
    // The store takes its place from the environment. The temporary home and the environment
    // overrides are members and thus already in force when SetUp runs.
    ctx.config = hl::ConfigFiles(&runtime, hl::core::config::store_from_environment());
    ctx.services = services;
    // Registration fills the shared services object, and reload_catalog below goes through its
    // library member, so these lines cannot change places.
    lib::register_services(*services, ctx);
    lib::register_callbacks(main.library(), ctx, hl::main::make_session_host(ctx));
    // The catalogue's effect on the page is awaited by the test, not here, so SetUp may end before
    // the game's data has arrived.
    services->library->reload_catalog(ctx.app_state, ctx.main_window);
    host.emplace(QStringLiteral("pages/library/LibraryGameDetail.qml"),
                 QVariantMap{{"state", QVariant::fromValue<QObject*>(&main.state())}},
                 QSizeF(1100, 860));
    ASSERT_NE(host->root(), nullptr);
  }
  void TearDown() override {
    // The page goes first, so it is no longer there to react while the runtime finishes its tasks,
    // for which it gets up to 20 seconds.
    host.reset();
    runtime.shutdown(20s);
  }
  QString text(const char* name) {
    auto* i = h::find_item(host->root(), QString(name));
    return i ? h::text_of(i) : QStringLiteral("<absent>");
  }
  // Allows 30 seconds because the text depends on worker threads, requests to the server and file
  // writes, not just on a layout pass.
  bool wait_text(const char* name, const QString& want) {
    return h::wait_until([&] { return text(name) == want; }, 30000);
  }
  // Clicks without scrolling, unlike the other fixture's helper, so the button has to be within
  // the visible part of the page.
  void click(const char* name) {
    auto* i = h::find_item(host->root(), QString(name));
    ASSERT_NE(i, nullptr) << name;
    h::click(i);
  }
  // Returns a null string when the box is missing, which equals neither "Instalado" nor "Não
  // instalado", so a wait on it keeps waiting.
  QString situation() {
    auto* box = h::find_item(host->root(), "library_info_state");
    return box ? h::text_of(h::find_item(box, "library_info_box_value")) : QString();
  }

  halvotest::GameServer server{{{kGame, "Órbita", true, std::nullopt, {}}}};
  halvotest::TempHome home;
  halvotest::ScopedEnv no_vault{"HALVOLAUNCHER_DISABLE_VAULT", "1"};
  halvotest::ScopedEnv no_profile{"HALVOLAUNCHER_PROFILE", nullptr};
  hl::core::runtime::Runtime runtime{hl::core::runtime::Options{.worker_threads = 2}};
  ui::MainWindow main = ui::MainWindow::create_without_ui();
  hl::HandlerContext ctx;
  std::shared_ptr<hl::Services> services = std::make_shared<hl::Services>();
  // Initialised from home, so home has to stay declared above it.
  fs::path library_dir = home.root() / "library";
  // Declared last and therefore destroyed first, ahead of the window state it shows, even if
  // TearDown has not reset it.
  std::optional<h::ComponentHost> host;
};

TEST_F(LibraryGameDetailHandlers, InstallVerifyAndUninstallFromThePage) {
  // Just the beginning of the label is compared, since the size in the brackets depends on how the
  // server packed the files.
  ASSERT_TRUE(
      h::wait_until([&] { return text("library_action_label").startsWith("INSTALAR ("); }, 30000))
      << text("library_status_title").toStdString();
  EXPECT_EQ(text("library_detail_title"), "Órbita");
  EXPECT_EQ(text("library_status_chip_text"), "PRONTO PARA INSTALAR");
  EXPECT_EQ(situation(), "Não instalado");
  EXPECT_EQ(h::find_item(host->root(), "library_action_verify"), nullptr);

  click("library_action_button");
  ASSERT_TRUE(wait_text("library_status_title", "Jogo atualizado com sucesso!"))
      << text("library_status_title").toStdString();
  // The success title and the installed flag are separate pieces of state, so the value box gets
  // its own wait.
  EXPECT_TRUE(h::wait_until([&] { return situation() == "Instalado"; }, 30000));
  EXPECT_EQ(text("library_status_chip_text"), "INSTALADO & PRONTO");
  EXPECT_EQ(h::find_item(host->root(), "library_cancel_button"), nullptr);
  EXPECT_TRUE(fs::exists(library_dir / kGame / "data" / "mapa.dat"));
  ASSERT_TRUE(h::wait_until(
      [&] { return h::find_item(host->root(), "library_action_verify") != nullptr; }, 30000));

  // Verification waits for the download task to be gone.
  ASSERT_TRUE(h::wait_until(
      [&] {
        // Both must be clear: no download running and no active control left. The success title
        // alone does not show that the task has ended.
        return ctx.app_state->with([&](hl::AppStateData&) {
          return !ctx.app_state->jobs().downloading() && !ctx.app_state->jobs().active_control();
        });
      },
      30000));
  // The row lays the new button out after creating it: click it once it has its place.
  ASSERT_TRUE(h::wait_until([&] {
    // Searched again on each poll because the button may not exist yet, and a width of 0 means it
    // has not been laid out.
    auto* verify = h::find_item(host->root(), "library_action_verify");
    return verify && verify->width() > 0 && verify->isVisible();
  }));
  // A button still in motion could leave the spot between the reading of its place and the click.
  h::wait_for_animations();
  click("library_action_verify");
  // This differs from the title the install left behind, so the wait cannot succeed on the old
  // text before verification has run.
  EXPECT_TRUE(wait_text("library_status_title", "Todos os arquivos atualizados!"))
      << text("library_status_title").toStdString();
  EXPECT_EQ(text("library_action_label"), "JOGAR");

  click("library_action_uninstall");
  EXPECT_TRUE(h::wait_until([&] { return situation() == "Não instalado"; }, 30000));
  // Checks the disk and not just the page: a handler that merely cleared the installed flag would
  // leave the file behind.
  EXPECT_FALSE(fs::exists(library_dir / kGame / "data" / "mapa.dat"));
  EXPECT_EQ(h::find_item(host->root(), "library_action_uninstall"), nullptr);
}

}  // namespace

namespace {

// Interpolates each channel on a straight line and rounds: from 34 to 42 at a quarter gives 36.
// Alpha is included because one of the fades starts out transparent.
QColor mix(QColor a, QColor b, double t) {
  const auto ch = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
  return QColor(ch(a.red(), b.red()), ch(a.green(), b.green()), ch(a.blue(), b.blue()),
                ch(a.alpha(), b.alpha()));
}

// Channels within 1 of each other (the animated colour is rounded per channel).
bool near(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1 &&
         std::abs(a.blue() - b.blue()) <= 1 && std::abs(a.alpha() - b.alpha()) <= 1;
}

}  // namespace

// The header's "Verificar Updates" button, the hub card's two links and the achievements'
// show-all link fade their backgrounds linearly over 120 ms under the pointer and back, the
// main action button over 150 ms, sampled at set animation times.
TEST_F(LibraryGameDetailUi, HoverFadesOfTheHeaderHubAndShowAllLinks) {
  // The show-all link needs more than six rows to exist, and the action button needs a kind whose
  // hover colour differs from its idle one.
  main.library().set_achievements(achievements(7, 3));
  main.library().set_achievements_total(7);
  main.library().set_game_action_kind(ui::ActionKind::Download);
  main.library().set_game_action_enabled(true);
  h::polish();
  // The fade is in milliseconds. The show-all link's idle entry has alpha 0 but real colour
  // channels, since the colours on the way are compared channel by channel.
  const struct {
    const char* name;
    QColor idle, hover;
    int fade;
  } cases[] = {
      {"library_refresh_button", QColor(colors::kLine), QColor(colors::kPressed), 120},
      {"library_hub_store", QColor(colors::kHover), QColor(colors::kLine), 120},
      {"library_hub_community", QColor(colors::kHover), QColor(colors::kLine), 120},
      {"library_achievements_show_all", QColor(0x22, 0x22, 0x22, 0), QColor(colors::kLine), 120},
      {"library_action_button", QColor(colors::kBlueSelection), QColor(colors::kBlue), 150},
  };
  h::AnimationClock clock;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The hub and the achievements may lie below the visible band, where the pointer could not
    // reach them.
    reveal(c.name);
    auto* item = find(c.name);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(near(h::color_of(item), c.idle));
    // The order is fixed: the way out starts from the hover colour in which the way in has ended.
    for (bool in : {true, false}) {
      SCOPED_TRACE(in ? "in" : "out");
      const QColor from = in ? c.idle : c.hover;
      const QColor to = in ? c.hover : c.idle;
      if (in)
        h::hover(item);
      else
        h::hover_away(host->window());
      // Time is counted from the moment the colour first leaves its starting value, not from the
      // pointer event, so event delivery does not shift the samples. A negative result means the
      // fade never began.
      const qint64 start = clock.origin_of([&] { return h::color_of(item) != from; });
      ASSERT_GE(start, 0);
      // For 120 the samples are 30, 60 and 90; for 150 integer division gives 37, 75 and 112. The
      // expected colour uses the same truncated time, so the truncation costs no accuracy.
      for (int ms : {c.fade / 4, c.fade / 2, c.fade * 3 / 4}) {
        SCOPED_TRACE(ms);
        clock.advance_to(start + ms);
        const QColor want = mix(from, to, ms / double(c.fade));
        EXPECT_TRUE(near(h::color_of(item), want))
            << h::color_of(item).name(QColor::HexArgb).toStdString() << " want "
            << want.name(QColor::HexArgb).toStdString();
      }
      clock.advance_to(start + c.fade);
      EXPECT_TRUE(near(h::color_of(item), to));
      // Moves past the end of the fade so that the next one starts from a settled colour.
      clock.step(50);
    }
  }
}

// The achievements bar's fill moves to each new width over 300 ms along the ease-out curve
// cubic-bezier(0, 0, 0.58, 1), up and down, sampled at set animation times.
TEST_F(LibraryGameDetailUi, AchievementFillEasesOutOver300Ms) {
  main.library().set_achievements(achievements(4, 1));
  // The share is of this total of 8, not of the four rows in the model.
  main.library().set_achievements_total(8);
  main.library().set_achievements_unlocked(2);
  h::polish();
  const double track = rect("library_achievements_track").width();
  auto* fill = find("library_achievements_fill");
  ASSERT_NE(fill, nullptr);
  // The starting width is calculated and not measured, so the bar must first have come to rest at
  // 2/8 of the track.
  ASSERT_TRUE(h::wait_until([&] { return std::abs(fill->width() - track * 2 / 8) < 0.01; }));
  h::AnimationClock clock;
  double from = track * 2 / 8;
  // Goes up from 2 to 6 and then down to 1, so the curve is checked for growing and shrinking.
  for (int unlocked : {6, 1}) {
    SCOPED_TRACE(unlocked);
    const double to = track * unlocked / 8;
    main.library().set_achievements_unlocked(unlocked);
    const qint64 start = clock.origin_of([&] { return std::abs(fill->width() - from) > 1e-6; });
    ASSERT_GE(start, 0);
    for (int ms : {30, 75, 150, 225, 280}) {
      SCOPED_TRACE(ms);
      clock.advance_to(start + ms);
      // At 150 ms, half the time, the curve is already at about 0.68. From 2/8 to 6/8 that is
      // about 0.59 of the track, where a linear move would be at 0.5.
      const double want = from + (to - from) * h::cubic_bezier(0, 0, 0.58, 1, ms / 300.0);
      // The tolerance is 1.5 percent of the distance travelled, so it grows and shrinks with the
      // move.
      EXPECT_NEAR(fill->width(), want, std::abs(to - from) * 0.015);
    }
    clock.advance_to(start + 300);
    EXPECT_NEAR(fill->width(), to, 0.01);
    clock.step(50);
    // The next move begins where this one ended.
    from = to;
  }
}

// The vertical bar shows only while the content is taller than the band and the horizontal one
// only while it is wider; the handle follows the scroll position and dragging it scrolls.
TEST_F(LibraryGameDetailUi, ScrollBarsShowOnlyForOverflowAndFollowTheContent) {
  auto* flick = find("library_detail_scroll");
  auto* vbar = find("library_detail_vbar");
  auto* hbar = find("library_detail_hbar");
  // The bars exist even when nothing overflows; they are just hidden. Their pointers therefore
  // stay usable through the cases below.
  ASSERT_TRUE(flick && vbar && hbar);
  // The four sizes cover the combinations of the two bars. Twenty achievements in 600 px overflow
  // downwards, and a width of 300 is less than the content needs sideways.
  const struct {
    double width, height;
    int achievements;
    bool vertical, horizontal;
  } cases[] = {
      {1400, 2400, 0, false, false},
      {1100, 600, 20, true, false},
      {300, 2400, 0, false, true},
      {300, 600, 20, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    main.library().set_achievements(achievements(c.achievements, 1));
    main.library().set_achievements_total(c.achievements);
    host->root()->setSize(QSizeF(c.width, c.height));
    h::polish();
    // The half pixel keeps rounding in the layout from counting as overflow. This line confirms
    // that the case really has the overflow its flag claims.
    EXPECT_EQ(flick->property("contentHeight").toDouble() > flick->height() + 0.5, c.vertical);
    EXPECT_EQ(vbar->isVisible(), c.vertical);
    EXPECT_EQ(hbar->isVisible(), c.horizontal);
  }

  // Tall content: the handle's length is the visible share, its position the scrolled share.
  main.library().set_achievements(achievements(20, 1));
  main.library().set_achievements_total(20);
  host->root()->setSize(QSizeF(1100, 600));
  h::polish();
  // The handle has to be the bar's first child. With no children, value returns null and the
  // assertion stops the test.
  auto* handle = vbar->childItems().value(0);
  ASSERT_NE(handle, nullptr);
  const double view = flick->height();
  const double content = flick->property("contentHeight").toDouble();
  // The handle shrinks as the content grows but never below 24: a view of 400 over 2000 gives 80,
  // and over 10000 it would be 16 and is raised to 24.
  const double length = std::max(24.0, view * view / content);
  EXPECT_NEAR(handle->height(), length, 0.5);
  EXPECT_NEAR(h::scene_rect(vbar).right(), h::scene_rect(flick).right(), 0.5);
  for (double share : {0.0, 0.5, 1.0}) {
    SCOPED_TRACE(share);
    flick->setProperty("contentY", share * (content - view));
    h::polish();
    // The handle can travel the bar's height less its own length, so at share 1 its lower end
    // meets the end of the bar.
    EXPECT_NEAR(handle->y(), share * (vbar->height() - length), 0.5);
  }
  // Dragging the handle back to the top scrolls the content to the top.
  const QPoint grab = handle->mapToScene(QPointF(2, length / 2)).toPoint();
  QTest::mouseMove(host->window(), grab);
  QTest::mousePress(host->window(), Qt::LeftButton, Qt::NoModifier, grab);
  // The drag starts at the bottom, where the loop above left it, and runs 1000 px upwards, further
  // than the 600 px page is high. The handle must stop at 0 instead of following the pointer.
  for (int dy = 40; dy <= 1000; dy += 40) QTest::mouseMove(host->window(), grab - QPoint(0, dy));
  QTest::mouseRelease(host->window(), Qt::LeftButton, Qt::NoModifier, grab - QPoint(0, 1000));
  h::polish();
  EXPECT_NEAR(flick->property("contentY").toDouble(), 0, 0.5);
  EXPECT_NEAR(handle->y(), 0, 0.5);
}

// A name wider than the banner runs to the banner's right edge, unwrapped and not elided, and
// is cut there inside the rounded frame: nothing of it shows past the frame or in its corners.
TEST_F(LibraryGameDetailUi, AnOverLongArtNameIsCutInsideTheRoundedFrame) {
  main.library().set_selected_game_banner(picture(3840, 1240, QColor("#224466")));
  main.set_selected_game_name(
      QString("MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM").toStdString());
  // A page of 1064 gives a banner 1000 px wide, which the long name must exceed by more than 100.
  host->root()->setWidth(1064);
  h::polish();
  const QRectF art = rect("library_game_art");
  const QRectF name = rect("library_game_art_name");
  const QRectF clip = rect("library_game_art_name_clip");
  ASSERT_FALSE(art.isEmpty());
  EXPECT_GT(name.right(), art.right() + 100);
  // One line that is not truncated means the text keeps its full length, so it is the clip that
  // cuts it and not the text item.
  EXPECT_EQ(find("library_game_art_name")->property("lineCount").toInt(), 1);
  EXPECT_EQ(find("library_game_art_name")->property("truncated").toBool(), false);
  // The clip spans the banner's width between the corner arcs and holds the whole line.
  EXPECT_EQ(clip.left(), art.left());
  EXPECT_EQ(clip.right(), art.right());
  // The clip starts 12 px below the top and ends 12 px above the bottom, which keeps a name that
  // runs to the edge out of the rounded corners.
  EXPECT_EQ(clip.top(), art.top() + 12);
  EXPECT_EQ(clip.bottom(), art.bottom() - 12);
  EXPECT_GE(name.top(), clip.top());
  EXPECT_LE(name.bottom(), clip.bottom());
  EXPECT_NEAR(art.bottom() - name.bottom(), 22, 0.5);

  const QImage shot = h::grab(host->window(), "library_detail_art_long_name");
  // Scans one pixel column along the height of the name, leaving out 4 px at each end. The
  // banner's channels are 34, 68 and 102, so a pixel with all three above 200 must come from the
  // white letters.
  const auto white_in_rows = [&](double x) {
    for (double y = name.top() + 4; y < name.bottom() - 4; y += 1) {
      const QColor c = h::pixel(shot, QPointF(x, y));
      if (c.red() > 200 && c.green() > 200 && c.blue() > 200) return true;
    }
    return false;
  };
  // The name reaches the frame's right edge, and nothing of it shows beyond.
  EXPECT_TRUE(white_in_rows(art.right() - 3));
  // Three pixels on either side of the edge leave room for smoothing, which could tint the pixels
  // right at the border.
  EXPECT_FALSE(white_in_rows(art.right() + 3));
  // The corners outside the arcs show what lies behind the banner, not the art.
  for (QPointF corner : {art.topLeft() + QPointF(1, 1), art.topRight() + QPointF(-2, 1),
                         art.bottomLeft() + QPointF(1, -2), art.bottomRight() + QPointF(-2, -2)}) {
    // The four points lie one pixel in from the corners. On the right and bottom the offset is -2,
    // since those edges lie just past the last pixel.
    SCOPED_TRACE(testing::Message() << corner.x() << "," << corner.y());
    EXPECT_NE(h::pixel(shot, corner), QColor("#224466"));
  }
}
