// The move-installation dialog in the real main window under Xvfb: the game, its folder and the
// other destinations, the fallback texts and the empty list, the move request and the busy
// banner, with screenshots of each.
#include <QQuickItem>
#include <QQuickWindow>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/ui/harness.h"
#include "ui/move_install_dialog_fixture.h"
#include "ui/theme_colors.h"
#include "ui/windows/library_area.h"

namespace ui = halvolauncher::ui;
namespace h = halvotest::ui;
namespace colors = halvolauncher::ui::colors;

// Drives the dialog through the fixture's open(), find() and text(), and compares what it shows
// with literal texts, palette names and pixel sizes. Each test puts a state in place through
// win->library() setters, lets the scene settle by polishing or waiting, reads the items by object
// name and grabs a picture. Clicks are judged by the fixture's records: moves lists the requests
// for a move, and closes counts the requests to close. Items are mostly looked up again after a
// state change, because parts of the dialog exist only in some states.
int main(int argc, char** argv) { return h::run_screenshot_tests(argc, argv); }

namespace {

using halvotest::ui::move_install_dialog::folder;
using halvotest::ui::move_install_dialog::folders;
using halvotest::ui::move_install_dialog::kFolders;
using halvotest::ui::move_install_dialog::MoveDialog;
using halvotest::ui::move_install_dialog::q;

TEST_F(MoveDialog, ShowsTheGameItsFolderAndTheOtherLibraryFolders) {
  open(kFolders);
  struct Case {
    const char* name;
    const char* text;
    const char* colour;
  } cases[] = {
      {"move_dialog_title", "Mover Instalação de Jogo", colors::name<colors::kWhite>},
      {"move_dialog_game", "Cofre", colors::name<colors::kGreen>},
      {"move_dialog_location_label",
       "Localização Atual dos Arquivos:", colors::name<colors::kMuted>},
      {"move_dialog_current_path", "/jogos/Principal/vault-run", colors::name<colors::kLight>},
      {"move_dialog_prompt",
       "Selecione a pasta de biblioteca de destino:", colors::name<colors::kWhite>},
      {"move_dialog_close_label", "✕", colors::name<colors::kIdle>},
      {"move_dialog_cancel_label", "Cancelar", colors::name<colors::kLight>}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* it = find(c.name);
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(h::text_of(it), q(c.text));
    EXPECT_EQ(h::color_of(it).name(), c.colour);
    // The exposed role and name are checked beside the visible text, so a label that looks right
    // but is silent to a screen reader fails too.
    EXPECT_EQ(h::accessible_role(it), QAccessible::StaticText);
    EXPECT_EQ(h::accessible_text(it), q(c.text));
  }
  // The folder that holds the game is left out; the others keep their order.
  EXPECT_EQ(shown_paths(), (std::vector<std::string>{"/mnt/disco-b/", "/mnt/rede", "/mnt/ssd"}));
  EXPECT_EQ(find("move_destination_empty"), nullptr);
  auto* r1 = find("move_destination_row_1");
  auto* r2 = find("move_destination_row_2");
  auto* r3 = find("move_destination_row_3");
  // The rows are dereferenced from here on, so a missing one has to end the test.
  ASSERT_TRUE(r1 && r2 && r3);
  // 472 is the 520 px card less 24 px of padding on each side. Rows are 64 high with 8 between
  // them, so the tops lie 72 and 144 below the first, and three rows make a list 208 high.
  EXPECT_EQ(h::scene_rect(r1).size(), QSizeF(472, 64));
  EXPECT_EQ(h::scene_rect(r2).top() - h::scene_rect(r1).top(), 72);
  EXPECT_EQ(h::scene_rect(r3).top() - h::scene_rect(r1).top(), 144);
  EXPECT_EQ(h::find_item(dialog(), "move_destination_list")->height(), 64 * 3 + 8 * 2);
  struct Row {
    QQuickItem* row;
    const char* label;
    const char* free;
  } rows[] = {{r1, "Disco B", "1023 B livres"}, {r2, "Rede", ""}, {r3, "SSD", "1.5 GB livres"}};
  // "Rede" has no free-space text: its label is there but empty, without a stray "livres". Its
  // column must still be as wide as the 80 px pill, which the width check below proves with half a
  // pixel of slack.
  for (const auto& r : rows) {
    SCOPED_TRACE(r.label);
    EXPECT_EQ(h::text_of(h::find_item(r.row, "move_destination_label")), q(r.label));
    EXPECT_EQ(h::text_of(h::find_item(r.row, "move_destination_free")), q(r.free));
    EXPECT_EQ(h::text_of(h::find_item(r.row, "move_destination_pill_text")), "Mover");
    // No shown row has the badge yet, since the default flag is on the entry that is left out.
    EXPECT_EQ(h::find_item(r.row, "default_folder_badge"), nullptr);
    EXPECT_EQ(h::scene_rect(h::find_item(r.row, "move_destination_pill")).size(), QSizeF(80, 24));
    // The right column ends 14 px before the row's edge; the pill sits at its left edge.
    const QRectF free = h::scene_rect(h::find_item(r.row, "move_destination_free"));
    EXPECT_NEAR(free.right(), h::scene_rect(r.row).right() - 14, 1);
    EXPECT_NEAR(h::scene_rect(h::find_item(r.row, "move_destination_pill")).left(), free.left(), 1);
    EXPECT_GE(free.width(), 79.5);
  }
  // The default folder's badge moves with the flag.
  auto moved = kFolders;
  // The flag moves from the hidden entry 0 to entry 3. Row names follow the positions in kFolders,
  // so entry 3 is move_destination_row_3, not the third row counted from zero.
  moved[0].is_default = false;
  moved[3].is_default = true;
  win->library().set_library_folders(folders(moved));
  h::polish();
  // The row is found again instead of reusing r3, as setting new folders may rebuild the rows.
  auto* badge = h::find_item(find("move_destination_row_3"), "default_folder_badge");
  ASSERT_NE(badge, nullptr);
  EXPECT_EQ(h::scene_rect(badge).size(), QSizeF(58, 18));
  EXPECT_EQ(h::color_of(badge).name(), colors::name<colors::kBlueDark>);
  EXPECT_EQ(h::text_of(h::find_item(badge, "default_folder_badge_text")), "PADRÃO");
  EXPECT_EQ(h::accessible_text(h::find_item(badge, "default_folder_badge_text")), "PADRÃO");
  // Searching the whole dialog shows that the badge is on this row and on no other.
  EXPECT_EQ(h::find_items(dialog(), "default_folder_badge").size(), 1);
  h::grab(win->window(), "move_dialog_destinations");
}

TEST_F(MoveDialog, FallbackTextsAndTheEmptyList) {
  struct Case {
    const char* what;
    std::vector<ui::LibraryFolderItem> rows;
    std::string current;
  } cases[] = {{"no folders", {}, ""},
               {"only the folder that holds the game",
                {folder("Principal", "/jogos/Principal", "", true)},
                "/jogos/Principal/vault-run"}};
  // Both cases must look alike. With no folders there is nothing to list; in the second case
  // "/jogos/Principal" holds "/jogos/Principal/vault-run", so the only folder is filtered out. The
  // empty game title calls up the fallback heading in both, while the path falls back only when it
  // is empty.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Hiding the dialog first makes each round open it anew, not just change the texts of one
    // already open.
    win->library().set_move_install_dialog_visible(false);
    open(c.rows, "", c.current);
    h::polish();
    EXPECT_EQ(text("move_dialog_game"), "Gerenciador de Armazenamento");
    EXPECT_EQ(text("move_dialog_current_path"),
              c.current.empty() ? q("Diretório padrão da biblioteca") : q(c.current.c_str()));
    auto* empty = find("move_destination_empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(h::scene_rect(empty).size(), QSizeF(472, 60));
    EXPECT_EQ(text("move_destination_empty_text"),
              "Nenhuma outra pasta de biblioteca configurada.");
  }
  h::grab(win->window(), "move_dialog_empty");
  // A row appears: the notice goes.
  win->library().set_library_folders(folders({folder("SSD", "/mnt/ssd", "2.0 GB")}));
  ASSERT_TRUE(h::wait_until([&] { return find("move_destination_empty") == nullptr; }));
  // A long current path stays on one line, cut with an ellipsis.
  win->library().set_move_current_path(std::string(300, 'x'));
  auto* path = find("move_dialog_current_path");
  // 448 is the 472 px content less 24. The 300 letters have no place to break, so they must be cut
  // instead of widening the box.
  EXPECT_EQ(path->width(), 448);
  EXPECT_TRUE(path->property("truncated").toBool());
}

TEST_F(MoveDialog, ARowClickAsksForTheMoveAndTheBusyBannerTakesOver) {
  open(kFolders);
  h::hover(h::find_item(find("move_destination_row_3"), "move_destination_label"));
  auto* row = find("move_destination_row_3");
  // The border is read straight after the hover, while the fill is waited for because it may take
  // time to reach its colour.
  EXPECT_EQ(h::color_of(row, "border.color").name(), colors::name<colors::kBlue>);
  ASSERT_TRUE(
      h::wait_until([&] { return h::color_of(row).name() == colors::name<colors::kLine>; }));
  // Anywhere on the row: the label, the pill, the free-space text.
  for (const char* part : {"move_destination_label", "move_destination_pill",
                           "move_destination_free", "move_destination_path"})
    h::click(h::find_item(find("move_destination_row_3"), part));
  // Four clicks give exactly four equal requests, so no part of the row swallows a click or sends
  // it twice. It also shows that a click alone doesn't make the dialog busy: that state comes from
  // set_move_busy.
  EXPECT_EQ(moves, std::vector<std::string>(4, "vault-run -> /mnt/ssd"));

  struct Busy {
    const char* message;
    const char* shown;
  } busy[] = {
      {"", "Movendo arquivos, aguarde..."},
      {"Movendo arquivos da instalação... Aguarde.", "Movendo arquivos da instalação... Aguarde."}};
  // An empty message shows the built-in text, any other is shown as given. The second round
  // changes the message while the dialog is already busy, so the banner has to follow it live.
  for (const auto& b : busy) {
    SCOPED_TRACE(b.shown);
    win->library().set_move_message(b.message);
    win->library().set_move_busy(true);
    EXPECT_EQ(text("move_busy_text"), q(b.shown));
    EXPECT_EQ(h::accessible_text(find("move_busy_text")), q(b.shown));
    // The controls are removed, not merely disabled, which leaves nothing to click for closing or
    // for a second move.
    for (const char* gone : {"move_dialog_close", "move_destination_list", "move_dialog_cancel"})
      EXPECT_EQ(find(gone), nullptr) << gone;
    auto* banner = find("move_busy_banner");
    EXPECT_EQ(h::scene_rect(banner).size(), QSizeF(472, 60));
    EXPECT_EQ(h::color_of(banner).name(), colors::name<colors::kLine>);
    EXPECT_EQ(h::color_of(banner, "border.color").name(), colors::name<colors::kBlue>);
    EXPECT_EQ(h::color_of(find("move_busy_text")).name(), colors::name<colors::kBlueLight>);
    // The backdrop does nothing while busy; a click in the card never closes.
    h::click(find("move_dialog_frame"), {10, 10});
    h::click(find("modal_card"), {10, 10});
    EXPECT_EQ(closes, 0);
  }
  h::grab(win->window(), "move_dialog_busy");
  // Ending the busy state must bring back every control it removed, without the dialog being
  // opened again.
  win->library().set_move_busy(false);
  EXPECT_NE(find("move_dialog_close"), nullptr);
  EXPECT_NE(find("move_destination_list"), nullptr);
  EXPECT_NE(find("move_dialog_cancel"), nullptr);
  EXPECT_EQ(find("move_busy_banner"), nullptr);
}

}  // namespace
