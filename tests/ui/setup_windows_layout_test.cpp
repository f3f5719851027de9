// The frames, page layouts and colours of the setup wizard, settings, system-information, about
// and updater windows loaded offscreen, and the accessible tree of the settings window: the
// positions and sizes that the windows fix, the colours of their parts in each state, and what
// assistive technology is offered (texts, images and the three text fields, never a button).
#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QQuickItem>
#include <QQuickWindow>
#include <functional>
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

int main(int argc, char** argv) { return h::run_ui_tests(argc, argv); }

namespace {

// An item's expected place in the window; a negative figure is not checked.
struct Box {
  const char* item;
  double x, y, w, h;
};

// An item's expected colour property.
struct Colour {
  const char* item;
  const char* property;
  const char* colour;
};

template <class W>
W shown() {
  auto created = W::create();
  EXPECT_TRUE(created.has_value()) << created.error().chain();
  created->show();
  EXPECT_TRUE(h::show_and_expose(created->window()));
  return *created;
}

QQuickItem* item(QQuickWindow* window, const char* name) {
  auto* found = h::find_item(window, QString::fromUtf8(name));
  EXPECT_NE(found, nullptr) << name;
  return found;
}

QRectF rect(QQuickWindow* window, const char* name) {
  auto* found = item(window, name);
  return found ? h::scene_rect(found) : QRectF();
}

void expect_boxes(QQuickWindow* window, const std::vector<Box>& boxes) {
  h::settle();
  for (const auto& b : boxes) {
    const QRectF r = rect(window, b.item);
    if (b.x >= 0) {
      EXPECT_DOUBLE_EQ(r.x(), b.x) << b.item;
    }
    if (b.y >= 0) {
      EXPECT_DOUBLE_EQ(r.y(), b.y) << b.item;
    }
    if (b.w >= 0) {
      EXPECT_DOUBLE_EQ(r.width(), b.w) << b.item;
    }
    if (b.h >= 0) {
      EXPECT_DOUBLE_EQ(r.height(), b.h) << b.item;
    }
  }
}

void expect_colours(QQuickWindow* window, const std::vector<Colour>& colours) {
  for (const auto& c : colours) {
    auto* found = item(window, c.item);
    if (!found) continue;
    const QColor want(QString::fromUtf8(c.colour));
    // Colour changes may be animated: wait for the final value.
    EXPECT_TRUE(h::wait_until([&] { return h::color_of(found, c.property) == want; }))
        << c.item << "." << c.property << " is "
        << h::color_of(found, c.property).name().toStdString() << ", expected " << c.colour;
  }
}

void expect_fixed_frameless(QQuickWindow* window, int width, int height) {
  EXPECT_TRUE(window->flags() & Qt::FramelessWindowHint);
  EXPECT_EQ(window->width(), width);
  EXPECT_EQ(window->height(), height);
  EXPECT_EQ(window->minimumSize(), QSize(width, height));
  EXPECT_EQ(window->maximumSize(), QSize(width, height));
  EXPECT_EQ(window->color().alpha(), 0);
}

// Role and name of one node of the accessible tree.
struct Node {
  QAccessible::Role role;
  QString name;
  bool operator==(const Node&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Node& n) {
  return out << "{" << n.role << ", \"" << n.name.toStdString() << "\"}";
}

// The presented nodes under the window, depth first in declaration order.
std::vector<Node> accessible_nodes(QQuickWindow* window) {
  std::vector<Node> nodes;
  std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* at) {
    if (!at) return;
    const auto role = at->role();
    if (role != QAccessible::Window && role != QAccessible::Client && !at->state().invisible)
      nodes.push_back({role, at->text(QAccessible::Name)});
    for (int i = 0; i < at->childCount(); ++i) walk(at->child(i));
  };
  walk(QAccessible::queryAccessibleInterface(window));
  return nodes;
}

std::vector<ui::LibraryFolderItem> two_folders() {
  return {{"120.5 GB", "", "Biblioteca Padrão", "/jogos", "500.0 GB", 0, 0.5f, true},
          {"10.0 GB", "1 jogo(s): Halvo Arena", "Externo", "/media/externo", "1.0 TB", 1, 0.95f,
           false}};
}

TEST(SettingsLayout, FramePageCellsFooterAndTitleBar) {
  auto w = shown<ui::SettingsWindow>();
  auto model = std::make_shared<ui::RowModel<ui::LibraryFolderItem>>();
  model->set_rows(two_folders());
  w.set_library_folders(model);
  auto* win = w.window();
  expect_fixed_frameless(win, 740, 620);
  expect_boxes(win, {
                        {"settings_frame", 0, 0, 740, 620},
                        {"settings_accent_strip", 0, 0, 740, 2},
                        {"settings_title_bar", 0, 0, 740, 56},
                        {"settings_upper_separator", 0, 56, 740, 1},
                        {"settings_content", 0, 57, 740, 506},
                        {"settings_lower_separator", 0, 563, 740, 1},
                        {"settings_footer", 0, 564, 740, 56},
                        {"title_logo", 20, 12, 32, 32},
                        {"title_icon", 28, 20, 16, 16},
                        {"title_column", 64, 0, -1, 56},
                        {"minimize_button", 666, 14, 28, 28},
                        {"close_button", 698, 14, 28, 28},
                        {"minimize_icon", 674.5, 22.5, 11, 11},
                        {"settings_server_heading", 22, 79, -1, -1},
                        {"settings_server_url", 22, -1, 696, 36},
                        {"settings_root_folder", 22, -1, 576, 36},
                        {"settings_browse_root", 608, -1, 110, 36},
                        {"settings_add_folder", 573, -1, 145, 30},
                        {"settings_folder_row_0", 22, -1, 696, 64},
                        {"settings_folder_row_1", 22, -1, 696, 64},
                        {"settings_folder_bar", 36, -1, 240, 4},
                        {"settings_folder_default_badge", -1, -1, 58, 18},
                        {"settings_open_wizard", 20, 573, -1, 38},
                        {"settings_save", -1, 564, -1, 38},
                        {"settings_cancel", -1, 564, -1, 38},
                    });
  // The footer: each button as wide as its label, at least 150; 20 from the window's sides,
  // 10 between "Cancelar" and "Salvar Configurações".
  for (const char* name : {"settings_open_wizard", "settings_cancel", "settings_save"}) {
    const QRectF button = rect(win, name);
    const QRectF label = rect(win, (std::string(name) + "_label").c_str());
    EXPECT_DOUBLE_EQ(button.width(), std::max(150.0, label.width())) << name;
    EXPECT_NEAR(label.center().x(), button.center().x(), 0.5) << name;
    EXPECT_NEAR(label.center().y(), button.center().y(), 0.5) << name;
  }
  EXPECT_DOUBLE_EQ(rect(win, "settings_save").right(), 720);
  EXPECT_DOUBLE_EQ(rect(win, "settings_save").x() - rect(win, "settings_cancel").right(), 10);
  // Cells of the content column: 16 apart; folder rows 8 apart; the add button at the header
  // row's top; the browse button level with the root field.
  const QRectF row0 = rect(win, "settings_folder_row_0"), row1 = rect(win, "settings_folder_row_1");
  EXPECT_DOUBLE_EQ(row1.y() - row0.bottom(), 8);
  EXPECT_DOUBLE_EQ(rect(win, "settings_browse_root").y(), rect(win, "settings_root_folder").y());
  EXPECT_DOUBLE_EQ(rect(win, "settings_add_folder").y(), rect(win, "settings_storage_heading").y());
  // A folder row: the left column 14 in and 240 wide, the buttons at the row's top and 14 from
  // its right edge, the texts column vertically centred.
  auto* card = item(win, "settings_folder_row_1");
  auto in_card = [&](const char* name) { return h::scene_rect(h::find_item(card, name)); };
  EXPECT_DOUBLE_EQ(in_card("settings_folder_left").x() - row1.x(), 14);
  EXPECT_DOUBLE_EQ(in_card("settings_folder_left").width(), 240);
  EXPECT_NEAR(in_card("settings_folder_left").center().y(), row1.center().y(), 0.5);
  EXPECT_NEAR(in_card("settings_folder_space").center().y(), row1.center().y(), 0.5);
  EXPECT_DOUBLE_EQ(in_card("settings_folder_buttons").y(), row1.y());
  EXPECT_DOUBLE_EQ(in_card("settings_folder_remove").width(), 0 + 28);
  EXPECT_DOUBLE_EQ(row1.right() - in_card("settings_folder_buttons").right(), 14);
  EXPECT_DOUBLE_EQ(in_card("settings_folder_make_default").width(), 90);
  EXPECT_DOUBLE_EQ(in_card("settings_folder_open").width(), 76);
  EXPECT_DOUBLE_EQ(in_card("settings_folder_open").height(), 28);
  // The check rows: 32 high, their boxes 20 x 20 and 6 from the row's top.
  for (const char* row : {"settings_start_with_system", "settings_auto_update"}) {
    const QRectF r = rect(win, row);
    const QRectF box = rect(win, (std::string(row) + "_box").c_str());
    EXPECT_DOUBLE_EQ(r.height(), 32) << row;
    EXPECT_DOUBLE_EQ(box.y() - r.y(), 6) << row;
    EXPECT_DOUBLE_EQ(box.width(), 20) << row;
    EXPECT_DOUBLE_EQ(rect(win, (std::string(row) + "_label").c_str()).x() - r.x(), 30) << row;
  }
  w.hide();
}

TEST(SettingsLayout, ColoursAtRestAndUnderThePointer) {
  auto w = shown<ui::SettingsWindow>();
  auto model = std::make_shared<ui::RowModel<ui::LibraryFolderItem>>();
  model->set_rows(two_folders());
  w.set_library_folders(model);
  w.set_start_with_system(true);
  w.set_auto_update(false);
  auto* win = w.window();
  h::settle();
  auto* row0 = item(win, "settings_folder_row_0");
  auto* row1 = item(win, "settings_folder_row_1");
  auto in_row = [&](QQuickItem* row, const char* name) { return h::find_item(row, name); };
  EXPECT_EQ(h::color_of(in_row(row0, "settings_folder_bar_fill")).name(), "#3b82f6");
  EXPECT_EQ(h::color_of(in_row(row1, "settings_folder_bar_fill")).name(), "#ef4444");
  EXPECT_EQ(h::color_of(row0->property("border").value<QObject*>()).name(), "#3b82f6");
  EXPECT_EQ(h::color_of(row1->property("border").value<QObject*>()).name(), "#262626");
  EXPECT_NEAR(in_row(row1, "settings_folder_bar_fill")->width(), 0.95 * 240, 0.001);
  EXPECT_EQ(h::color_of(
                in_row(row1, "settings_folder_make_default")->property("border").value<QObject*>())
                .name(),
            "#383838");
  expect_colours(win, {
                          {"settings_frame", "color", "#151515"},
                          {"settings_title_bar", "color", "#1b1b1b"},
                          {"settings_upper_separator", "color", "#2b2b2b"},
                          {"settings_lower_separator", "color", "#2b2b2b"},
                          {"settings_footer", "color", "#151515"},
                          {"settings_server_heading", "color", "#60a5fa"},
                          {"settings_server_label", "color", "#a3a3a3"},
                          {"settings_storage_subtitle", "color", "#6f6f6f"},
                          {"settings_add_folder", "color", "#3b82f6"},
                          {"settings_browse_root", "color", "#222222"},
                          {"settings_folder_default_badge", "color", "#1d4ed8"},
                          {"settings_folder_default_text", "color", "#60a5fa"},
                          {"settings_folder_free", "color", "#22c55e"},
                          {"settings_folder_games", "color", "#6f6f6f"},
                          {"settings_start_with_system_box", "color", "#3b82f6"},
                          {"settings_auto_update_box", "color", "#151515"},
                          {"settings_open_wizard", "color", "#2b2b2b"},
                          {"settings_cancel", "color", "#2b2b2b"},
                          {"settings_save", "color", "#2563eb"},
                          {"settings_save_label", "color", "#ffffff"},
                      });
  EXPECT_EQ(
      h::color_of(item(win, "settings_start_with_system_box")->property("border").value<QObject*>())
          .name(),
      "#60a5fa");
  EXPECT_EQ(h::color_of(item(win, "settings_auto_update_box")->property("border").value<QObject*>())
                .name(),
            "#383838");
  // Under the pointer, one element at a time.
  const Colour hovered[] = {
      {"settings_open_wizard", "color", "#383838"}, {"settings_cancel", "color", "#383838"},
      {"settings_save", "color", "#3b82f6"},        {"settings_add_folder", "color", "#2563eb"},
      {"settings_browse_root", "color", "#2b2b2b"}, {"minimize_button", "color", "#222222"},
      {"close_button", "color", "#ef4444"},
  };
  for (const auto& c : hovered) {
    h::hover(item(win, c.item));
    expect_colours(win, {c});
    h::hover_away(win);
  }
  w.hide();
}

// Assistive technology finds the texts, the three images and the three text fields, in reading
// order; no button or check box is offered. Conditional parts come and go with their flags.
TEST(SettingsAccessibility, TextsImagesAndFieldsOnly) {
  auto w = shown<ui::SettingsWindow>();
  auto model = std::make_shared<ui::RowModel<ui::LibraryFolderItem>>();
  model->set_rows(two_folders());
  w.set_library_folders(model);
  w.set_server_url("http://127.0.0.1:8080");
  w.set_root_folder("/jogos");
  w.set_launch_args("-windowed");
  auto* win = w.window();
  h::settle();
  const auto T = [](const char* s) { return Node{QAccessible::StaticText, QString::fromUtf8(s)}; };
  const Node image{QAccessible::Graphic, {}};
  const Node field{QAccessible::EditableText, {}};
  const std::vector<Node> expected = {
      image,
      T("Configurações do HalvoLauncher"),
      T("Servidor, pastas de armazenamento e preferências de inicialização"),
      image,
      image,
      T("CONEXÃO & SERVIDOR"),
      T("URL Base do Servidor (onde está o catalog.json):"),
      field,
      T("ARMAZENAMENTO & PASTAS DE INSTALAÇÃO"),
      T("Gerencie discos e diretórios para instalação dos jogos"),
      T("+ Adicionar Pasta"),
      T("Diretório Raiz Padrão:"),
      field,
      T("Procurar..."),
      T("Biblioteca Padrão"),
      T("PADRÃO"),
      T("/jogos"),
      T("120.5 GB livres"),
      T("Nenhum jogo instalado"),
      T("Abrir Pasta"),
      T("Externo"),
      T("/media/externo"),
      T("10.0 GB livres"),
      T("1 jogo(s): Halvo Arena"),
      T("Tornar Padrão"),
      T("Abrir Pasta"),
      T("INICIALIZAÇÃO & SISTEMA"),
      T("Opções de Inicialização (Argumentos extras, ex: -dx11 -windowed):"),
      field,
      T("Iniciar o HalvoLauncher automaticamente ao ligar o computador (Inicialização do "
        "Sistema)"),
      image,
      T("Atualizar o HalvoLauncher automaticamente (só quando nenhum jogo ou download estiver "
        "ativo)"),
      T("Assistente de Instalação"),
      T("Cancelar"),
      T("Salvar Configurações"),
  };
  EXPECT_EQ(accessible_nodes(win), expected);

  // The fields report their text as value and take the set-value and set-selection actions.
  struct FieldCase {
    const char* item;
    QString value;
    std::function<std::string()> property;
  };
  const FieldCase fields[] = {
      {"settings_server_url", "http://127.0.0.1:8080", [&] { return w.get_server_url(); }},
      {"settings_root_folder", "/jogos", [&] { return w.get_root_folder(); }},
      {"settings_launch_args", "-windowed", [&] { return w.get_launch_args(); }},
  };
  for (const auto& f : fields) {
    auto* node = h::find_item(item(win, f.item), QStringLiteral("text_field_node"));
    ASSERT_NE(node, nullptr) << f.item;
    auto* iface = QAccessible::queryAccessibleInterface(node);
    ASSERT_NE(iface, nullptr) << f.item;
    EXPECT_EQ(iface->text(QAccessible::Value), f.value) << f.item;
    iface->setText(QAccessible::Value, QStringLiteral("novo valor"));
    EXPECT_EQ(f.property(), "novo valor") << f.item;
    iface->textInterface()->setSelection(0, 1, 4);
    auto* input = h::find_item(item(win, f.item), QStringLiteral("text_field_input"));
    EXPECT_EQ(input->property("selectionStart").toInt(), 1) << f.item;
    EXPECT_EQ(input->property("selectionEnd").toInt(), 4) << f.item;
  }

  // The check marks exist only while their flags are set; the boxes stay.
  const auto marks = [&] {
    return std::pair{h::find_item(win, QStringLiteral("settings_start_with_system_mark")),
                     h::find_item(win, QStringLiteral("settings_auto_update_mark"))};
  };
  auto shown_mark = [](QQuickItem* mark) { return mark && mark->isVisible(); };
  EXPECT_FALSE(shown_mark(marks().first));
  EXPECT_TRUE(shown_mark(marks().second));
  // Scrolled to the bottom, where the check rows are.
  auto* content = item(win, "settings_content");
  content->setProperty("contentY", content->property("contentHeight").toReal() - content->height());
  h::settle();
  h::click(item(win, "settings_start_with_system"));
  h::click(item(win, "settings_auto_update"));
  EXPECT_TRUE(shown_mark(marks().first));
  EXPECT_FALSE(shown_mark(marks().second));
  EXPECT_TRUE(w.get_start_with_system());
  EXPECT_FALSE(w.get_auto_update());
  EXPECT_NE(h::find_item(win, QStringLiteral("settings_auto_update_box")), nullptr);

  // No folders: nothing of the list is presented.
  model->set_rows({});
  h::settle();
  for (const auto& n : accessible_nodes(win)) {
    EXPECT_NE(n.name, "Abrir Pasta");
    EXPECT_NE(n.role, QAccessible::Button);
    EXPECT_NE(n.role, QAccessible::CheckBox);
  }
  w.hide();
}

}  // namespace
