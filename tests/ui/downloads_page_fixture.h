/*
 * Gives each test its own main window: SetUp creates it, sizes it, shows it and leaves it on the
 * downloads page with the fade-in finished. State goes in through win->library(), and results are
 * read back from the items the page then shows. The finders search the current page afresh on each
 * call, so they follow items that come and go, while a pointer kept by a test may not outlive a
 * page change.
 */
#pragma once

// The downloads page in the real main window, shared by its offscreen tests and its screenshot
// tests: a 1280x760 main window on the downloads page, finders and state setters.
#include <QAbstractItemModel>
#include <QQuickItem>
#include <QQuickWindow>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/ui/harness.h"
#include "support/ui/rows.h"
#include "ui/download_item.h"
#include "ui/row_model.h"
#include "ui/windows/library_area.h"
#include "ui/windows/main_window.h"

namespace halvotest::ui::downloads_page {

namespace ui = halvolauncher::ui;
namespace h = halvotest::ui;

// Expected texts hold accents and bullets as UTF-8 bytes, so comparing them with a QString goes
// through an explicit decode.
inline QString q(const char* s) { return QString::fromUtf8(s); }

inline std::shared_ptr<QAbstractItemModel> rows_of(std::vector<ui::DownloadItem> list) {
  return h::rows(std::move(list));
}

class DownloadsPage : public ::testing::Test {
 protected:
  void SetUp() override {
    // Creation can fail; the fatal assertion then ends SetUp, and gtest skips the test body, so no
    // test meets an empty win.
    auto w = ui::MainWindow::create();
    ASSERT_TRUE(w.has_value()) << w.error().chain();
    win.emplace(std::move(*w));
    win->window()->resize(1280, 760);
    win->show();
    ASSERT_TRUE(h::show_and_expose(win->window()));
    // Parks the pointer near the corner, so colours are first read without hover.
    h::hover_away(win->window(), {5, 5});
    open_page();
  }
  // Goes to page 1 first, so that selecting page 4 is a real change even when it is already open.
  // The wait ends at full opacity. A failed assertion here returns from this method only, not from
  // the test that called it.
  void open_page() {
    win->set_current_page(1);
    win->set_current_page(4);
    ASSERT_NE(page(), nullptr);
    ASSERT_TRUE(h::wait_until([&] { return page()->opacity() == 1.0; }));
  }
  // The named item is a holder whose "item" property is the page itself. It is null while the page
  // is not loaded, as after a switch to page 1.
  QQuickItem* page() {
    auto* l = h::find_item(win->window(), "downloads_page");
    return l ? l->property("item").value<QQuickItem*>() : nullptr;
  }
  QQuickItem* find(const char* name) { return h::find_item(page(), q(name)); }
  // A missing item reads as "<absent>", which keeps it distinct from an item that shows an empty
  // text.
  QString text(const char* name) {
    auto* it = find(name);
    return it ? h::text_of(it) : QStringLiteral("<absent>");
  }
  // Gives #AARRGGBB, alpha included. QColor::name() without a format gives #RRGGBB, so an opaque
  // colour compared with this result needs its eight-digit form.
  QString colour(const char* name, const char* property = "color") {
    auto* it = find(name);
    return it ? h::color_of(it, property).name(QColor::HexArgb) : QStringLiteral("<absent>");
  }
  void set_downloading() {
    win->library().set_download_game_id("vault-run");
    win->library().set_download_game_name("Cofre");
    win->library().set_download_active(true);
    win->library().set_download_paused(false);
    // Agrees with the byte texts below: 84.0 of 200.0 MB is 0.42. The page gets them separately,
    // so change them together.
    win->library().set_download_progress(0.42f);
    win->library().set_download_network_rate("3.2 MB/s");
    win->library().set_download_disk_rate("5.0 MB/s");
    win->library().set_download_peak_rate("4.1 MB/s");
    win->library().set_download_bytes_done("84.0 MB");
    win->library().set_download_bytes_total("200.0 MB");
    win->library().set_download_time_left("36s restantes");
    win->library().set_download_status_text("Baixando arquivos...");
    win->library().set_download_status_message("Arquivo 12 de 40");
    h::polish();
  }
  void set_paused() {
    // Starts from the running download, so the game, progress, byte counts and peak rate stay as
    // they were; the lines below replace just what a pause changes.
    set_downloading();
    win->library().set_download_active(false);
    win->library().set_download_paused(true);
    win->library().set_download_network_rate("0 B/s");
    win->library().set_download_disk_rate("0 B/s");
    win->library().set_download_time_left("Pausado");
    win->library().set_download_status_text("Download pausado");
    win->library().set_download_status_message(
        "Pausado pelo usuário. Clique em RETOMAR para continuar.");
    h::polish();
  }
  std::optional<ui::MainWindow> win;
};

}  // namespace halvotest::ui::downloads_page
