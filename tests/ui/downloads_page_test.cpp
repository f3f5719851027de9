// The downloads page in the real main window, offscreen: which sections show for each download
// state, the statistics card's values and colours, the current download card's bar, percentage,
// bytes line and accessible labels, the rows' scrolling, the side margin, the actions it forwards
// to the main window callbacks and the fade-in of each visit. The tests that take screenshots are
// in downloads_page_screenshots_test.cpp.
#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QWheelEvent>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/ui/animation_clock.h"
#include "support/ui/harness.h"
#include "ui/downloads_page_fixture.h"
#include "ui/theme_colors.h"
#include "ui/windows/library_area.h"

namespace ui = halvolauncher::ui;
namespace h = halvotest::ui;
namespace colors = halvolauncher::ui::colors;

int main(int argc, char** argv) { return h::run_ui_tests(argc, argv); }

namespace {

using halvotest::ui::downloads_page::DownloadsPage;
using halvotest::ui::downloads_page::q;
using halvotest::ui::downloads_page::rows_of;

// Covers the two flags in their four combinations, plus an active download that has no figures
// yet. When both flags are set, active decides the state line and the network colour, while paused
// decides the time column and the button's label.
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
      {"idle since start", false, false, false, "Todos os jogos estão atualizados",
       colors::argb_name<colors::kIdle>, "0 B/s", colors::argb_name<colors::kLight>, "0 B/s",
       "0 B / 0 B", "--", colors::argb_name<colors::kLight>, "", ""},
      {"just started, no progress yet", true, false, false, "Download e instalação em andamento",
       colors::argb_name<colors::kBlueLight>, "0 B/s", colors::argb_name<colors::kBlueLight>,
       "0 B/s", "0 B de 0 B", "Calculando...", colors::argb_name<colors::kLight>, "PAUSAR DOWNLOAD",
       ""},
      {"downloading", true, false, true, "Download e instalação em andamento",
       colors::argb_name<colors::kBlueLight>, "3.2 MB/s", colors::argb_name<colors::kBlueLight>,
       "5.0 MB/s", "84.0 MB de 200.0 MB", "36s restantes", colors::argb_name<colors::kLight>,
       "PAUSAR DOWNLOAD", "• Pico: 4.1 MB/s"},
      {"paused", false, true, true, "Download pausado", colors::argb_name<colors::kIdle>, "0 B/s",
       colors::argb_name<colors::kLight>, "0 B/s", "84.0 MB de 200.0 MB", "Pausado",
       colors::argb_name<colors::kAmber>, "RETOMAR DOWNLOAD", "• Pico: 4.1 MB/s"},
      {"paused and active", true, true, true, "Download e instalação em andamento",
       colors::argb_name<colors::kBlueLight>, "3.2 MB/s", colors::argb_name<colors::kBlueLight>,
       "5.0 MB/s", "84.0 MB de 200.0 MB", "Pausado", colors::argb_name<colors::kAmber>,
       "RETOMAR DOWNLOAD", "• Pico: 4.1 MB/s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Empty texts bring out the page's own defaults: idle shows "0 B / 0 B" and "--", a download
    // that has just started "0 B de 0 B" and "Calculando...". Clearing all six in each round also
    // keeps one case's figures out of the next, whatever their order.
    for (auto setter :
         {&ui::LibraryArea::set_download_network_rate, &ui::LibraryArea::set_download_disk_rate,
          &ui::LibraryArea::set_download_peak_rate, &ui::LibraryArea::set_download_bytes_done,
          &ui::LibraryArea::set_download_bytes_total, &ui::LibraryArea::set_download_time_left})
      (win->library().*setter)("");
    // Must come before the flags are set below, because set_downloading also writes active as true
    // and paused as false.
    if (c.figures) set_downloading();
    // A rate without a peak: the network column shows "0 B/s" and the peak note stays away.
    if (!c.figures && c.active) win->library().set_download_network_rate("0 B/s");
    win->library().set_download_active(c.active);
    win->library().set_download_paused(c.paused);
    // Paused figures as a handler would leave them, except that the time text stays "36s
    // restantes". The expected "Pausado" therefore has to come from the paused flag and not from
    // the text.
    if (c.figures && !c.active) {
      win->library().set_download_network_rate("0 B/s");
      win->library().set_download_disk_rate("0 B/s");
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
    // An empty table entry means that the item must not exist, so it is turned into the "<absent>"
    // that text() returns for a missing item.
    EXPECT_EQ(text("download_pause_label"),
              *c.pause_label ? q(c.pause_label) : QStringLiteral("<absent>"));
    EXPECT_EQ(text("peak_rate_note"), *c.peak ? q(c.peak) : QStringLiteral("<absent>"));
    // With no queue set, exactly one of the two shows: the current download card when either flag
    // is set, the empty state when neither is.
    const bool present = c.active || c.paused;
    EXPECT_EQ(find("current_download_card") != nullptr, present);
    EXPECT_EQ(find("downloads_empty_state") != nullptr, !present);
  }
}

// The margins follow max(24, (width - 1280) / 2). At 1600 that is 160; at 1300 it would be 10, so
// the minimum of 24 holds, as it does at 1000.
TEST_F(DownloadsPage, TheSideMarginCentresTheColumnOnWideWindows) {
  struct Case {
    int width;
    qreal margin;
  } cases[] = {{1000, 24}, {1300, 24}, {1600, 160}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    win->window()->resize(c.width, 760);
    // A resize may take effect later than the call, so the test waits for the new size before it
    // measures.
    h::wait_for_size(win->window(), QSize(c.width, 760));
    const QRectF card = h::scene_rect(find("download_stats_card"));
    EXPECT_EQ(card.left(), c.margin);
    // At 1600 this leaves a column of 1280, at 1300 one of 1252.
    EXPECT_EQ(card.width(), page()->width() - 2 * c.margin);
    EXPECT_EQ(h::scene_rect(find("downloads_empty_state")).width(), card.width());
  }
}

// Checks the card's texts first, then runs progress values and byte lines through the same card.
// The download stays active throughout, since set_downloading sets the flag and nothing here
// clears it.
TEST_F(DownloadsPage, TheCurrentDownloadCardShowsTheDownloadsOwnLines) {
  set_downloading();
  ASSERT_NE(find("current_download_card"), nullptr);
  EXPECT_EQ(text("current_download_heading"), "EM ANDAMENTO");
  EXPECT_EQ(text("current_download_title"), "Cofre");
  EXPECT_EQ(text("current_download_status"), "Baixando arquivos...");
  EXPECT_EQ(text("current_download_message"), "Arquivo 12 de 40");
  EXPECT_EQ(text("current_download_bytes"), "84.0 MB / 200.0 MB • 36s restantes");
  // The selected game's panel is not what the card shows.
  win->library().set_game_status_title("Pronto para jogar");
  EXPECT_EQ(text("current_download_status"), "Baixando arquivos...");
  // An empty message removes the item instead of leaving a blank line, and the next text brings it
  // back.
  win->library().set_download_status_message("");
  EXPECT_EQ(find("current_download_message"), nullptr);
  win->library().set_download_status_message("Outra linha");
  EXPECT_EQ(text("current_download_message"), "Outra linha");

  // The percentage is rounded, the bar is not: 0.125 reads 13% and 0.995 reads 100%, while the
  // fill keeps the exact share. Values outside 0 to 1 are clamped for both, so 1.5 gives a full
  // bar and -0.2 an empty one.
  struct Progress {
    float value;
    const char* percent;
    qreal fill_share;
  } progress[] = {{0.125f, "13% concluído", 0.125},
                  {0.994f, "99% concluído", 0.994},
                  {0.995f, "100% concluído", 0.995},
                  {1.5f, "100% concluído", 1},
                  {-0.2f, "0% concluído", 0}};
  // Measured once, as the track keeps its width while the fill inside it changes.
  const qreal track = h::scene_rect(find("current_download_track")).width();
  const QRectF box = h::scene_rect(find("current_download_box"));
  // The box pads the track by 20 px on each side.
  EXPECT_EQ(track, box.width() - 40);
  for (const auto& p : progress) {
    SCOPED_TRACE(p.value);
    win->library().set_download_progress(p.value);
    h::polish();
    EXPECT_EQ(text("current_download_percent"), q(p.percent));
    // The small tolerance is needed because the progress is a float: 0.994f is not exactly the
    // double 0.994.
    EXPECT_NEAR(find("current_download_fill")->width(), track * p.fill_share, 0.01);
    EXPECT_EQ(colour("current_download_fill"), colors::argb_name<colors::kBlueDark>);
  }

  // Missing amounts read "0 B", and an empty time drops the bullet together with the text after
  // it. While paused, "Pausado" replaces the time text, even when one such as "5s restantes" is
  // set.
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
    win->library().set_download_bytes_done(b.done);
    win->library().set_download_bytes_total(b.total);
    win->library().set_download_time_left(b.eta);
    // Written in every round, so the last case also clears the pause set by the one before it.
    win->library().set_download_paused(b.paused);
    h::polish();
    EXPECT_EQ(text("current_download_bytes"), q(b.line));
    // Active is true in all of these cases, so the amber comes from the paused flag alone.
    EXPECT_EQ(colour("current_download_fill"),
              b.paused ? colors::argb_name<colors::kAmber> : colors::argb_name<colors::kBlueDark>);
  }
}

// Compares what assistive technology is told with what the card shows. The cancel button has to
// answer with its label's words itself, in addition to the text item inside it.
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
    // Fatal, so that a missing item is reported by its name before its role is asked for.
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(h::accessible_role(it), c.role);
    EXPECT_EQ(h::accessible_text(it), q(c.label));
  }
  // A label that comes from a property is read when asked.
  win->library().set_download_game_name("Outro Jogo");
  // Asked for again after the change; a label stored when the item was first read would still say
  // "Cofre".
  EXPECT_EQ(h::accessible_text(find("current_download_title")), "Outro Jogo");
  // Icons are graphics without a name.
  for (const char* icon : {"current_download_icon", "current_download_cancel_icon",
                           "download_stats_icon", "download_pause_icon"}) {
    EXPECT_EQ(h::accessible_role(find(icon)), QAccessible::Graphic) << icon;
    // The empty name keeps an icon from repeating or adding to the text beside it.
    EXPECT_EQ(h::accessible_text(find(icon)), "") << icon;
  }
}

TEST_F(DownloadsPage, TheCancelButtonTurnsRedOnHoverAndCancelsInOneClick) {
  set_downloading();
  int cancels = 0;
  // Counts the calls, so that a click raising the callback twice would fail just like one raising
  // it not at all.
  win->library().on_cancel_download([&] { ++cancels; });
  auto* cancel = find("current_download_cancel");
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->height(), 32);
  EXPECT_EQ(colour("current_download_cancel"), colors::argb_name<colors::kHover>);
  EXPECT_EQ(colour("current_download_cancel", "border.color"),
            colors::argb_name<colors::kBorderStrong>);
  EXPECT_EQ(colour("current_download_cancel_label"), colors::argb_name<colors::kIdle>);
  h::hover(cancel);
  // Border, label and icon are read straight after the hover, so they have to switch at once. The
  // background is a transition and is waited for below.
  EXPECT_EQ(colour("current_download_cancel", "border.color"), colors::name<colors::kRedA87>);
  EXPECT_EQ(colour("current_download_cancel_label"), colors::argb_name<colors::kRed>);
  EXPECT_EQ(colour("current_download_cancel_icon"), colors::argb_name<colors::kRed>);
  ASSERT_TRUE(h::wait_until(
      [&] { return colour("current_download_cancel") == colors::name<colors::kRedA21>; }));
  // A single click has to be enough, with no confirmation in between.
  h::click(cancel);
  EXPECT_EQ(cancels, 1);
}

// The handler here just counts, so the test applies the paused state itself after the first click
// and then checks that the button has flipped.
TEST_F(DownloadsPage, ThePauseButtonFlipsWithThePauseAndRaisesTheToggle) {
  int toggles = 0;
  win->library().on_toggle_download_pause([&] { ++toggles; });
  set_downloading();
  auto* button = find("download_pause_button");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->height(), 32);
  // The button takes its width from its label, plus 48 px for the icon and the spacing, so a
  // longer text widens it.
  EXPECT_EQ(button->width(), find("download_pause_label")->implicitWidth() + 48);
  EXPECT_EQ(colour("download_pause_button", "border.color"), colors::name<colors::kBlueA87>);
  EXPECT_EQ(colour("download_pause_icon"), colors::argb_name<colors::kBlueLight>);
  // Kept as a copy of the icon's source, to be compared after the pause without needing the old
  // item.
  const QString pause_svg = find("download_pause_icon")->property("svg").toString();
  // The button sits at the right end of the header row.
  const QRectF header = h::scene_rect(find("download_stats_header"));
  EXPECT_NEAR(h::scene_rect(button).right(), header.right(), 1);
  h::click(button);
  EXPECT_EQ(toggles, 1);
  set_paused();
  EXPECT_EQ(text("download_pause_label"), "RETOMAR DOWNLOAD");
  // Asserts a different icon without fixing which one, so the drawing can change freely.
  EXPECT_NE(find("download_pause_icon")->property("svg").toString(), pause_svg);
  EXPECT_NE(find("current_download_card"), nullptr);
  // Looked up again instead of reusing the earlier pointer, so the test holds even if the state
  // change rebuilt the button.
  h::click(find("download_pause_button"));
  EXPECT_EQ(toggles, 2);
  // set_paused left active false, so clearing this flag leaves neither set. The button and the
  // card go, and the empty state returns.
  win->library().set_download_paused(false);
  h::polish();
  EXPECT_EQ(find("download_pause_button"), nullptr);
  EXPECT_EQ(find("current_download_card"), nullptr);
  EXPECT_NE(find("downloads_empty_state"), nullptr);
}

// One counter serves all three download callbacks, so a call to any of them shows up in the final
// zero. The page switch proves that the click did arrive.
TEST_F(DownloadsPage, TheEmptyStateShowsTheLibraryAndTouchesNoDownload) {
  int raised = 0;
  win->library().on_toggle_download_pause([&] { ++raised; });
  win->library().on_cancel_download([&] { ++raised; });
  win->library().on_start_download([&](const std::string&) { ++raised; });
  h::click(find("downloads_empty_button"));
  EXPECT_EQ(win->get_current_page(), 1);
  EXPECT_EQ(raised, 0);
}

// Twelve rows of 58 px with gaps of 12 px come to 828 px, more than the 760 px window even before
// the cards above them are counted.
TEST_F(DownloadsPage, ATallColumnScrollsAndAFreshVisitStartsAtTheTop) {
  std::vector<ui::DownloadItem> rows;
  for (int i = 0; i < 12; ++i)
    rows.push_back({.game_id = "g" + std::to_string(i), .title = "Jogo " + std::to_string(i)});
  win->library().set_download_queue(rows_of(rows));
  win->library().set_download_queue_count(12);
  h::polish();
  // Fetched on every use, because reopening the page replaces the scrolled item and a stored
  // pointer would be left dangling.
  auto flickable = [&] {
    return find("downloads_scroll")->property("contentItem").value<QQuickItem*>();
  };
  ASSERT_NE(flickable(), nullptr);
  const qreal content = flickable()->property("contentHeight").toReal();
  EXPECT_GT(content, page()->height());
  // The content height less the visible height is the lowest scroll position.
  flickable()->setProperty("contentY", content - page()->height());
  h::polish();
  // Makes sure the scroll took hold; without it, the final check for 0 could pass on a page that
  // never moved.
  EXPECT_GT(flickable()->property("contentY").toReal(), 0);
  open_page();
  EXPECT_EQ(flickable()->property("contentY").toReal(), 0);
}

// At the default and the minimum window size the column fits, so the page has no sideways
// extent. A value too long for the window keeps its natural width: the sections widen to the
// card's minimum width, nothing is cut or squeezed, and the sideways wheel brings the rest of
// the row into view.
TEST_F(DownloadsPage, AColumnWiderThanTheWindowScrollsSideways) {
  const QString long_time =
      q("Calculando o tempo restante a partir da taxa média dos últimos minutos de transferência");
  // The lambdas below capture this by reference, and each round sets it again after reopening the
  // page. They must not be called before that.
  QQuickItem* flick = nullptr;
  quint64 stamp = 1000;
  // Sends three notches to the right over the middle of the page. Angle deltas are in eighths of a
  // degree, so 120 is one usual notch of 15 degrees, and a negative x moves the view towards the
  // right end.
  const auto wheel_sideways = [&] {
    const QPoint at = h::scene_rect(page()).center().toPoint();
    for (int i = 0; i < 3; ++i) {
      QWheelEvent wheel(at, win->window()->mapToGlobal(at), {}, {-120, 0}, Qt::NoButton,
                        Qt::NoModifier, Qt::NoScrollPhase, false);
      // Gives each event a later time than the last, since the scrolling works with the time
      // between wheel events. The stamp lives outside the loop over sizes, so it never runs
      // backwards.
      wheel.setTimestamp(stamp += 50);
      QCoreApplication::sendEvent(win->window(), &wheel);
    }
  };
  const auto content_x = [&] { return flick->property("contentX").toReal(); };
  const auto content_width = [&] { return flick->property("contentWidth").toReal(); };
  for (const QSize size : {QSize(1040, 640), QSize(980, 580)}) {
    SCOPED_TRACE(size.width());
    // A fresh visit drops the sideways position that the previous size left at its far end.
    open_page();
    flick = find("downloads_scroll")->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(flick, nullptr);
    win->window()->resize(size);
    // Also puts the short time text back after the long one of the previous size.
    set_downloading();
    win->library().set_download_time_left("36s restantes");
    h::polish();
    ASSERT_EQ(page()->width(), size.width());
    EXPECT_LE(content_width(), page()->width());
    wheel_sideways();
    h::polish();
    // While the column fits, the same wheel movement must have no effect. This is the counterpart
    // to the scrolling checked below.
    EXPECT_EQ(content_x(), 0);

    win->library().set_download_time_left(long_time.toStdString());
    auto* card = find("download_stats_card");
    auto* time = find("download_stat_time_value");
    ASSERT_EQ(time->property("text").toString(), long_time);
    // The row places its columns on the frame after their widths change.
    const auto inside_card = [&] {
      return h::scene_rect(time).right() <= h::scene_rect(card).right() - 20 + 1;
    };
    // Waits for both conditions, because the content can grow before the columns have reached
    // their new places.
    ASSERT_TRUE(h::wait_until([&] { return content_width() > page()->width() && inside_card(); }));
    const qreal need = card->property("minimum_width").toReal();
    // The 48 is the 24 px margin on both sides. This shows that the window really is too narrow
    // for the card.
    EXPECT_GT(need + 48, page()->width());
    EXPECT_EQ(content_width(), need + 48);
    EXPECT_NEAR(card->width(), need, 1);  // the layout snaps to whole pixels
    EXPECT_NEAR(find("current_download_card")->width(), need, 1);
    // The value must keep its natural width; anything narrower would mean that the text was
    // squeezed or cut.
    EXPECT_GE(time->width(), time->implicitWidth() - 1);
    EXPECT_EQ(h::scene_rect(card).left(), 24);

    wheel_sideways();
    // The view moves over time after the wheel, hence the wait.
    EXPECT_TRUE(h::wait_until([&] { return content_x() > 0; }));
    // Wheel on until the far end: the row's right end shows inside the page.
    EXPECT_TRUE(h::wait_until(
        [&] {
          // Each poll sends three more notches, so the wait itself drives the scrolling. It ends
          // at the far end, with half a pixel of slack, and once the view has stopped moving, so
          // that the edges below are not measured in motion.
          wheel_sideways();
          return content_x() >= content_width() - page()->width() - 0.5 &&
                 !flick->property("moving").toBool();
        },
        5000));
    EXPECT_LE(h::scene_rect(time).right(), h::scene_rect(page()).right());
    // Together with the right edge this shows the whole value in view, not just its end.
    EXPECT_GE(h::scene_rect(time).left(), h::scene_rect(page()).left());
  }
}

}  // namespace

// Every visit fades the page in from 0 to 1 over 160 ms along the ease-out curve
// cubic-bezier(0, 0, 0.58, 1), sampled at set animation times.
TEST_F(DownloadsPage, EveryVisitFadesInAlongTheEaseOutCurve) {
  // Created after SetUp has waited for its own visit to reach full opacity, so that earlier fade
  // does not overlap the ones sampled here.
  h::AnimationClock clock;
  // Two rounds, so that a fade which runs just once would be caught.
  for (int visit = 0; visit < 2; ++visit) {
    SCOPED_TRACE(visit);
    // Switches pages by hand, because open_page waits for full opacity and would use up the fade
    // before it could be sampled.
    win->set_current_page(1);
    win->set_current_page(4);
    ASSERT_NE(page(), nullptr);
    h::expect_ease_out_fade_in(
        clock, [&] { return page()->opacity(); }, 160);
    // Moves the clock on, so that the next visit does not start at the instant where this one was
    // last sampled.
    clock.step(100);
  }
}

// The width the statistics row has after its separators and spacings goes to its four columns
// in equal shares on top of each column's preferred width, whatever the values' lengths.
TEST_F(DownloadsPage, TheStatisticsColumnsShareTheSpareWidthEqually) {
  const char* columns[] = {"download_stat_network", "download_stat_disk", "download_stat_progress",
                           "download_stat_time"};
  // Changes the window width and the length of two values together, so that the columns' preferred
  // widths differ between the cases.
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
    win->library().set_download_network_rate(c.network);
    win->library().set_download_bytes_total(c.bytes_total);
    h::polish();
    const QRectF row = h::scene_rect(find("download_stats_row"));
    // Four columns and three separators make seven items with six gaps between them: 3 px of lines
    // and 144 px of spacing. In a row of 1192 px, 1045 px would be left for the columns.
    qreal used = 3 * 1 + 6 * 24;
    // Minus one means that no column has been measured yet; the first column's extra width becomes
    // the measure for the others.
    qreal share = -1;
    for (const char* name : columns) {
      SCOPED_TRACE(name);
      auto* col = find(name);
      ASSERT_NE(col, nullptr);
      const qreal preferred = col->property("natural_width").toReal();
      // A property that does not exist reads as 0, and the extra width worked out from it would be
      // meaningless.
      ASSERT_GT(preferred, 0);
      used += col->width();
      const qreal extra = col->width() - preferred;
      if (share < 0) share = extra;
      EXPECT_NEAR(extra, share, 1.01);  // the layout snaps to whole pixels
      // Columns fill the height of the row, whatever their own content needs.
      EXPECT_EQ(h::scene_rect(col).height(), row.height());
    }
    // With no width to spare, the shares would agree at zero and the comparison above would prove
    // nothing.
    EXPECT_GT(share, 0);
    // Columns, separators and gaps must add up to the row, so no width is left over or handed out
    // twice.
    EXPECT_NEAR(used, row.width(), 1.01);
  }
}
