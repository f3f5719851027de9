/*
 * Drives the dialog through the window's library area and reads the result back from the scene.
 * SetUp shows the window and hooks the close and move callbacks, which write to closes and moves;
 * open then fills in the dialog's state and raises it. The lookups start from dialog(), which
 * searches the scene anew on each call, so a test keeps no item across a close.
 */
#pragma once

// The move-installation dialog in the real main window, shared by its offscreen tests and its
// screenshot tests: a 1040x720 main window whose dialog callbacks the test records, and library
// folders to offer.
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
#include "ui/library_folder_item.h"
#include "ui/row_model.h"
#include "ui/windows/library_area.h"
#include "ui/windows/main_window.h"

namespace halvotest::ui::move_install_dialog {

namespace ui = halvolauncher::ui;
namespace h = halvotest::ui;

inline QString q(const char* s) { return QString::fromUtf8(s); }

inline std::shared_ptr<QAbstractItemModel> folders(std::vector<ui::LibraryFolderItem> list) {
  return h::rows(std::move(list));
}

inline ui::LibraryFolderItem folder(std::string label, std::string path, std::string free,
                                    bool is_default = false) {
  return {.free_space = std::move(free),
          .games_text = "Nenhum jogo instalado",
          .label = std::move(label),
          .path = std::move(path),
          .total_space = "1.0 TB",
          .is_default = is_default};
}

class MoveDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    auto w = ui::MainWindow::create();
    ASSERT_TRUE(w.has_value()) << w.error().chain();
    win.emplace(std::move(*w));
    win->window()->resize(1040, 720);
    win->show();
    ASSERT_TRUE(h::show_and_expose(win->window()));
    h::hover_away(win->window(), {5, 5});
    // The handler hides the dialog itself, so a close request both counts and takes effect.
    win->library().on_close_move_install_dialog([&] {
      ++closes;
      win->library().set_move_install_dialog_visible(false);
    });
    // Only records the request, as in "vault-run -> /mnt/ssd"; the dialog is left open and not
    // busy.
    win->library().on_move_install([&](const std::string& id, const std::string& path) {
      moves.push_back(id + " -> " + path);
    });
  }
  // Sets all the state before the dialog becomes visible, and clears busy and message so that a
  // second open in one test inherits nothing. A failed assertion returns from this method only,
  // not from the calling test.
  void open(std::vector<ui::LibraryFolderItem> rows, std::string name = "Cofre",
            std::string current = "/jogos/Principal/vault-run") {
    win->library().set_library_folders(folders(std::move(rows)));
    win->library().set_move_game_id("vault-run");
    win->library().set_move_game_name(name);
    win->library().set_move_current_path(current);
    win->library().set_move_busy(false);
    win->library().set_move_message("");
    win->library().set_move_install_dialog_visible(true);
    ASSERT_NE(dialog(), nullptr);
    h::polish();
  }
  // Null when the named item is not found or its "item" property holds no item.
  QQuickItem* dialog() {
    auto* l = h::find_item(win->window(), "move_install_dialog");
    return l ? l->property("item").value<QQuickItem*>() : nullptr;
  }
  QQuickItem* find(const char* name) {
    return dialog() ? h::find_item(dialog(), q(name)) : nullptr;
  }
  // The marker tells a missing item from one whose text is empty.
  QString text(const char* name) {
    auto* it = find(name);
    return it ? h::text_of(it) : QStringLiteral("<absent>");
  }
  std::vector<std::string> shown_paths() {
    std::vector<std::string> out;
    // The path text sits two levels below the element whose visibility is tested, so hidden
    // entries are left out.
    for (auto* row : h::find_items(dialog(), "move_destination_path"))
      if (row->parentItem()->parentItem()->isVisible())
        out.push_back(h::text_of(row).toStdString());
    return out;
  }
  std::optional<ui::MainWindow> win;
  int closes = 0;
  std::vector<std::string> moves;
};

// The first folder contains open's default current path; the others vary a trailing slash, a size
// in bytes and an empty free-space text.
inline const std::vector<ui::LibraryFolderItem> kFolders = {
    folder("Principal", "/jogos/Principal", "465.8 GB", true),
    folder("Disco B", "/mnt/disco-b/", "1023 B"), folder("Rede", "/mnt/rede", ""),
    folder("SSD", "/mnt/ssd", "1.5 GB")};

}  // namespace halvotest::ui::move_install_dialog
