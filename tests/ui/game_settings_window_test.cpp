// The game properties window loaded under Xvfb: the frame's geometry, the sidebar's tabs (only the
// current page exists; "Betas" asks for the list at every click), the footer, the texts,
// conditions, colours and accessible names of the three pages, their buttons' enabled rules and
// the callbacks they raise, and screenshots of the tabs in their main states.
#include "ui/windows/game_settings_window.h"

#include <QFont>
#include <QQuickItem>
#include <QQuickWindow>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "handlers/game_settings/betas.h"
#include "support/ui/harness.h"
#include "ui/row_model.h"
#include "ui/theme_colors.h"

namespace ui = halvolauncher::ui;
namespace h = halvotest::ui;
namespace colors = halvolauncher::ui::colors;
using halvolauncher::handlers::game_settings::BetaItem;

// The harness runs the tests, and its return value becomes the exit code of the process, so a
// failed test reaches the caller through that number alone.
int main(int argc, char** argv) { return h::run_basic_loop_screenshot_tests(argc, argv); }

namespace {

// One expectation: an item's object name and the text it must show. The name is a bare pointer
// that nothing here copies, so it has to be a string literal or outlive the case.
struct Text {
  const char* item;
  std::string text;
};

// gtest builds a new fixture for each test, so each one starts from a freshly created window and
// no setting leaks from one test to the next. Within a test the window's state does accumulate,
// which several of the tables below depend on.
class GameSettingsWindowTest : public ::testing::Test {
 protected:
  // Creates, names and shows the window. A failed ASSERT here makes gtest skip the test body,
  // which is why the tests use `w` without checking that it holds a window.
  void SetUp() override {
    auto created = ui::GameSettingsWindow::create();
    ASSERT_TRUE(created.has_value()) << created.error().chain();
    w.emplace(*created);
    // The tests start from this name; the frame test reads it in both the window title and the
    // title bar.
    w->set_game_name("Estrela Cadente");
    w->show();
    // A window that never becomes exposed ends the test here, with one clear failure in place of a
    // string of wrong sizes and lost clicks.
    ASSERT_TRUE(h::show_and_expose(w->window()));
  }
  // gtest calls TearDown even after a fatal failure in SetUp, so the window may not exist yet.
  void TearDown() override {
    if (w) w->hide();
  }
  // Finds an item by object name, or returns null when there is none; several tests use that null
  // as proof that a part has not been created. Polishing comes first, so that a property set just
  // before is laid out when the item is measured. Look items up again after a change of tab or
  // list instead of keeping the pointer, since the old item may be gone.
  QQuickItem* item(const char* name) {
    h::polish();
    return h::find_item(w->window(), QString::fromUtf8(name));
  }
  // Compares each item's shown text and its accessible text with the same string, so a label that
  // a screen reader would announce differently fails. The ASSERT leaves this helper alone: after a
  // missing item the remaining cases are skipped, but the calling test goes on.
  void expect_texts(const std::vector<Text>& cases) {
    for (const auto& c : cases) {
      QQuickItem* found = item(c.item);
      ASSERT_NE(found, nullptr) << c.item;
      EXPECT_EQ(h::text_of(found).toStdString(), c.text) << c.item;
      EXPECT_EQ(h::accessible_text(found).toStdString(), c.text) << c.item;
    }
  }
  // An item's rectangle in scene coordinates. ASSERT can't be used in a function that returns a
  // value, so a missing item is recorded as a failure and yields an empty rectangle, and the
  // caller's comparison then fails too instead of crashing.
  QRectF rect(const char* name) {
    QQuickItem* found = item(name);
    EXPECT_NE(found, nullptr) << name;
    return found ? h::scene_rect(found) : QRectF();
  }
  // Gives the window a new model on each call instead of editing the previous one, so the page has
  // to rebuild its cards from the replacement.
  void set_betas(std::vector<BetaItem> rows) {
    auto model = std::make_shared<ui::RowModel<BetaItem>>();
    model->set_rows(std::move(rows));
    w->set_betas(model);
  }
  // Optional because creation can fail and happens in SetUp, not in the constructor; it stays
  // empty when create() reports an error.
  std::optional<ui::GameSettingsWindow> w;
};

TEST_F(GameSettingsWindowTest, TheFrameHoldsTheTitleBarSidebarOnePageAndTheFooter) {
  QQuickWindow* win = w->window();
  EXPECT_EQ(win->title().toStdString(), "Estrela Cadente - Propriedades");
  // An empty name keeps the separator and the suffix, leading space included. The real name is put
  // back because the title bar's text is compared further down.
  w->set_game_name("");
  EXPECT_EQ(win->title().toStdString(), " - Propriedades");
  w->set_game_name("Estrela Cadente");
  EXPECT_EQ(win->width(), 760);
  EXPECT_EQ(win->height(), 540);
  // Equal minimum and maximum sizes are what make the window impossible to resize.
  EXPECT_EQ(win->minimumSize(), win->maximumSize());
  EXPECT_TRUE(win->flags() & Qt::FramelessWindowHint);
  expect_texts({{"title_text", "Estrela Cadente"}, {"subtitle_text", "Propriedades do jogo"}});

  // Expected rectangles as x, y, width, height. The parts are separated by one pixel: the title
  // bar ends at 56 and the sidebar starts at 57; 57 + 422 = 479 and the footer starts at 480; 190
  // + 1 = 191 is the content's left edge, and 191 + 569 = 760 closes the width. The tabs are 166
  // wide, the sidebar's 190 less 12 on each side, and 4 apart: 69 + 36 + 4 = 109, then 149.
  struct Box {
    const char* name;
    QRectF at;
  } boxes[] = {
      {"game_settings_title_bar", {0, 0, 760, 56}},
      {"game_settings_sidebar", {0, 57, 190, 422}},
      {"game_settings_content", {191, 57, 569, 422}},
      {"game_settings_footer", {0, 480, 760, 60}},
      {"game_settings_accent", {0, 0, 760, 2}},
      {"tab_general", {12, 69, 166, 36}},
      {"tab_files", {12, 109, 166, 36}},
      {"tab_betas", {12, 149, 166, 36}},
      {"general_tab", {191, 57, 569, 422}},
  };
  for (const auto& b : boxes) EXPECT_EQ(rect(b.name), b.at) << b.name;
  // The buttons at the right end of the footer: "Salvar" ends at 740, "Fechar" 10 before it.
  const QRectF save = rect("game_settings_save");
  const QRectF close = rect("game_settings_close");
  EXPECT_EQ(save.right(), 740);
  EXPECT_EQ(close.right(), save.left() - 10);
  // 493 is 13 below the footer's top at 480, and 493 + 34 = 527 leaves 13 above the window's
  // bottom at 540, so the buttons are centred vertically.
  EXPECT_EQ(save.top(), 493);
  EXPECT_EQ(save.height(), 34);
  // A lower bound, so a wider button passes as long as its right edge stays 10 before the save
  // button.
  EXPECT_GE(close.width(), 96);
  // No message has been set yet: the status item exists with its colour even while it has nothing
  // to show.
  EXPECT_EQ(h::color_of(item("game_settings_status")), QColor(colors::kGreen));
  expect_texts({{"game_settings_close_label", "Fechar"}, {"game_settings_save_label", "Salvar"}});
}

TEST_F(GameSettingsWindowTest, TheSidebarSwitchesPagesAndBetasAsksForTheListAtEveryClick) {
  int loads = 0;
  // The callback holds a reference to a local of this test, so it must not be raised once the body
  // has returned; TearDown does no more than hide the window.
  w->on_load_betas([&] { ++loads; });
  expect_texts({{"tab_general_label", "Geral"},
                {"tab_files_label", "Arquivos instalados"},
                {"tab_betas_label", "Betas"}});
  // `loads` is the running total after the click, not the number that this click adds. It goes 0,
  // 1, 2, 2, 2: the second click on Betas leaves the tab at 2 yet raises the callback again, while
  // returning to the general page or clicking it twice adds nothing.
  struct Case {
    const char* click;
    int tab;
    int loads;
    const char* page;
  } cases[] = {
      {"tab_files", 1, 0, "files_tab"},     {"tab_betas", 2, 1, "betas_tab"},
      {"tab_betas", 2, 2, "betas_tab"},     {"tab_general", 0, 2, "general_tab"},
      {"tab_general", 0, 2, "general_tab"},
  };
  const char* const pages[] = {"general_tab", "files_tab", "betas_tab"};
  // The position in this array is the tab number, so the order must match the values that
  // get_current_tab() returns: `i == c.tab` below relies on it.
  const char* const entries[] = {"tab_general", "tab_files", "tab_betas"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.click);
    h::click(item(c.click));
    EXPECT_EQ(w->get_current_tab(), c.tab);
    EXPECT_EQ(loads, c.loads);
    for (const char* page : pages)
      EXPECT_EQ(item(page) != nullptr, std::string(page) == c.page) << page;
    for (int i = 0; i < 3; ++i) {
      const bool selected = i == c.tab;
      const std::string entry = entries[i];
      // The bar of an unselected entry stays in the tree and turns transparent, so its colour is
      // checked and not its absence. The joined name is a temporary that lives until the end of
      // the full expression, long enough for item() to turn it into a QString.
      EXPECT_EQ(h::color_of(item((entry + "_bar").c_str())),
                selected ? QColor(colors::kBlue) : QColor(Qt::transparent));
      EXPECT_EQ(h::color_of(item((entry + "_label").c_str())),
                selected ? QColor(colors::kWhite) : QColor(colors::kLight));
      EXPECT_EQ(h::color_of(item((entry + "_icon").c_str())),
                selected ? QColor(colors::kBlueLight) : QColor(colors::kIdle));
      // The label's glyphs end inside its entry, in bold too.
      QQuickItem* label = item((entry + "_label").c_str());
      h::polish();
      // contentWidth is the width of the laid out text, which can exceed the item's own width.
      // Adding it to the label's left edge catches text that runs out of the entry even when the
      // label item itself still fits.
      EXPECT_LE(h::scene_rect(label).left() + label->property("contentWidth").toDouble(),
                h::scene_rect(item(entry.c_str())).right())
          << entry << (selected ? " (selected)" : "");
    }
  }
  // Outside 0..2: no page and no entry selected.
  w->set_current_tab(3);
  // The value 3 is accepted without falling back to a page, so the content area has none of the
  // three pages.
  for (const char* page : pages) EXPECT_EQ(item(page), nullptr) << page;
  for (const char* entry : entries)
    EXPECT_EQ(h::color_of(item((std::string(entry) + "_bar").c_str())), QColor(Qt::transparent));
}

TEST_F(GameSettingsWindowTest, TheFooterSavesTheWindowsValuesFromAnyTabAndCloses) {
  // Keeps each save in order, so the comparison at the end checks the number of saves as well as
  // their values.
  std::vector<std::pair<std::string, bool>> saves;
  int closes = 0;
  w->on_save([&](const std::string& text, bool console) { saves.emplace_back(text, console); });
  w->on_close([&] { ++closes; });
  // The values are set first and the tab changed afterwards: when Save is clicked the general page
  // no longer exists, so the text and the flag have to come from the window and not from the
  // page's fields.
  w->set_launch_options("-fast");
  w->set_show_console(true);
  w->set_current_tab(1);
  h::click(item("game_settings_save"));
  h::click(item("game_settings_close"));
  // A second item with its own name that raises the same callback as the footer's button, hence
  // the expected total of 2.
  h::click(item("close_button"));
  // Exactly one entry: the save click raised one save with the window's values, and the two
  // closing clicks raised none.
  EXPECT_EQ(saves, (std::vector<std::pair<std::string, bool>>{{"-fast", true}}));
  EXPECT_EQ(closes, 2);
}

TEST_F(GameSettingsWindowTest, TheGeneralPageEditsTheSettingsAndClearsTheConfirmation) {
  int log_opens = 0;
  w->on_open_logs_folder([&] { ++log_opens; });
  // The path is shown exactly as it is set; the table below compares it whole.
  w->set_log_path("/home/jogador/.local/share/halvolauncher/logs/games/estrela/game.log");
  expect_texts({
      {"general_options_heading", "OPÇÕES DE INICIALIZAÇÃO"},
      {"launch_options_help",
       "Texto simples é adicionado como argumentos do jogo. Com %command%, o texto vira um "
       "modelo: NOME=valor antes define variáveis de ambiente, um programa antes inicia o jogo "
       "através dele (ex: gamemoderun, mangohud) e o que vem depois são argumentos."},
      {"general_console_heading", "CONSOLE E LOGS"},
      {"console_label", "Abrir o jogo com uma janela de console (terminal) para ver os logs"},
      {"console_help",
       "No Linux, o terminal acompanha o log do jogo até ele fechar. A saída é sempre salva no "
       "log abaixo."},
      {"log_path_text", "/home/jogador/.local/share/halvolauncher/logs/games/estrela/game.log"},
      {"open_logs_button_label", "Abrir pasta de logs"},
      {"input_box_placeholder", "ex: -console   ou   RUST_LOG=debug %command% -console"},
  });
  // The platform flag swaps the help text inside the same item. It is an ordinary property of the
  // window, so both wordings can be tested on one system.
  w->set_is_windows(true);
  expect_texts({{"console_help",
                 "Com o console desligado, nenhuma janela extra aparece e a saída do jogo é "
                 "salva no log abaixo."}});
  EXPECT_EQ(h::color_of(item("general_options_heading")), QColor(colors::kBlueLight));
  // A QML font arrives as a QVariant that holds a QFont, so the spacing is read from that value
  // and not from a property of its own.
  EXPECT_EQ(item("general_options_heading")->property("font").value<QFont>().letterSpacing(), 0.5);
  // The page starts at (191, 57) and keeps a margin of 22, which puts the heading at (213, 79).
  EXPECT_EQ(rect("general_options_heading").topLeft(), QPointF(191 + 22, 57 + 22));
  // The same margin on both sides: 569 - 2 × 22 = 525.
  EXPECT_EQ(rect("launch_options_input").width(), 569 - 44);
  EXPECT_EQ(rect("launch_options_input").height(), 36);

  // Console: a click anywhere on the row inverts the flag and empties the footer.
  struct Case {
    // The rows depend on their order. The flag starts off, so the first click must turn it on and
    // the second must turn it off again; swapping the rows would fail both.
    bool console;
    QColor fill, border;
  } states[] = {{true, QColor(colors::kBlue), QColor(colors::kBlueLight)},
                {false, QColor(colors::kBar), QColor(colors::kBorderStrong)}};
  for (const auto& s : states) {
    // Set again on each turn, because the click empties it. Without this the second turn would
    // find an empty message whether or not its own click had cleared it.
    w->set_status_message("Configurações salvas.");
    const QRectF row = rect("console_row");
    // The point lies 5 from the right end of the row, computed from the measured width so that it
    // follows the layout.
    h::click(item("console_row_area"), {row.width() - 5, 15});
    EXPECT_EQ(w->get_show_console(), s.console);
    EXPECT_EQ(w->get_status_message(), "");
    EXPECT_EQ(h::color_of(item("console_box")), s.fill);
    // In QML `border` is a grouped object and not a plain value, so its colour is read from the
    // QObject that the property returns.
    EXPECT_EQ(h::color_of(item("console_box")->property("border").value<QObject*>()), s.border);
    // The tick is created and destroyed with the flag, so its absence shows as null and not as an
    // invisible item.
    EXPECT_EQ(item("console_tick") != nullptr, s.console);
  }
  // The loop ended with the flag off, so it is turned on once more; the tick has to exist before
  // its position inside the box can be measured.
  w->set_show_console(true);
  ASSERT_NE(item("console_tick"), nullptr);
  EXPECT_EQ(rect("console_tick").topLeft(), rect("console_box").topLeft() + QPointF(4, 4));

  // An edit (here through accessibility) writes the text and empties the footer; a write by
  // the handler changes the field only.
  w->set_status_message("Configurações salvas.");
  // A function declared in QML takes its parameters as QVariant, so the string has to be wrapped
  // in one for invokeMethod to find a matching signature.
  QMetaObject::invokeMethod(item("launch_options_input"), "set_text",
                            Q_ARG(QVariant, QVariant(QStringLiteral("-windowed"))));
  EXPECT_EQ(w->get_launch_options(), "-windowed");
  EXPECT_EQ(w->get_status_message(), "");
  // Restored so that the next check can tell the two directions apart: the edit above cleared the
  // message, the setter below has to leave it alone.
  w->set_status_message("Configurações salvas.");
  w->set_launch_options("-outro");
  // The inner field of the input box. The betas page uses the same inner names, and the lookup
  // isn't ambiguous here because that page doesn't exist while this one is shown.
  EXPECT_EQ(h::text_of(item("input_box_input")).toStdString(), "-outro");
  EXPECT_EQ(w->get_status_message(), "Configurações salvas.");

  // The error line exists only while there is an error; without it the divider is 12 below
  // the help.
  EXPECT_EQ(item("launch_options_error"), nullptr);
  // The missing line leaves no gap: the distance is measured from the help text itself. Once there
  // is an error, the same 12 is measured from the error line, so the divider moves down with it.
  EXPECT_EQ(rect("general_divider").top(), rect("launch_options_help").bottom() + 12);
  w->set_launch_options_error("Opções inválidas: aspas duplas sem fechamento");
  expect_texts({{"launch_options_error", "Opções inválidas: aspas duplas sem fechamento"}});
  EXPECT_EQ(h::color_of(item("launch_options_error")), QColor(colors::kRedLight));
  EXPECT_EQ(rect("general_divider").top(), rect("launch_options_error").bottom() + 12);

  h::click(item("open_logs_button"));
  EXPECT_EQ(log_opens, 1);
  // 191 + 569 - 22 = 738, the right edge of the column. The buttons of the other two pages are
  // held to the same number.
  EXPECT_EQ(rect("open_logs_button").right(), 191 + 569 - 22);
}

TEST_F(GameSettingsWindowTest, TheInstalledFilesPageFollowsTheInstallAndTheBlockReason) {
  // One list shared by the three callbacks, so a comparison checks which ones were raised, how
  // often and in what order.
  std::vector<std::string> calls;
  w->on_browse_local_files([&] { calls.push_back("browse"); });
  w->on_verify_files([&] { calls.push_back("verify"); });
  w->on_move_install([&] { calls.push_back("move"); });
  // Selected before the lookups, since the items of this page don't exist while another tab is
  // current.
  w->set_current_tab(1);
  // Set on purpose while the game is not installed: the notice must stay hidden below, so a reason
  // alone isn't enough to show it.
  w->set_blocked_reason("Feche o jogo para verificar ou mover os arquivos.");
  expect_texts({{"files_heading", "ARQUIVOS INSTALADOS"},
                {"not_installed_notice",
                 "Este jogo não está instalado. Instale-o pela Biblioteca para ver e gerenciar "
                 "os arquivos."}});
  // These items exist but are hidden, unlike the general page's error line, which isn't created at
  // all. isVisible() is called without a null check, so each name must be found for this loop to
  // run.
  for (const char* absent : {"install_info", "browse_button", "maintenance_heading", "verify_row",
                             "move_row", "blocked_notice"})
    EXPECT_FALSE(item(absent)->isVisible()) << absent;
  // The notice and the info block take turns below the heading. Both are expected 12 under it,
  // here and further down, so whichever is hidden takes up no room.
  EXPECT_EQ(rect("not_installed_notice").top(), rect("files_heading").bottom() + 12);

  w->set_is_installed(true);
  w->set_install_path("/jogos/estrela");
  w->set_install_size_text("1.2 GB");
  w->set_installed_version("v1.2.0");
  w->set_free_space_text("50.0 GB livres de 500.0 GB");
  // Clears the reason set before the install, so that the first round of clicks meets enabled
  // buttons.
  w->set_blocked_reason("");
  EXPECT_FALSE(item("not_installed_notice")->isVisible());
  EXPECT_FALSE(item("blocked_notice")->isVisible());
  expect_texts({{"browse_button_label", "Procurar arquivos locais"},
                {"maintenance_heading", "MANUTENÇÃO"},
                {"verify_row_button_label", "Verificar"},
                {"move_row_button_label", "Mover..."}});
  // Each row has a label and a value under shared object names, so they are collected as two lists
  // and matched by position: row i of one belongs to row i of the other, in the order of the table
  // below.
  const auto rows = h::find_items(item("install_info"), "info_label");
  const auto values = h::find_items(item("install_info"), "info_value");
  ASSERT_EQ(rows.size(), 4);
  const std::pair<std::string, std::string> info[] = {
      {"Local", "/jogos/estrela"},
      {"Tamanho em disco", "1.2 GB"},
      {"Versão instalada", "v1.2.0"},
      {"Espaço livre no disco", "50.0 GB livres de 500.0 GB"}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(h::accessible_text(rows[i]).toStdString(), info[i].first);
    EXPECT_EQ(h::accessible_text(values[i]).toStdString(), info[i].second);
  }
  const auto titles = h::find_items(item("files_tab"), "maintenance_title");
  const auto descriptions = h::find_items(item("files_tab"), "maintenance_description");
  // Both maintenance rows use the same object names, so they are told apart by position: 0 is the
  // verification, 1 the move. The count is asserted first because the indexes below rely on it.
  ASSERT_EQ(titles.size(), 2);
  EXPECT_EQ(h::text_of(titles[0]).toStdString(), "Verificar integridade dos arquivos");
  EXPECT_EQ(h::text_of(descriptions[0]).toStdString(),
            "Compara cada arquivo com o manifesto assinado e baixa de novo só o que estiver "
            "faltando ou corrompido.");
  EXPECT_EQ(h::text_of(titles[1]).toStdString(), "Mover pasta de instalação");
  EXPECT_EQ(h::text_of(descriptions[1]).toStdString(),
            "Leva o jogo para outra pasta da biblioteca (outro disco, por exemplo).");

  // The column: heading 22 below the top, 12 between cells, the info block 110 high.
  EXPECT_EQ(rect("files_heading").top(), 57 + 22);
  EXPECT_EQ(rect("install_info").height(), 110);
  EXPECT_EQ(rect("install_info").top(), rect("files_heading").bottom() + 12);
  EXPECT_EQ(rect("browse_row").top(), rect("install_info").bottom() + 12);
  EXPECT_EQ(rect("maintenance_divider").height(), 1);
  EXPECT_EQ(rect("verify_row_button").right(), 191 + 569 - 22);
  EXPECT_EQ(rect("verify_row_button").height(), 34);

  h::click(item("browse_button"));
  h::click(item("verify_row_button"));
  h::click(item("move_row_button"));
  // Each button raised its own callback once, in the order of the clicks.
  EXPECT_EQ(calls, (std::vector<std::string>{"browse", "verify", "move"}));

  // Blocked: both buttons dark and deaf, the reason in amber below them.
  calls.clear();
  w->set_blocked_reason("Aguarde o download ou a verificação em andamento terminar.");
  expect_texts({{"blocked_notice", "Aguarde o download ou a verificação em andamento terminar."}});
  EXPECT_EQ(h::color_of(item("blocked_notice")), QColor(colors::kAmber));
  EXPECT_EQ(rect("blocked_notice").top(), rect("move_row").bottom() + 12);
  // The clicks are still sent to the blocked buttons; the empty list at the end shows that neither
  // raised its callback.
  for (const char* button : {"verify_row_button", "move_row_button"}) {
    h::click(item(button));
    EXPECT_EQ(h::color_of(item((std::string(button) + "_label").c_str())), QColor(colors::kMuted));
  }
  // The labels were compared at once, but the button's fill is read after the animations have
  // ended, because a colour halfway through a fade would not equal kHover.
  h::wait_for_animations();
  EXPECT_EQ(h::color_of(item("verify_row_button")), QColor(colors::kHover));
  EXPECT_TRUE(calls.empty());
}

TEST_F(GameSettingsWindowTest, TheBetasPageListsVersionsChecksCodesAndUsesTheChosenOne) {
  std::vector<std::string> calls;
  // Each callback is recorded with its argument, so the comparisons below also check the exact
  // code or branch that is passed on.
  w->on_check_beta_code([&](const std::string& code) { calls.push_back("check " + code); });
  w->on_select_version([&](const std::string& branch) { calls.push_back("use " + branch); });
  w->set_current_tab(2);
  // A row holds the details line, the title and the branch, in that order, so the card's title
  // comes from the second field. No branch has been selected by the test: the window starts with
  // "default", which is why the first card is already selected and the button names the current
  // version.
  set_betas({{"v1.0 — Estável", "Versão pública (recomendada)", "default"},
             {"", "noturna · beta", "noturna"}});
  expect_texts({{"betas_version_heading", "VERSÃO DO JOGO"},
                {"betas_description",
                 "Escolha a versão que você quer jogar. Betas recebem novidades antes, mas "
                 "podem ter problemas."},
                {"betas_private_heading", "BETA PRIVADA"},
                {"input_box_placeholder", "Código de acesso recebido do estúdio"},
                {"check_code_button_label", "Verificar código"},
                {"use_version_button_label", "Versão atual"}});
  // Fetched after the list was set. The first card has a details line; the second has an empty
  // one, for which no description item is created at all.
  const auto cards = h::find_items(item("betas_tab"), "beta_row");
  ASSERT_EQ(cards.size(), 2);
  EXPECT_EQ(h::text_of(h::find_item(cards[0], "option_title")).toStdString(),
            "Versão pública (recomendada)");
  EXPECT_EQ(h::text_of(h::find_item(cards[0], "option_description")).toStdString(),
            "v1.0 — Estável");
  EXPECT_EQ(h::find_item(cards[1], "option_description"), nullptr);
  EXPECT_TRUE(cards[0]->property("selected").toBool());
  EXPECT_EQ(h::scene_rect(cards[0]).height(), 44);
  // Cards are 44 high with 10 between them, so each one starts 54 below the previous; the divider
  // follows the last card at the same distance.
  EXPECT_EQ(h::scene_rect(cards[1]).top(), h::scene_rect(cards[0]).bottom() + 10);
  EXPECT_EQ(rect("betas_divider").top(), h::scene_rect(cards[1]).bottom() + 10);

  // The version button: usable only for another version, while idle and unblocked.
  struct Use {
    // The label depends on the picked version alone, while the busy flag and the blocked reason
    // only affect whether the button acts: the three rows for "noturna" share one label, yet only
    // the first of them raises the callback. "default" is refused even when idle and unblocked,
    // being the version in use.
    const char* pick;
    bool busy;
    std::string blocked, label;
    bool usable;
  } uses[] = {
      {"default", false, "", "Versão atual", false},
      {"noturna", false, "", "Usar esta versão", true},
      {"noturna", true, "", "Usar esta versão", false},
      {"noturna", false, "Feche o jogo para verificar ou mover os arquivos.", "Usar esta versão",
       false},
  };
  for (const auto& u : uses) {
    SCOPED_TRACE(u.pick);
    // The cards are looked up again on each turn instead of reusing the list from above. The flags
    // are set after this click, so the last row picks its card while the previous row's busy flag
    // still holds; "noturna" is already chosen by then, so the selection is right either way.
    h::click(
        h::find_items(item("betas_tab"), "beta_row")[std::string(u.pick) == "default" ? 0 : 1]);
    EXPECT_EQ(w->get_selected_branch(), u.pick);
    w->set_betas_busy(u.busy);
    w->set_blocked_reason(u.blocked);
    expect_texts({{"use_version_button_label", u.label}});
    // Cleared right before the click, so that the comparison covers this button alone.
    calls.clear();
    h::click(item("use_version_button"));
    EXPECT_EQ(calls,
              u.usable ? std::vector<std::string>{"use noturna"} : std::vector<std::string>{});
    // The two labels differ in length, yet the right edge must stay at 738.
    EXPECT_EQ(rect("use_version_button").right(), 191 + 569 - 22);
  }
  // The last row leaves a blocked reason behind; both values are reset so that the next table
  // starts from an idle, unblocked page.
  w->set_betas_busy(false);
  w->set_blocked_reason("");

  // The check button: only for a code that is not blank, while idle.
  struct Check {
    // Blank means empty or made of spaces. The spaces count only for that decision: \" abc \" is
    // sent as it stands, so the recorded call is \"check \" followed by the code with both its
    // spaces.
    std::string code;
    bool busy;
    bool sent;
  } checks[] = {
      {"", false, false}, {"   ", false, false}, {"abc", true, false}, {" abc ", false, true}};
  for (const auto& c : checks) {
    SCOPED_TRACE(c.code);
    // The code is written through the window and not typed, so the button has to follow the
    // property itself.
    w->set_beta_code(c.code);
    w->set_betas_busy(c.busy);
    calls.clear();
    h::click(item("check_code_button"));
    EXPECT_EQ(calls,
              c.sent ? std::vector<std::string>{"check " + c.code} : std::vector<std::string>{});
  }
  EXPECT_EQ(rect("check_code_button").right(), 191 + 569 - 22);

  // The message sits between the code row and the button only while it is not empty.
  EXPECT_FALSE(item("betas_message")->isVisible());
  // While hidden, the message takes no room and the row keeps the usual 10 below the code; once
  // shown, the same 10 is measured from the message instead.
  EXPECT_EQ(rect("use_version_row").top(), rect("beta_code_row").bottom() + 10);
  w->set_betas_message("Nenhuma beta com este código de acesso.");
  expect_texts({{"betas_message", "Nenhuma beta com este código de acesso."}});
  EXPECT_EQ(h::color_of(item("betas_message")), QColor(colors::kLight));
  EXPECT_EQ(rect("use_version_row").top(), rect("betas_message").bottom() + 10);

  // A long list scrolls, so the code row and the button stay reachable.
  std::vector<BetaItem> many;
  // Twelve cards of 44 with eleven gaps of 10 come to 638, more than the page's 422 before the
  // headings and the code row are added, so the content can't fit without scrolling.
  for (int i = 0; i < 12; ++i)
    many.push_back(
        {"v" + std::to_string(i), "b" + std::to_string(i) + " · beta", "b" + std::to_string(i)});
  set_betas(many);
  auto* scroll = item("betas_scroll");
  EXPECT_GT(scroll->property("contentHeight").toDouble(), scroll->height());
}

// A version card keeps its title whole on one line, neither wrapped nor elided: a title longer
// than the card widens the text column past the card's right edge while the card keeps the
// list's width; the details line still ends in "…" at the column's edge.
TEST_F(GameSettingsWindowTest, VersionCardTitlesStayWholeOnOneLine) {
  // The cards exist only while the betas page is current.
  w->set_current_tab(2);
  const std::string long_label(
      "uma versão experimental com um nome muito longo para caber no cartão da lista · beta");
  // 120 characters without a space, so the details line has no place to wrap and must be cut
  // short.
  const std::string long_details(120, 'x');
  set_betas({{"v1.0 — Estável", "Versão pública (recomendada)", "default"},
             {long_details, long_label, "longa"}});
  const auto cards = h::find_items(item("betas_tab"), "beta_row");
  ASSERT_EQ(cards.size(), 2);
  // The short title is the control: it goes through the same checks as the long one, and only the
  // expected overflow differs.
  const struct {
    int row;
    bool overflows;
  } cases[] = {{0, false}, {1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    QQuickItem* card = cards[c.row];
    QQuickItem* title = h::find_item(card, "option_title");
    QQuickItem* column = h::find_item(card, "option_column");
    ASSERT_TRUE(title && column);
    EXPECT_EQ(title->property("lineCount").toInt(), 1);
    EXPECT_FALSE(title->property("truncated").toBool());
    // implicitWidth is what the text needs on one line. An item at least that wide has room for
    // the whole title, which backs up the line count and the truncation flag.
    EXPECT_GE(title->width(), title->implicitWidth());
    // The column counts as overflowing once it is wider than the card less 46; the extra half
    // pixel absorbs fractional widths. Comparing the result with the flag checks both directions,
    // so the short title's column must stay within that limit.
    EXPECT_EQ(column->width() > card->width() - 46 + 0.5, c.overflows);
    EXPECT_GE(column->width(), title->implicitWidth());
    // Measured against the first card, so a long title must not stretch its own card.
    EXPECT_EQ(card->width(), cards[0]->width());
    EXPECT_EQ(h::scene_rect(card).height(), 44);
  }
  EXPECT_TRUE(h::find_item(cards[1], "option_description")->property("truncated").toBool());
  h::grab(w->window(), "game_settings_betas_long_title");
}

// Each captured state, with the facts it shows: its page, texts, the console tick, the notices
// present, the beta cards and which one is chosen, and whether the beta buttons act.
TEST_F(GameSettingsWindowTest, Screenshots) {
  std::vector<std::string> calls;
  w->on_check_beta_code([&](const std::string& code) { calls.push_back("check " + code); });
  w->on_select_version([&](const std::string& b) { calls.push_back("use " + b); });
  // One state to capture. The cases run in order on a single window, and each `apply` changes just
  // what differs from the state before it, so moving or removing a case alters those that follow.
  // The trailing defaults describe a state with no console tick and no cards to check.
  struct Case {
    const char* shot;
    std::function<void()> apply;
    const char* page;
    std::vector<Text> texts;
    // `visible` items must exist and be shown. A `hidden` one may be absent or merely invisible,
    // because the pages use both ways of leaving a part out.
    std::vector<const char*> visible, hidden;
    bool console = false;
    std::vector<std::string> cards = {};  // the beta cards' titles
    int chosen = -1;                      // the selected card
    bool buttons_act = false;             // "Verificar código" and "Usar esta versão" act
  } cases[] = {
      {"game_settings_general_error",
       [&] {
         w->set_launch_options("-a \"sem fim");
         w->set_log_path("/home/jogador/.local/share/halvolauncher/logs/games/estrela/game.log");
         w->set_launch_options_error("Opções inválidas: aspas duplas sem fechamento");
       },
       "general_tab",
       {{"launch_options_error", "Opções inválidas: aspas duplas sem fechamento"},
        {"log_path_text", "/home/jogador/.local/share/halvolauncher/logs/games/estrela/game.log"}},
       {"launch_options_error"},
       {},
       false},
      {"game_settings_general_saved",
       [&] {
         w->set_launch_options("-windowed");
         // Removes the error left by the previous case. The console flag turned on next is never
         // turned off again, which is why the later cases all expect it as true.
         w->set_launch_options_error("");
         w->set_show_console(true);
         w->set_status_message("Configurações salvas.");
       },
       "general_tab",
       {{"game_settings_status", "Configurações salvas."}},
       {"game_settings_status"},
       {},
       true},
      {"game_settings_files_not_installed",
       [&] {
         // Empties the confirmation left by the previous case, since the footer is shared by the
         // three pages.
         w->set_status_message("");
         w->set_current_tab(1);
       },
       "files_tab",
       {{"not_installed_notice",
         "Este jogo não está instalado. Instale-o pela Biblioteca para ver e gerenciar os "
         "arquivos."}},
       {"not_installed_notice"},
       {"install_info", "verify_row", "move_row", "blocked_notice"},
       true},
      {"game_settings_files_installed",
       [&] {
         w->set_is_installed(true);
         w->set_install_path("/home/jogador/Jogos/HalvoLauncher/estrela");
         w->set_install_size_text("1.2 GB");
         w->set_installed_version("v1.2.0");
         w->set_free_space_text("50.0 GB livres de 500.0 GB");
       },
       "files_tab",
       {{"verify_row_button_label", "Verificar"}, {"move_row_button_label", "Mover..."}},
       {"install_info", "verify_row", "move_row"},
       {"not_installed_notice", "blocked_notice"},
       true},
      {"game_settings_files_blocked",
       [&] { w->set_blocked_reason("Feche o jogo para verificar ou mover os arquivos."); },
       "files_tab",
       {{"blocked_notice", "Feche o jogo para verificar ou mover os arquivos."}},
       {"blocked_notice", "install_info"},
       {"not_installed_notice"},
       true},
      {"game_settings_betas",
       [&] {
         // Lifts the block from the previous case. The two buttons are then idle for other
         // reasons: no code has been entered, and the selected version is the one in use.
         w->set_blocked_reason("");
         w->set_current_tab(2);
         set_betas({{"", "Versão pública (recomendada)", "default"},
                    {"v1.1.0 — Testes abertos", "aberta · beta", "aberta"}});
       },
       "betas_tab",
       {{"use_version_button_label", "Versão atual"}},
       {},
       {"betas_message"},
       true,
       {"Versão pública (recomendada)", "aberta · beta"},
       0,
       false},
      {"game_settings_betas_accepted",
       [&] {
         set_betas({{"", "Versão pública (recomendada)", "default"},
                    {"v1.1.0 — Testes abertos", "aberta · beta", "aberta"},
                    {"v2.0.0 — Só com código", "fechada · beta privada", "fechada"}});
         // The selection is made by branch name, and the checks below expect it to mark the third
         // card, index 2.
         w->set_selected_branch("fechada");
         w->set_beta_code("chave");
         w->set_betas_message(
             "Código aceito: beta \"fechada\" liberada. Clique em Usar esta versão.");
       },
       "betas_tab",
       {{"betas_message", "Código aceito: beta \"fechada\" liberada. Clique em Usar esta versão."},
        {"use_version_button_label", "Usar esta versão"}},
       {"betas_message"},
       {},
       true,
       {"Versão pública (recomendada)", "aberta · beta", "fechada · beta privada"},
       2,
       true},
      {"game_settings_betas_busy",
       [&] {
         // The code is not blank and another version is selected, so the busy flag is the one
         // thing left that keeps both buttons from acting.
         w->set_beta_code("outro-codigo");
         w->set_betas_busy(true);
         w->set_betas_message("");
       },
       "betas_tab",
       {{"use_version_button_label", "Usar esta versão"}},
       {},
       {"betas_message"},
       true,
       {"Versão pública (recomendada)", "aberta · beta", "fechada · beta privada"},
       2,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shot);
    c.apply();
    // Waits for fades to finish, so that the checks and the picture see the settled state.
    h::wait_for_animations();
    for (const char* page : {"general_tab", "files_tab", "betas_tab"})
      EXPECT_EQ(item(page) != nullptr && item(page)->isVisible(), std::string(page) == c.page)
          << page;
    expect_texts(c.texts);
    for (const char* name : c.visible) {
      ASSERT_NE(item(name), nullptr) << name;
      EXPECT_TRUE(item(name)->isVisible()) << name;
    }
    for (const char* name : c.hidden)
      EXPECT_TRUE(item(name) == nullptr || !item(name)->isVisible()) << name;
    EXPECT_EQ(w->state().show_console(), c.console);
    // The tick belongs to the general page, so it is absent on the other tabs even though the flag
    // is on; the flag itself is checked for each case above.
    if (std::string(c.page) == "general_tab") {
      EXPECT_EQ(item("console_tick") != nullptr, c.console);
    }
    if (!c.cards.empty()) {
      const auto cards = h::find_items(item("betas_tab"), "beta_row");
      // The item list has a signed size and the vector an unsigned one, hence the casts here and
      // at the index.
      ASSERT_EQ(static_cast<std::size_t>(cards.size()), c.cards.size());
      for (std::size_t k = 0; k < c.cards.size(); ++k) {
        QQuickItem* card = cards[static_cast<qsizetype>(k)];
        EXPECT_EQ(h::text_of(h::find_item(card, "option_title")).toStdString(), c.cards[k]);
        EXPECT_EQ(card->property("selected").toBool(), static_cast<int>(k) == c.chosen) << k;
      }
      // The calls of the previous case must not count in this one.
      calls.clear();
      h::click(item("check_code_button"));
      h::click(item("use_version_button"));
      // Built from the window's own values: the accepted case expects \"check chave\" and then
      // \"use fechada\". One flag covers both buttons, so a case in which just one of them acts
      // can't be described by this table.
      const std::vector<std::string> acted = {"check " + w->state().beta_code().toStdString(),
                                              "use " + w->get_selected_branch()};
      EXPECT_EQ(calls, c.buttons_act ? acted : std::vector<std::string>{});
    }
    h::grab(w->window(), c.shot);
  }
}

// Each captured state, with the facts of what the picture shows: the texts, their colours, and
// the page's cells stacked top to bottom inside the page area, none over another.
TEST_F(GameSettingsWindowTest, CapturedStatesStackTheirCellsInTheirColours) {
  // Walks the named cells from top to bottom and keeps the lower edge of the last one. Each cell
  // must start at or below that edge, so touching is allowed and overlapping is not. The names
  // must therefore be listed in the order in which they appear on the page.
  auto expect_stacked = [&](const std::vector<const char*>& cells) {
    const QRectF page = rect("game_settings_content");
    double bottom = page.top();
    for (const char* name : cells) {
      QQuickItem* found = item(name);
      ASSERT_NE(found, nullptr) << name;
      EXPECT_TRUE(found->isVisible()) << name;
      const QRectF r = h::scene_rect(found);
      // A collapsed cell of height 0 would pass the overlap test, so it is ruled out separately.
      EXPECT_GT(r.height(), 0) << name;
      EXPECT_GE(r.top(), bottom) << name << " overlaps the cell above it";
      EXPECT_TRUE(page.contains(r)) << name << " leaves the page area";
      bottom = r.bottom();
    }
  };
  // Also used with an empty text: the status item must then exist, be empty and still have its
  // colour.
  auto expect_status = [&](const std::string& text) {
    expect_texts({{"game_settings_status", text}});
    EXPECT_EQ(h::color_of(item("game_settings_status")), QColor(colors::kGreen));
  };
  // Judges the selection by the border that is painted, where the screenshot cases read the
  // `selected` property. An index past the end gives false, so a negative answer means something
  // only once the number of cards is known.
  auto card_selected = [&](int index) {
    const auto cards = h::find_items(item("betas_tab"), "beta_row");
    return index < cards.size() &&
           h::color_of(cards[index], "border.color") == QColor(colors::kBlue);
  };

  // From here the window goes through its states in sequence, and each block changes only what
  // differs from the one before.
  w->set_launch_options("-a \"sem fim");
  w->set_log_path("/home/jogador/.local/share/halvolauncher/logs/games/estrela/game.log");
  w->set_launch_options_error("Opções inválidas: aspas duplas sem fechamento");
  h::wait_for_animations();
  h::grab(w->window(), "game_settings_general_error");
  expect_texts(
      {{"launch_options_error", "Opções inválidas: aspas duplas sem fechamento"},
       {"log_path_text", "/home/jogador/.local/share/halvolauncher/logs/games/estrela/game.log"}});
  EXPECT_EQ(h::color_of(item("launch_options_error")), QColor(colors::kRedLight));
  // The console flag hasn't been touched yet, so the box starts without a tick.
  EXPECT_EQ(item("console_tick"), nullptr);
  expect_status("");
  expect_stacked({"general_options_heading", "launch_options_input", "launch_options_help",
                  "launch_options_error", "general_divider", "general_console_heading",
                  "console_row", "console_help", "log_row"});

  w->set_launch_options("-windowed");
  w->set_launch_options_error("");
  w->set_show_console(true);
  w->set_status_message("Configurações salvas.");
  h::wait_for_animations();
  h::grab(w->window(), "game_settings_general_saved");
  EXPECT_EQ(item("launch_options_error"), nullptr);
  ASSERT_NE(item("console_tick"), nullptr);
  EXPECT_TRUE(item("console_tick")->isVisible());
  expect_status("Configurações salvas.");
  // The same cells as before without the error line, which no longer exists.
  expect_stacked({"general_options_heading", "launch_options_input", "launch_options_help",
                  "general_divider", "general_console_heading", "console_row", "console_help",
                  "log_row"});

  w->set_status_message("");
  w->set_current_tab(1);
  h::wait_for_animations();
  h::grab(w->window(), "game_settings_files_not_installed");
  expect_status("");
  EXPECT_EQ(item("general_tab"), nullptr);
  EXPECT_FALSE(item("install_info")->isVisible());
  EXPECT_FALSE(item("blocked_notice")->isVisible());
  // Only the cells shown in this state are listed, because the helper fails on a hidden one.
  expect_stacked({"files_heading", "not_installed_notice"});

  w->set_is_installed(true);
  w->set_install_path("/home/jogador/Jogos/HalvoLauncher/estrela");
  w->set_install_size_text("1.2 GB");
  w->set_installed_version("v1.2.0");
  w->set_free_space_text("50.0 GB livres de 500.0 GB");
  h::wait_for_animations();
  h::grab(w->window(), "game_settings_files_installed");
  {
    const auto values = h::find_items(item("install_info"), "info_value");
    ASSERT_EQ(values.size(), 4);
    // In the order of the rows: location, size on disk, installed version, free space.
    const char* want[] = {"/home/jogador/Jogos/HalvoLauncher/estrela", "1.2 GB", "v1.2.0",
                          "50.0 GB livres de 500.0 GB"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(h::text_of(values[i]).toStdString(), want[i]) << i;
  }
  EXPECT_FALSE(item("not_installed_notice")->isVisible());
  EXPECT_FALSE(item("blocked_notice")->isVisible());
  expect_stacked({"files_heading", "install_info", "browse_row", "maintenance_divider",
                  "maintenance_heading", "verify_row", "move_row"});

  w->set_blocked_reason("Feche o jogo para verificar ou mover os arquivos.");
  h::wait_for_animations();
  h::grab(w->window(), "game_settings_files_blocked");
  expect_texts({{"blocked_notice", "Feche o jogo para verificar ou mover os arquivos."}});
  EXPECT_EQ(h::color_of(item("blocked_notice")), QColor(colors::kAmber));
  // The notice joins the stack as the last cell, below the move row.
  expect_stacked({"files_heading", "install_info", "browse_row", "maintenance_divider",
                  "maintenance_heading", "verify_row", "move_row", "blocked_notice"});

  // The reason also disables the version button, so it is cleared before that button's state is
  // read on the next page.
  w->set_blocked_reason("");
  w->set_current_tab(2);
  set_betas({{"", "Versão pública (recomendada)", "default"},
             {"v1.1.0 — Testes abertos", "aberta · beta", "aberta"}});
  h::wait_for_animations();
  h::grab(w->window(), "game_settings_betas");
  {
    const auto titles = h::find_items(item("betas_tab"), "option_title");
    ASSERT_EQ(titles.size(), 2);
    EXPECT_EQ(h::text_of(titles[0]).toStdString(), "Versão pública (recomendada)");
    EXPECT_EQ(h::text_of(titles[1]).toStdString(), "aberta · beta");
  }
  EXPECT_TRUE(card_selected(0));
  EXPECT_FALSE(card_selected(1));
  EXPECT_FALSE(item("betas_message")->isVisible());
  expect_texts({{"use_version_button_label", "Versão atual"}});
  // Read from the item itself, with no click: the selected version is the one already in use.
  EXPECT_FALSE(item("use_version_button")->isEnabled());
  expect_stacked({"betas_version_heading", "betas_description", "betas_divider",
                  "betas_private_heading", "beta_code_row", "use_version_row"});

  set_betas({{"", "Versão pública (recomendada)", "default"},
             {"v1.1.0 — Testes abertos", "aberta · beta", "aberta"},
             {"v2.0.0 — Só com código", "fechada · beta privada", "fechada"}});
  // Selected after the list that contains it has been set. Card 0 then has to lose the border and
  // card 2 has to gain it.
  w->set_selected_branch("fechada");
  w->set_betas_message("Código aceito: beta \"fechada\" liberada. Clique em Usar esta versão.");
  h::wait_for_animations();
  h::grab(w->window(), "game_settings_betas_accepted");
  EXPECT_EQ(h::find_items(item("betas_tab"), "beta_row").size(), 3);
  EXPECT_FALSE(card_selected(0));
  EXPECT_TRUE(card_selected(2));
  expect_texts(
      {{"betas_message", "Código aceito: beta \"fechada\" liberada. Clique em Usar esta versão."},
       {"use_version_button_label", "Usar esta versão"}});
  EXPECT_EQ(h::color_of(item("betas_message")), QColor(colors::kLight));
  EXPECT_TRUE(item("use_version_button")->isEnabled());
  // The message now takes its place between the code row and the button's row.
  expect_stacked({"betas_version_heading", "betas_description", "betas_divider",
                  "betas_private_heading", "beta_code_row", "betas_message", "use_version_row"});

  w->set_beta_code("outro-codigo");
  w->set_betas_busy(true);
  w->set_betas_message("");
  h::wait_for_animations();
  h::grab(w->window(), "game_settings_betas_busy");
  // Searched inside the code field's own item, so the shared inner name can't match another input
  // box.
  EXPECT_EQ(h::text_of(h::find_item(item("beta_code_input"), "input_box_input")).toStdString(),
            "outro-codigo");
  // The code is filled in and another version is chosen, so the busy flag alone accounts for both
  // buttons being disabled.
  EXPECT_FALSE(item("check_code_button")->isEnabled());
  EXPECT_FALSE(item("use_version_button")->isEnabled());
  EXPECT_FALSE(item("betas_message")->isVisible());
  // Being busy doesn't change the selection; the card keeps its border.
  EXPECT_TRUE(card_selected(2));
}

}  // namespace
