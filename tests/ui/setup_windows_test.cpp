// The setup wizard, settings, system-information, about and updater windows loaded offscreen:
// the window titles, the fixed texts of every page and section, the texts bound to the windows'
// properties, and the emblems of the title bars.
#include <QQuickItem>
#include <QQuickWindow>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/ui/harness.h"
#include "ui/library_folder_item.h"
#include "ui/row_model.h"
#include "ui/windows/about_window.h"
#include "ui/windows/settings_window.h"
#include "ui/windows/setup_wizard_window.h"
#include "ui/windows/system_info_window.h"
#include "ui/windows/updater_window.h"

namespace ui = halvolauncher::ui;
namespace h = halvotest::ui;

// Each TEST below registers itself during static initialization, before main runs, so main can
// stand above the tests and only has to hand the command line to the harness. Its return value
// becomes the exit code.
int main(int argc, char** argv) { return h::run_ui_tests(argc, argv); }

namespace {

// One named item and the text it must show.
struct Text {
  // Borrowed pointer, not a copy. The tables here pass string literals, which outlive every use; a
  // pointer into a temporary string would dangle.
  const char* item;
  std::string text;
};

// Creates a window of type W, shows it, waits on the harness to expose it and returns it by value.
// The local result dies on return, so W must be copyable and the copy must keep the same window
// usable. The checks are EXPECT rather than ASSERT because ASSERT expands to a bare return, which
// does not compile in a function that returns a value.
template <class W>
W shown() {
  auto created = W::create();
  // The streamed part is evaluated only when the check fails, so error() is not touched on a
  // successful result.
  EXPECT_TRUE(created.has_value()) << created.error().chain();
  created->show();
  EXPECT_TRUE(h::show_and_expose(created->window()));
  return *created;
}

// Compares each named item's text with the expected one. A wrong text is reported and the loop
// goes on, while a missing item ends this call and skips the rest of its list. Even then only this
// function returns; the calling test carries on with its next statement.
void expect_texts(QQuickWindow* window, const std::vector<Text>& cases) {
  // Runs before any lookup, so a test can set properties and call this helper straight away
  // without polishing the window itself.
  h::polish();
  for (const auto& c : cases) {
    auto* item = h::find_item(window, QString::fromUtf8(c.item));
    ASSERT_NE(item, nullptr) << c.item;
    // toStdString() yields UTF-8 and the comparison is byte for byte, so this source must stay
    // UTF-8 for the accented literals to match. Double spaces and trailing spaces count too.
    EXPECT_EQ(h::text_of(item).toStdString(), c.text) << c.item;
  }
}

// Returns the item's "svg" property as a string. A missing item, or one without that property,
// gives an empty string, so a contains() check on the result fails normally instead of
// dereferencing null.
QString svg_of(QQuickWindow* window, const char* name) {
  auto* item = h::find_item(window, QString::fromUtf8(name));
  return item ? item->property("svg").toString() : QString();
}

// Only a fragment of the path data, matched with contains(), so the markup around it can change
// without breaking the tests. The settings and about windows are both checked against it.
const char* const kRocketPath = "M4.5 16.5c-1.5 1.26-2 5-2 5s3.74-.5 5-2c.71-.84.7-2.13-.09-2.91";

TEST(SetupWindowTexts, Settings) {
  auto w = shown<ui::SettingsWindow>();
  // The test keeps its own shared pointer to the model, so it can replace the rows later while the
  // window is still bound to it.
  auto model = std::make_shared<ui::RowModel<ui::LibraryFolderItem>>();
  // The values are positional, so reordering the item's fields changes their meaning here. A
  // single row means each folder item name below refers to one delegate only. "120.5 GB" must come
  // out as "120.5 GB livres", and the empty second string as "Nenhum jogo instalado".
  model->set_rows({{"120.5 GB", "", "Biblioteca Padrão", "/jogos", "500.0 GB", 0, 0.5f, true}});
  w.set_library_folders(model);
  EXPECT_EQ(w.window()->title().toStdString(), "Configurações - HalvoLauncher");
  expect_texts(
      w.window(),
      {{"title_text", "Configurações do HalvoLauncher"},
       {"subtitle_text", "Servidor, pastas de armazenamento e preferências de inicialização"},
       {"settings_server_heading", "CONEXÃO & SERVIDOR"},
       {"settings_server_label", "URL Base do Servidor (onde está o catalog.json):"},
       {"settings_storage_heading", "ARMAZENAMENTO & PASTAS DE INSTALAÇÃO"},
       {"settings_storage_subtitle", "Gerencie discos e diretórios para instalação dos jogos"},
       {"settings_add_folder_label", "+ Adicionar Pasta"},
       {"settings_root_label", "Diretório Raiz Padrão:"},
       {"settings_browse_root_label", "Procurar..."},
       {"settings_folder_label", "Biblioteca Padrão"},
       {"settings_folder_default_text", "PADRÃO"},
       {"settings_folder_free", "120.5 GB livres"},
       {"settings_folder_games", "Nenhum jogo instalado"},
       {"settings_folder_open_label", "Abrir Pasta"},
       {"settings_folder_make_default_label", "Tornar Padrão"},
       {"settings_folder_remove_label", "✕"},
       {"settings_startup_heading", "INICIALIZAÇÃO & SISTEMA"},
       {"settings_launch_args_label",
        "Opções de Inicialização (Argumentos extras, ex: -dx11 -windowed):"},
       {"settings_start_with_system_label",
        "Iniciar o HalvoLauncher automaticamente ao ligar o computador (Inicialização do "
        "Sistema)"},
       {"settings_auto_update_label",
        "Atualizar o HalvoLauncher automaticamente (só quando nenhum jogo ou download estiver "
        "ativo)"},
       {"settings_open_wizard_label", "Assistente de Instalação"},
       {"settings_cancel_label", "Cancelar"},
       {"settings_save_label", "Salvar Configurações"}});
  EXPECT_TRUE(svg_of(w.window(), "title_icon").contains(kRocketPath));
  // A drive that cannot be queried shows no free-space text; a folder's games line as given.
  model->set_rows({{"", "2 jogo(s): A, B", "Externo", "/ext", "", 2, 0.f, false}});
  // The rows were replaced after the model was bound, so this also checks that the window follows
  // model changes. With an empty free-space value the " livres" suffix must vanish as well, not
  // stand alone.
  expect_texts(w.window(),
               {{"settings_folder_free", ""}, {"settings_folder_games", "2 jogo(s): A, B"}});
  w.hide();
}

TEST(SetupWindowTexts, SystemInfo) {
  auto w = shown<ui::SystemInfoWindow>();
  EXPECT_EQ(w.window()->title().toStdString(), "Informações do Sistema - HalvoLauncher");
  // Set before the comparison because the list includes the line shown while information is being
  // collected.
  w.set_busy(true);
  expect_texts(w.window(),
               {{"title_text", "Informações do Sistema"},
                {"subtitle_text", "Hardware, sistema e instalação — útil para pedir suporte"},
                {"system_info_busy_text", "Coletando informações..."},
                {"system_info_refresh_label", "Atualizar"},
                {"system_info_save_label", "Salvar em arquivo"},
                {"system_info_copy_label", "Copiar"}});
  EXPECT_TRUE(svg_of(w.window(), "title_icon").contains("13 2 3 14 12 14 11 22 21 10 12 10 13 2"));
  // The buttons from left to right: "Atualizar", "Salvar em arquivo", "Copiar".
  const auto x = [&](const char* name) {
    // An item's own x is relative to its parent, so the comparison uses scene rectangles, which
    // stay comparable if the buttons are nested differently.
    return h::scene_rect(h::find_item(w.window(), QString::fromUtf8(name))).x();
  };
  // The text list above proves that the buttons exist but not where they are. These two strict
  // comparisons together fix the order of all three.
  EXPECT_LT(x("system_info_refresh"), x("system_info_save"));
  EXPECT_LT(x("system_info_save"), x("system_info_copy"));
  w.hide();
}

TEST(SetupWindowTexts, About) {
  auto w = shown<ui::AboutWindow>();
  EXPECT_EQ(w.window()->title().toStdString(), "Sobre o HalvoLauncher");
  // Before the handler fills it the version line holds only its fixed pieces.
  expect_texts(
      w.window(),
      {{"title_text", "Sobre o HalvoLauncher"},
       {"about_name", "HalvoLauncher"},
       {"about_version", "Versão   •  "},
       {"about_update_status", ""},
       {"about_description",
        "Cliente oficial da Halvo Studios para baixar, atualizar e jogar os nossos jogos, com "
        "amigos, chat e convites."},
       {"about_link_site_label", "Site oficial"},
       {"about_link_about_label", "Termos e privacidade"},
       {"about_link_support_label", "Suporte"},
       {"about_open_system_info_label", "Informações do Sistema"},
       {"about_close_label", "Fechar"}});
  EXPECT_TRUE(svg_of(w.window(), "title_icon").contains(kRocketPath));
  // Version and platform fill the two gaps around the bullet. With both empty the line was "Versão
  // ", then "  •  ", which explains its three spaces before the bullet; now it must read "Versão
  // 0.3.19  •  Linux x86_64".
  w.set_version("0.3.19");
  w.set_platform("Linux x86_64");
  w.set_update_available(true);
  w.set_update_status("Nova versão disponível: v0.3.20");
  expect_texts(w.window(), {{"about_version", "Versão 0.3.19  •  Linux x86_64"},
                            {"about_update_status", "Nova versão disponível: v0.3.20"},
                            {"about_update_now_label", "Atualizar agora"}});
  w.hide();
}

TEST(SetupWindowTexts, Updater) {
  auto w = shown<ui::UpdaterWindow>();
  EXPECT_EQ(w.window()->title().toStdString(), "Atualização do HalvoLauncher");
  // Checked before any setter runs, so these are the defaults: a generic badge, a preparing
  // message and 0%.
  expect_texts(w.window(),
               {{"updater_header_title", "HALVOLAUNCHER"},
                {"updater_badge_text", "ATUALIZAÇÃO"},
                {"updater_heading", "Atualizando o HalvoLauncher"},
                {"updater_status", "Preparando download da nova versão..."},
                {"updater_progress_label", "Progresso do download"},
                {"updater_percent", "0%"},
                {"updater_note", "O launcher será reiniciado automaticamente após a instalação."}});
  // A version replaces the whole badge text, from "ATUALIZAÇÃO" to "VERSÃO 0.3.20", rather than
  // being appended to it.
  w.set_new_version("0.3.20");
  // Progress is a fraction from 0 to 1. 0.427 is 42.7 percent and must show as "43%", so the value
  // tells rounding from truncation, which would give "42%".
  w.set_progress(0.427f);
  expect_texts(w.window(), {{"updater_badge_text", "VERSÃO 0.3.20"}, {"updater_percent", "43%"}});
  // The failure block takes the progress block's place.
  w.set_failed(true);
  expect_texts(w.window(), {{"updater_retry_label", "TENTAR NOVAMENTE"},
                            {"updater_open_launcher_label", "ABRIR LAUNCHER"}});
  w.hide();
}

TEST(SetupWindowTexts, WizardPages) {
  auto w = shown<ui::SetupWizardWindow>();
  EXPECT_EQ(w.window()->title().toStdString(), "Instalação do HalvoLauncher");
  // No step has been set yet, so this also checks that the wizard opens with the welcome page's
  // texts available.
  expect_texts(
      w.window(),
      {{"wizard_product_name", "HalvoLauncher"},
       {"wizard_product_subtitle", "Instalação"},
       {"wizard_step_label_1", "Boas-vindas"},
       {"wizard_step_label_2", "Opções"},
       {"wizard_step_label_3", "Instalação"},
       {"wizard_step_label_4", "Concluído"},
       {"wizard_maker", "Halvo Studios"},
       {"wizard_welcome_heading", "Bem-vindo ao HalvoLauncher"},
       {"wizard_welcome_intro",
        "Em poucos passos o HalvoLauncher fica pronto para baixar, atualizar e jogar os jogos "
        "da Halvo Studios. Leia os termos abaixo para continuar."},
       {"wizard_terms_title", "TERMOS E REGRAS DE UTILIZAÇÃO"},
       {"wizard_terms_label", "Li e concordo com os Termos e Regras de Utilização"},
       {"wizard_cancel_label", "Cancelar"},
       {"wizard_next_label", "Próximo"}});
  // The four clauses in order, each starting a paragraph.
  const auto terms =
      h::text_of(h::find_item(w.window(), QStringLiteral("wizard_terms_body"))).toStdString();
  const char* const clauses[] = {"1. LICENÇA DE USO:", "2. INTEGRIDADE DOS ARQUIVOS:",
                                 "3. ATUALIZAÇÕES:", "4. ARMAZENAMENTO LOCAL:"};
  // Start of the next search. It moves forward to each clause found, so a clause placed before its
  // predecessor is not found and fails the test.
  size_t at = 0;
  for (const char* clause : clauses) {
    const auto found = terms.find(clause, at);
    // Must come before the paragraph check, which does arithmetic on found and would be
    // meaningless with npos. A missing clause ends the test here.
    ASSERT_NE(found, std::string::npos) << clause;
    // A clause at position 0 needs no blank line before it, and testing that first keeps the
    // unsigned found - 2 from wrapping around. For a clause at 120 the characters at 118 and 119
    // must both be newlines.
    EXPECT_TRUE(found == 0 || terms.compare(found - 2, 2, "\n\n") == 0) << clause;
    at = found;
  }

  // The wizard is driven through its properties, not by clicking its buttons, so each page can be
  // checked without running an installation.
  w.set_current_step(2);
  w.set_launcher_install_dir("/opt/halvo");
  expect_texts(
      w.window(),
      {{"wizard_options_title", "Opções de instalação"},
       {"wizard_options_subtitle", "Tudo isso pode ser alterado depois em Configurações."},
       {"wizard_library_heading", "BIBLIOTECA DE JOGOS"},
       {"wizard_browse_label", "Procurar..."},
       {"wizard_install_dir", "O HalvoLauncher será instalado em: /opt/halvo"},
       {"wizard_shortcuts_heading", "ATALHOS"},
       {"wizard_desktop_shortcut_label", "Atalho na Área de Trabalho"},
       {"wizard_menu_shortcut_label", "Atalho no Menu Iniciar / Menu de Aplicativos"},
       {"wizard_system_heading", "SISTEMA"},
       {"wizard_start_with_system_label", "Iniciar o HalvoLauncher com o computador"},
       {"wizard_start_with_system_description", "Abre em segundo plano, sem mostrar a janela."},
       {"wizard_auto_update_label", "Atualizar o HalvoLauncher automaticamente"},
       {"wizard_auto_update_description",
        "Nunca durante um jogo ou download. Desmarcado: você é avisado e escolhe quando."},
       {"wizard_back_label", "Voltar"},
       {"wizard_install_label", "Instalar"}});

  w.set_current_step(3);
  w.set_status_text("Iniciando instalação...");
  expect_texts(w.window(), {{"wizard_progress_heading", "Instalando o HalvoLauncher..."},
                            {"wizard_status", "Iniciando instalação..."}});
  // The status text set above is still "Iniciando instalação...", yet the error must take its
  // place on the same line and also switch the heading. A non-empty error text is what selects the
  // failed state.
  w.set_error_text("Falha na instalação: disco cheio");
  expect_texts(w.window(), {{"wizard_progress_heading", "Não foi possível concluir a instalação"},
                            {"wizard_status", "Falha na instalação: disco cheio"},
                            {"wizard_back_to_options_label", "Voltar às opções"}});

  // Cleared before moving on, so the final page is not checked with the failure from step 3 still
  // set.
  w.set_error_text("");
  w.set_current_step(4);
  w.set_library_folder("/home/jogador/Jogos");
  // The two options get opposite values, so the summary has to produce both "não" and "sim", and
  // swapped bindings would show up as a mismatch.
  w.set_start_with_system(false);
  w.set_auto_update(true);
  expect_texts(w.window(),
               {{"wizard_done_heading", "Tudo pronto!"},
                {"wizard_done_subtitle",
                 "O HalvoLauncher foi instalado e configurado. Entre com sua conta para ver sua "
                 "biblioteca."},
                {"wizard_summary_heading", "RESUMO"},
                {"wizard_summary_library", "Biblioteca: /home/jogador/Jogos"},
                {"wizard_summary_start_with_system", "Iniciar com o computador: não"},
                {"wizard_summary_auto_update", "Atualização automática: sim"},
                {"wizard_launch_label", "Abrir o HalvoLauncher agora"},
                {"wizard_finish_label", "Concluir"}});
  w.hide();
}

}  // namespace
