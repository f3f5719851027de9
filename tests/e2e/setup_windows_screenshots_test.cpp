// The setup wizard, settings, system-information, about and updater windows under a real X
// server when one is available (xvfb-run), else offscreen: screenshots of their states in
// test-artifacts/, and the frameless fixed size of each.
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include "support/ui/harness.h"
#include "ui/library_folder_item.h"
#include "ui/row_model.h"
#include "ui/system_info_row.h"
#include "ui/windows/about_window.h"
#include "ui/windows/settings_window.h"
#include "ui/windows/setup_wizard_window.h"
#include "ui/windows/system_info_window.h"
#include "ui/windows/updater_window.h"

namespace ui = halvolauncher::ui;
namespace h = halvotest::ui;

// Puts five launcher windows into chosen states through their setters and takes a named screenshot
// of each state. Every test gets its window from shown(), which also checks the size and the
// frameless flag, then feeds it sample data, calls shoot() as the state changes and hides the
// window at the end. Items are looked up by name, so renaming one in a window breaks its lookup
// here. The harness runs the tests through main.
int main(int argc, char** argv) { return h::run_screenshot_tests(argc, argv); }

namespace {

// W needs a static create() whose result offers has_value() and error().chain(), and W must be
// copyable because it is returned by value out of that result. The checks are EXPECT ones since
// gtest's ASSERT macros do a bare return, which does not compile in a function that returns a
// value.
template <class W>
W shown(int width, int height) {
  auto created = W::create();
  EXPECT_TRUE(created.has_value()) << created.error().chain();
  created->show();
  EXPECT_TRUE(h::show_and_expose(created->window()));
  // The size is read after the window has been exposed, so it covers what showing it did to the
  // geometry.
  EXPECT_EQ(created->window()->width(), width);
  EXPECT_EQ(created->window()->height(), height);
  // Masking first lets the window carry other flags as well; only the frameless bit has to be set.
  EXPECT_EQ(created->window()->flags() & Qt::FramelessWindowHint, Qt::FramelessWindowHint);
  // Keeps the pointer near the corner, so the first screenshot does not catch a control in its
  // hovered look.
  h::hover_away(created->window(), {2, 2});
  return *created;
}

void shoot(QQuickWindow* window, const std::string& name) {
  // Without the wait, a grab could catch a transition halfway and differ from run to run.
  h::wait_for_animations();
  EXPECT_FALSE(h::grab(window, name).isNull()) << name;
}

TEST(SetupWindowScreens, Wizard) {
  auto w = shown<ui::SetupWizardWindow>(760, 540);
  w.set_library_folder("/home/jogador/Jogos");
  w.set_launcher_install_dir("/home/jogador/.local/share/halvostudios/halvolauncher/data/bin");
  shoot(w.window(), "setup_wizard_step1");
  auto* next = h::find_item(w.window(), QStringLiteral("wizard_next"));
  // Terms start out not accepted, and that alone holds the button back here, as the folder is
  // already filled in.
  EXPECT_FALSE(next->isEnabled());
  w.set_terms_accepted(true);
  EXPECT_TRUE(next->isEnabled());
  shoot(w.window(), "setup_wizard_step1_terms");
  // Step 2 is reached by a real click, which proves that the button changes the step; steps 3 and
  // 4 are set directly.
  h::click(next);
  EXPECT_EQ(w.get_current_step(), 2);
  w.set_start_with_system(false);
  shoot(w.window(), "setup_wizard_step2");
  // "Instalar" needs a folder that is not blank.
  auto* install = h::find_item(w.window(), QStringLiteral("wizard_install"));
  // Three spaces make a string that is not empty, so a plain emptiness test would leave the button
  // enabled.
  w.set_library_folder("   ");
  EXPECT_FALSE(install->isEnabled());
  w.set_library_folder("/home/jogador/Jogos");
  EXPECT_TRUE(install->isEnabled());
  // The page is set by hand instead of clicking the install button, so progress, status and error
  // are whatever the test gives.
  w.set_current_step(3);
  w.set_install_progress(0.4f);
  w.set_status_text("Instalando executável do HalvoLauncher no sistema...");
  // No shoot() stands between these setters and the visibility check, so pending item updates are
  // processed here.
  h::polish();
  EXPECT_FALSE(h::find_item(w.window(), QStringLiteral("wizard_close"))->isVisible());
  shoot(w.window(), "setup_wizard_step3");
  w.set_error_text(
      "Falha na instalação: Criando atalho no Menu de Aplicativos / Menu Iniciar...: "
      "Não foi possível criar a pasta");
  shoot(w.window(), "setup_wizard_step3_failed");
  EXPECT_TRUE(h::find_item(w.window(), QStringLiteral("wizard_back_to_options"))->isVisible());
  // The error is cleared first so that the last page is not shot with the failure still set.
  w.set_error_text("");
  w.set_current_step(4);
  shoot(w.window(), "setup_wizard_step4");
  // Roles: the step labels, the logo's letter and the buttons' labels are texts; the logo's
  // square and the buttons themselves are not seen.
  auto* step_label = h::find_item(w.window(), QStringLiteral("wizard_step_label_4"));
  EXPECT_EQ(h::accessible_role(step_label), QAccessible::StaticText);
  EXPECT_EQ(h::accessible_text(step_label), QStringLiteral("Concluído"));
  EXPECT_FALSE(h::is_accessible(h::find_item(w.window(), QStringLiteral("wizard_logo"))));
  EXPECT_EQ(h::accessible_text(h::find_item(w.window(), QStringLiteral("wizard_logo_letter"))),
            QStringLiteral("H"));
  auto* finish = h::find_item(w.window(), QStringLiteral("wizard_finish"));
  EXPECT_FALSE(h::is_accessible(finish));
  EXPECT_EQ(h::accessible_text(h::find_item(w.window(), QStringLiteral("wizard_finish_label"))),
            QStringLiteral("Concluir"));
  w.hide();
}

TEST(SetupWindowScreens, Settings) {
  auto w = shown<ui::SettingsWindow>(740, 620);
  auto model = std::make_shared<ui::RowModel<ui::LibraryFolderItem>>();
  // The initialisers are positional: reordering fields of the same type in LibraryFolderItem would
  // swap texts without a compile error. The fractions 0.76 and 0.96 lie on either side of 0.9 to
  // give both bar colours.
  model->set_rows({{"120.5 GB", "Nenhum jogo instalado", "Biblioteca Padrão", "/home/jogador/Jogos",
                    "500.0 GB", 0, 0.76f, true},
                   {"8.2 GB", "2 jogo(s): The Mirehold, Ashen Road", "Externo",
                    "/media/jogador/externo/Jogos", "931.5 GB", 2, 0.96f, false}});
  w.set_library_folders(model);
  w.set_server_url("https://content.halvo.games/");
  w.set_root_folder("/home/jogador/Jogos");
  w.set_launch_args("-windowed \"--perfil dois\"");
  w.set_start_with_system(true);
  shoot(w.window(), "settings_window");
  auto fill = h::find_items(w.window()->contentItem(), QStringLiteral("settings_folder_bar_fill"));
  // ASSERT, because the next check indexes both entries.
  ASSERT_EQ(fill.size(), 2);
  EXPECT_NE(h::color_of(fill[0]), h::color_of(fill[1]));  // the second is red (above 0.9)
  auto* row = h::find_item(w.window(), QStringLiteral("settings_folder_row_1"));
  h::hover(row, {40, 40});
  shoot(w.window(), "settings_window_row_hovered");
  auto* content = h::find_item(w.window(), QStringLiteral("settings_content"));
  // The furthest scroll position is content height minus visible height: 900 of content in a view
  // of 500 gives 400.
  content->setProperty("contentY", content->property("contentHeight").toReal() - content->height());
  shoot(w.window(), "settings_window_scrolled");
  w.hide();
}

TEST(SetupWindowScreens, SystemInfo) {
  auto w = shown<ui::SystemInfoWindow>(680, 600);
  // Taken before any setter runs, so it shows the state the window starts in.
  shoot(w.window(), "system_info_busy");
  auto rows = std::make_shared<ui::RowModel<ui::SystemInfoRow>>();
  // Rows flagged true are section headings and have an empty value.
  rows->set_rows({{"HalvoLauncher", "", true},
                  {"Versão", "v0.3.19", false},
                  {"Plataforma", "linux (x86_64)", false},
                  {"Sistema operacional", "", true},
                  {"Linux", "Debian GNU/Linux 12 (bookworm)", false},
                  {"Build", "6.1.0-18-amd64", false},
                  {"Hardware", "", true},
                  {"Processador", "AMD Ryzen 7 5800X 8-Core Processor", false},
                  {"Memória RAM", "31.3 GB (15.6 GB disponíveis)", false}});
  w.set_rows(rows);
  w.set_report_text("== HalvoLauncher ==\n");
  w.set_busy(false);
  shoot(w.window(), "system_info_filled");
  w.set_status_text(
      "Salvo em /home/jogador/.local/share/halvolauncher/logs/informacoes-do-sistema.txt");
  shoot(w.window(), "system_info_saved");
  w.set_status_error(true);
  w.set_status_text("Não foi possível salvar: permissão negada");
  shoot(w.window(), "system_info_save_failed");
  w.hide();
}

TEST(SetupWindowScreens, About) {
  auto w = shown<ui::AboutWindow>(500, 600);
  w.set_version("0.3.19");
  w.set_platform("Linux x86_64");
  w.set_update_status("Nenhuma atualização pendente");
  shoot(w.window(), "about_window");
  w.set_update_available(true);
  w.set_update_status("Nova versão disponível: v0.3.20");
  shoot(w.window(), "about_window_update");
  w.hide();
}

TEST(SetupWindowScreens, Updater) {
  auto w = shown<ui::UpdaterWindow>(520, 330);
  w.set_new_version("0.3.20");
  w.set_progress(0.25f);
  w.set_status_text("Baixando atualização: 2.5 MB de 10.0 MB (25%)");
  shoot(w.window(), "updater_window_running");
  // The progress of 0.25 must appear as 25%; this label is separate from the status text, which is
  // passed in ready-made.
  EXPECT_EQ(h::text_of(h::find_item(w.window(), QStringLiteral("updater_percent"))),
            QStringLiteral("25%"));
  w.set_failed(true);
  w.set_error_message("Erro ao atualizar: Erro ao baixar atualização do launcher");
  shoot(w.window(), "updater_window_failed");
  // The progress block is not kept beside the failure block.
  EXPECT_EQ(h::find_item(w.window(), QStringLiteral("updater_progress_block")), nullptr);
  // Accessibility: the three images and the texts.
  for (const char* image : {"updater_header_logo", "updater_close_icon", "updater_hero_logo"}) {
    // Names the image in a failure message, since all three share one check.
    SCOPED_TRACE(image);
    EXPECT_EQ(h::accessible_role(h::find_item(w.window(), QString::fromLatin1(image))),
              QAccessible::Graphic);
  }
  auto* heading = h::find_item(w.window(), QStringLiteral("updater_heading"));
  EXPECT_EQ(h::accessible_role(heading), QAccessible::StaticText);
  EXPECT_EQ(h::accessible_text(heading), QStringLiteral("Atualizando o HalvoLauncher"));
  EXPECT_EQ(h::accessible_text(h::find_item(w.window(), QStringLiteral("updater_error"))),
            QStringLiteral("Erro ao atualizar: Erro ao baixar atualização do launcher"));
  w.hide();
}

}  // namespace
