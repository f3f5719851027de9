// The frames, page layouts and colours of the setup wizard, settings, system-information, about
// and updater windows loaded offscreen, and the accessible tree of the settings window: the
// positions and sizes that the windows fix, the colours of their parts in each state, and what
// assistive technology is offered (texts, images and the three text fields, never a button).
#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QDir>
#include <QImage>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/ui/animation_clock.h"
#include "support/ui/harness.h"
#include "ui/library_folder_item.h"
#include "ui/row_model.h"
#include "ui/system_info_row.h"
#include "ui/theme_colors.h"
#include "ui/windows/about_window.h"
#include "ui/windows/game_settings_window.h"
#include "ui/windows/settings_window.h"
#include "ui/windows/setup_wizard_window.h"
#include "ui/windows/system_info_window.h"
#include "ui/windows/updater_window.h"

namespace ui = halvolauncher::ui;
namespace h = halvotest::ui;
namespace colors = halvolauncher::ui::colors;

// The program supplies its own main because the harness has to start the tests: run_ui_tests
// receives the untouched command line, and the exit status is whatever it returns.
int main(int argc, char** argv) { return h::run_ui_tests(argc, argv); }

namespace {

// An item's expected place in the window; a negative figure is not checked.
struct Box {
  // Name by which h::find_item looks the item up; it is also printed with each figure that
  // differs.
  const char* item;
  // Position and size in the scene, in the same units as rect(). A figure is left at -1 where it
  // depends on the width or height of a text; the test then checks it by its relation to other
  // items. Since any negative figure means unchecked, an expected position left of or above the
  // window cannot be written here.
  double x, y, w, h;
};

// An item's expected colour property.
struct Colour {
  // Name of the item, looked up window-wide, so a name that occurs in several folder rows stands
  // for whichever of them the lookup finds.
  const char* item;
  // Property read through h::color_of. Colours that sit in a group, such as a rectangle's border,
  // cannot be named here; the tests fetch the border object and read its colour themselves.
  const char* property;
  // Text that QColor can parse. It is compared as a whole QColor, alpha included, so a text
  // without an alpha part demands a fully opaque colour.
  const char* colour;
};

// Creates a window of type W, shows it and waits until it is exposed, so that the caller can
// measure and grab it at once. The error chain is built only on failure, because gtest evaluates
// the streamed part only then. W must be copyable, since the handle inside the result is returned
// by value. The tests hide the window themselves at their end.
template <class W>
W shown() {
  auto created = W::create();
  EXPECT_TRUE(created.has_value()) << created.error().chain();
  created->show();
  EXPECT_TRUE(h::show_and_expose(created->window()));
  return *created;
}

// Looks up an item and records a failure naming it when it is not there. The failure does not end
// the test and null is returned, so a caller that goes on in a loop has to skip the entry. Where
// absence is an accepted result, the tests call h::find_item directly instead, because this
// function would count it as a failure.
QQuickItem* item(QQuickWindow* window, const char* name) {
  auto* found = h::find_item(window, QString::fromUtf8(name));
  EXPECT_NE(found, nullptr) << name;
  return found;
}

// An item's rectangle in scene coordinates, so that items at any depth can be compared with each
// other. A missing item has already been reported by item(); the empty rectangle merely lets the
// remaining checks run.
QRectF rect(QQuickWindow* window, const char* name) {
  auto* found = item(window, name);
  return found ? h::scene_rect(found) : QRectF();
}

// Checks each box that has a figure to check. Exact comparison is possible because the fixed parts
// lie on whole or half pixels: an 11 px icon centred in a 28 px button at x 666 begins at 666 +
// 8.5 = 674.5.
void expect_boxes(QQuickWindow* window, const std::vector<Box>& boxes) {
  // Layouts place their children in the polish step, not when a property changes. Without it the
  // rectangles read below could be those from before the last change.
  h::polish();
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

// Compares each item's colour property with the expected one, waiting for it to arrive. The
// entries are handled in turn, so a wrong colour costs its full waiting time before the next is
// looked at.
void expect_colours(QQuickWindow* window, const std::vector<Colour>& colours) {
  for (const auto& c : colours) {
    auto* found = item(window, c.item);
    // item() has already recorded the failure; the other entries are still worth checking.
    if (!found) continue;
    // Parsed once, outside the waiting lambda, which captures it by reference and may run many
    // times.
    const QColor want(QString::fromUtf8(c.colour));
    // Colour changes may be animated: wait for the final value.
    EXPECT_TRUE(h::wait_until([&] { return h::color_of(found, c.property) == want; }))
        << c.item << "." << c.property << " is "
        << h::color_of(found, c.property).name().toStdString() << ", expected " << c.colour;
  }
}

// Checks that the window has no system frame, has the given size and cannot be resized, which
// follows from minimum and maximum both equalling that size. The window's own colour must have
// alpha 0, or the corners outside the rounded frame would be filled.
void expect_fixed_frameless(QQuickWindow* window, int width, int height) {
  EXPECT_TRUE(window->flags() & Qt::FramelessWindowHint);
  EXPECT_EQ(window->width(), width);
  EXPECT_EQ(window->height(), height);
  EXPECT_EQ(window->minimumSize(), QSize(width, height));
  EXPECT_EQ(window->maximumSize(), QSize(width, height));
  EXPECT_EQ(window->color().alpha(), 0);
}

// A size limit that an item declares: a layout attached value ("Layout.minimumWidth"), an implicit
// size, a fixed size or a component's own minimum width.
struct Limit {
  // Name of the item that declares the limit itself; a limit declared on its parent or on a child
  // would not be found through it.
  const char* item;
  // Property path as written in QML. A dotted name such as Layout.maximumWidth reaches an attached
  // object, which plain QObject::property cannot do.
  const char* property;
  double value;
};

// Reads what the items declare rather than the size they end up with, so a limit that does not
// bind in the current layout is still checked. Because of the ASSERT inside, the function must
// return void, and an invalid property ends this list but not the calling test.
void expect_limits(QQuickWindow* window, const std::vector<Limit>& limits) {
  h::polish();
  for (const auto& l : limits) {
    auto* found = item(window, l.item);
    if (!found) continue;
    // The item's context is needed to resolve attached names: Layout is looked up among the
    // imports of the QML file that created the item. Without the context the dotted properties
    // would come out invalid.
    const QQmlProperty property(found, QString::fromUtf8(l.property), qmlContext(found));
    // Reading an invalid property would give an empty variant, which converts to 0, so the
    // misspelt or missing name is reported here instead of as a wrong number.
    ASSERT_TRUE(property.isValid()) << l.item << " " << l.property;
    EXPECT_DOUBLE_EQ(property.read().toDouble(), l.value) << l.item << " " << l.property;
  }
}

// Role and name of one node of the accessible tree.
struct Node {
  // Role as the accessibility interface reports it, which is what a screen reader receives, and
  // not the QML type of the item.
  QAccessible::Role role;
  // Text of the Name kind. It is empty for the images and the text fields in these tests; what a
  // field contains is reported as its Value instead.
  QString name;
  // Member-wise equality lets whole vectors of nodes be compared with one EXPECT_EQ, so a node too
  // many, one missing or two swapped all fail.
  bool operator==(const Node&) const = default;
};

// Found by gtest when a comparison of node lists fails, which makes the message readable. The role
// is an unscoped enumeration and is printed as its number.
std::ostream& operator<<(std::ostream& out, const Node& n) {
  return out << "{" << n.role << ", \"" << n.name.toStdString() << "\"}";
}

// The presented nodes under the window, depth first in declaration order.
std::vector<Node> accessible_nodes(QQuickWindow* window) {
  // Filled during the walk. A parent is appended before its children, and the tests compare this
  // order too.
  std::vector<Node> nodes;
  // A std::function, since a lambda held by auto cannot call itself by name. It captures itself
  // and the list by reference and is used only within this function.
  std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* at) {
    if (!at) return;
    const auto role = at->role();
    // Windows and client areas are mere containers and are left out, as are invisible nodes. Only
    // the node itself is dropped: the loop below still visits its children, so a visible child of
    // a skipped container is listed.
    if (role != QAccessible::Window && role != QAccessible::Client && !at->state().invisible)
      nodes.push_back({role, at->text(QAccessible::Name)});
    for (int i = 0; i < at->childCount(); ++i) walk(at->child(i));
  };
  // The interface of the window is the root of the tree; walk accepts null, in which case the list
  // stays empty and the comparison fails.
  walk(QAccessible::queryAccessibleInterface(window));
  return nodes;
}

std::vector<ui::LibraryFolderItem> two_folders() {
  return {{"120.5 GB", "", "Biblioteca Padrão", "/jogos", "500.0 GB", 0, 0.5f, true},
          {"10.0 GB", "1 jogo(s): Halvo Arena", "Externo", "/media/externo", "1.0 TB", 1, 0.95f,
           false}};
}

// Checks the settings window from the outside in: the fixed bands of the frame, then the cells of
// the content column, then the parts of one folder row and the check rows. Figures that depend on
// a text are checked as distances between neighbours, so the test does not depend on the width of
// the font's glyphs.
TEST(SettingsLayout, FramePageCellsFooterAndTitleBar) {
  auto w = shown<ui::SettingsWindow>();
  auto model = std::make_shared<ui::RowModel<ui::LibraryFolderItem>>();
  model->set_rows(two_folders());
  // The folder rows come from this model; without it the lookups of settings_folder_row_0 and
  // settings_folder_row_1 would fail.
  w.set_library_folders(model);
  auto* win = w.window();
  expect_fixed_frameless(win, 740, 620);
  // The bands fill the height without a gap: 56 + 1 + 506 + 1 + 56 = 620. The accent strip has no
  // band of its own and overlaps the title bar. In the content, the left edge is 22 and the right
  // edge 718: the root field ends at 22 + 576 = 598, and after a gap of 10 the browse button runs
  // from 608 to 718. The add button ends there too, 573 + 145.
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
    // The caption's item has the button's name with _label appended, a convention that label_fit
    // relies on as well.
    const QRectF button = rect(win, name);
    const QRectF label = rect(win, (std::string(name) + "_label").c_str());
    EXPECT_DOUBLE_EQ(button.width(), std::max(150.0, label.width())) << name;
    // Half a pixel is allowed because centring a caption of odd or fractional width cannot always
    // land on the exact middle.
    EXPECT_NEAR(label.center().x(), button.center().x(), 0.5) << name;
    EXPECT_NEAR(label.center().y(), button.center().y(), 0.5) << name;
  }
  // The window is 740 wide, so the last button ends 20 before its edge.
  EXPECT_DOUBLE_EQ(rect(win, "settings_save").right(), 720);
  EXPECT_DOUBLE_EQ(rect(win, "settings_save").x() - rect(win, "settings_cancel").right(), 10);
  // Cells of the content column: 16 apart; folder rows 8 apart; the add button at the header
  // row's top; the browse button level with the root field.
  const QRectF row0 = rect(win, "settings_folder_row_0"), row1 = rect(win, "settings_folder_row_1");
  EXPECT_DOUBLE_EQ(row1.y() - row0.bottom(), 8);
  EXPECT_DOUBLE_EQ(rect(win, "settings_browse_root").y(), rect(win, "settings_root_folder").y());
  EXPECT_DOUBLE_EQ(rect(win, "settings_add_folder").y(), rect(win, "settings_storage_heading").y());
  // A folder row: the left column 14 in and 240 wide, the buttons 14 from its right edge, the
  // texts column and the buttons vertically centred (at the top they would cover the border).
  auto* card = item(win, "settings_folder_row_1");
  // Searches inside the second row only. Both rows hold items with the same names, so a
  // window-wide lookup could return a part of the first row, and the distances from row1 would be
  // meaningless.
  auto in_card = [&](const char* name) { return h::scene_rect(h::find_item(card, name)); };
  EXPECT_DOUBLE_EQ(in_card("settings_folder_left").x() - row1.x(), 14);
  EXPECT_DOUBLE_EQ(in_card("settings_folder_left").width(), 240);
  // Only the vertical centres are compared, since the heights of these columns follow from their
  // texts.
  EXPECT_NEAR(in_card("settings_folder_left").center().y(), row1.center().y(), 0.5);
  EXPECT_NEAR(in_card("settings_folder_space").center().y(), row1.center().y(), 0.5);
  EXPECT_NEAR(in_card("settings_folder_buttons").center().y(), row1.center().y(), 0.5);
  // Every card's border is drawn whole: its top line under the buttons too, in the row's colour
  // (blue for the default folder).
  const QImage image = h::grab(win);
  for (auto [name, colour] : {std::pair{"settings_folder_row_0", colors::kBlue},
                              std::pair{"settings_folder_row_1", colors::kBorder}}) {
    SCOPED_TRACE(name);
    auto* row = item(win, name);
    const QRectF r = rect(win, name);
    // These are the places where a button that is too high or too far up would paint over the
    // border; the rest of the border is not sampled here.
    for (const char* button : {"settings_folder_open", "settings_folder_make_default"}) {
      QQuickItem* b = h::find_item(row, button);
      // The default folder offers no button to make it the default, so for the first row only the
      // open button is sampled. A button that is absent or hidden cannot cover the border.
      if (b == nullptr || !b->isVisible()) continue;
      const QRectF br = h::scene_rect(b);
      // Every third pixel is enough to notice an overpainted line. One pixel is left out at each
      // side, so that rounding does not move a sample beyond the button.
      for (qreal x = br.left() + 1; x < br.right() - 1; x += 3) {
        // The image's first and last rows of the card (pixel() rounds the scene point).
        EXPECT_EQ(h::pixel(image, {x, r.top()}).rgb(), colour) << button << " x " << x;
        // QRectF::bottom() is y plus height, the first line below the card, so the card's own last
        // line is one pixel higher.
        EXPECT_EQ(h::pixel(image, {x, r.bottom() - 1}).rgb(), colour) << button << " x " << x;
      }
    }
  }
  EXPECT_DOUBLE_EQ(in_card("settings_folder_remove").width(), 0 + 28);
  // Measured from the row's right edge, so the check holds however many buttons the group shows.
  EXPECT_DOUBLE_EQ(row1.right() - in_card("settings_folder_buttons").right(), 14);
  EXPECT_DOUBLE_EQ(in_card("settings_folder_make_default").width(), 90);
  EXPECT_DOUBLE_EQ(in_card("settings_folder_open").width(), 76);
  EXPECT_DOUBLE_EQ(in_card("settings_folder_open").height(), 28);
  // The check rows: 32 high, their boxes 20 x 20 and 6 from the row's top.
  for (const char* row : {"settings_start_with_system", "settings_auto_update"}) {
    const QRectF r = rect(win, row);
    // A 20 px box centred in a 32 px row leaves (32 - 20) / 2 = 6 above it; the caption starts 30
    // from the row's left edge.
    const QRectF box = rect(win, (std::string(row) + "_box").c_str());
    EXPECT_DOUBLE_EQ(r.height(), 32) << row;
    EXPECT_DOUBLE_EQ(box.y() - r.y(), 6) << row;
    EXPECT_DOUBLE_EQ(box.width(), 20) << row;
    EXPECT_DOUBLE_EQ(rect(win, (std::string(row) + "_label").c_str()).x() - r.x(), 30) << row;
  }
  w.hide();
}

// Checks the colours in two passes: first everything at rest, with one check box on and the other
// off so that both looks are covered, then each button under the pointer. Items that occur once
// per folder row are looked up in their row, the others in the whole window.
TEST(SettingsLayout, ColoursAtRestAndUnderThePointer) {
  auto w = shown<ui::SettingsWindow>();
  auto model = std::make_shared<ui::RowModel<ui::LibraryFolderItem>>();
  model->set_rows(two_folders());
  w.set_library_folders(model);
  // Both flags are set explicitly, so the expected box colours do not depend on the values the
  // window starts with.
  w.set_start_with_system(true);
  w.set_auto_update(false);
  auto* win = w.window();
  h::polish();
  auto* row0 = item(win, "settings_folder_row_0");
  auto* row1 = item(win, "settings_folder_row_1");
  // Returns null without recording a failure, unlike item(), and takes the row to search because
  // the two rows use the same names.
  auto in_row = [&](QQuickItem* row, const char* name) { return h::find_item(row, name); };
  EXPECT_EQ(h::color_of(in_row(row0, "settings_folder_bar_fill")).name(),
            colors::name<colors::kBlue>);
  EXPECT_EQ(h::color_of(in_row(row1, "settings_folder_bar_fill")).name(),
            colors::name<colors::kRed>);
  // border is a grouped property: reading it yields an object, and the colour is a property of
  // that object.
  EXPECT_EQ(h::color_of(row0->property("border").value<QObject*>()).name(),
            colors::name<colors::kBlue>);
  EXPECT_EQ(h::color_of(row1->property("border").value<QObject*>()).name(),
            colors::name<colors::kBorder>);
  // The share is stored as a float, and 0.95f is slightly less than 0.95, so the width is about
  // 227.999997 rather than 228. Hence the tolerance.
  EXPECT_NEAR(in_row(row1, "settings_folder_bar_fill")->width(), 0.95 * 240, 0.001);
  EXPECT_EQ(h::color_of(
                in_row(row1, "settings_folder_make_default")->property("border").value<QObject*>())
                .name(),
            colors::name<colors::kBorderStrong>);
  // Expected colours with the pointer away from all buttons. The two check boxes show the pair of
  // looks: blue when on, the bar's dark colour when off.
  expect_colours(win,
                 {
                     {"settings_frame", "color", colors::name<colors::kBar>},
                     {"settings_title_bar", "color", colors::name<colors::kHover>},
                     {"settings_upper_separator", "color", colors::name<colors::kPressed>},
                     {"settings_lower_separator", "color", colors::name<colors::kPressed>},
                     {"settings_footer", "color", colors::name<colors::kBar>},
                     {"settings_server_heading", "color", colors::name<colors::kBlueLight>},
                     {"settings_server_label", "color", colors::name<colors::kIdle>},
                     {"settings_storage_subtitle", "color", colors::name<colors::kMuted>},
                     {"settings_add_folder", "color", colors::name<colors::kBlue>},
                     {"settings_browse_root", "color", colors::name<colors::kLine>},
                     {"settings_folder_default_badge", "color", colors::name<colors::kBlueDark>},
                     {"settings_folder_default_text", "color", colors::name<colors::kBlueLight>},
                     {"settings_folder_free", "color", colors::name<colors::kGreen>},
                     {"settings_folder_games", "color", colors::name<colors::kMuted>},
                     {"settings_start_with_system_box", "color", colors::name<colors::kBlue>},
                     {"settings_auto_update_box", "color", colors::name<colors::kBar>},
                     {"settings_open_wizard", "color", colors::name<colors::kPressed>},
                     {"settings_cancel", "color", colors::name<colors::kPressed>},
                     {"settings_save", "color", colors::name<colors::kBlueSelection>},
                     {"settings_save_label", "color", colors::name<colors::kWhite>},
                 });
  EXPECT_EQ(
      h::color_of(item(win, "settings_start_with_system_box")->property("border").value<QObject*>())
          .name(),
      colors::name<colors::kBlueLight>);
  EXPECT_EQ(h::color_of(item(win, "settings_auto_update_box")->property("border").value<QObject*>())
                .name(),
            colors::name<colors::kBorderStrong>);
  // Under the pointer, one element at a time.
  const Colour hovered[] = {
      {"settings_open_wizard", "color", colors::name<colors::kBorderStrong>},
      {"settings_cancel", "color", colors::name<colors::kBorderStrong>},
      {"settings_save", "color", colors::name<colors::kBlue>},
      {"settings_add_folder", "color", colors::name<colors::kBlueSelection>},
      {"settings_browse_root", "color", colors::name<colors::kPressed>},
      {"minimize_button", "color", colors::name<colors::kLine>},
      {"close_button", "color", colors::name<colors::kRed>},
  };
  // Each button is hovered, waited for and left again before the next one. expect_colours waits
  // until the fade has reached the hover colour, so no fixed pause is needed here.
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
  // Three different values, so that a field bound to the wrong property would show up in the
  // checks below.
  w.set_server_url("http://127.0.0.1:8080");
  w.set_root_folder("/jogos");
  w.set_launch_args("-windowed");
  auto* win = w.window();
  h::polish();
  // The captions hold accented letters, so they must be read as UTF-8; reading them as Latin-1
  // would give other names than the window's.
  const auto T = [](const char* s) { return Node{QAccessible::StaticText, QString::fromUtf8(s)}; };
  const Node image{QAccessible::Graphic, {}};
  const Node field{QAccessible::EditableText, {}};
  // The order matters. The image between the two long captions of the check rows is the mark of
  // the second row, since a box comes before its caption and only the second flag is on at this
  // point.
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
    // Reads the value back through the window's getter, so the check covers the way from the
    // accessible node to the property and not just the node's own copy.
    std::function<std::string()> property;
  };
  const FieldCase fields[] = {
      {"settings_server_url", "http://127.0.0.1:8080", [&] { return w.get_server_url(); }},
      {"settings_root_folder", "/jogos", [&] { return w.get_root_folder(); }},
      {"settings_launch_args", "-windowed", [&] { return w.get_launch_args(); }},
  };
  for (const auto& f : fields) {
    // A field has two parts of interest: this node is the one presented to assistive technology,
    // while text_field_input, looked up below, is the one that holds the cursor and the selection.
    auto* node = h::find_item(item(win, f.item), QStringLiteral("text_field_node"));
    ASSERT_NE(node, nullptr) << f.item;
    auto* iface = QAccessible::queryAccessibleInterface(node);
    ASSERT_NE(iface, nullptr) << f.item;
    EXPECT_EQ(iface->text(QAccessible::Value), f.value) << f.item;
    // Goes through the accessibility interface, as a screen reader or a dictation tool would. The
    // getter must return the new text at once, with no key press or loss of focus in between.
    iface->setText(QAccessible::Value, QStringLiteral("novo valor"));
    EXPECT_EQ(f.property(), "novo valor") << f.item;
    // Arguments are the number of the selection, its start and its end, the end not included: from
    // 1 to 4 in "novo valor" selects "ovo". The input item must report the same two offsets.
    iface->textInterface()->setSelection(0, 1, 4);
    auto* input = h::find_item(item(win, f.item), QStringLiteral("text_field_input"));
    EXPECT_EQ(input->property("selectionStart").toInt(), 1) << f.item;
    EXPECT_EQ(input->property("selectionEnd").toInt(), 4) << f.item;
  }

  // The check marks exist only while their flags are set; the boxes stay.
  const auto marks = [&] {
    // Looked up again at each call, so the result stays right whether a mark is hidden or taken
    // out of the tree when its flag changes, and no pointer to a removed item is kept.
    return std::pair{h::find_item(win, QStringLiteral("settings_start_with_system_mark")),
                     h::find_item(win, QStringLiteral("settings_auto_update_mark"))};
  };
  // Accepts null, so a mark that is absent counts as not shown.
  auto shown_mark = [](QQuickItem* mark) { return mark && mark->isVisible(); };
  // Neither flag was set in this test: the window starts with the first off and the second on.
  EXPECT_FALSE(shown_mark(marks().first));
  EXPECT_TRUE(shown_mark(marks().second));
  // Scrolled to the bottom, where the check rows are.
  auto* content = item(win, "settings_content");
  // The height of the content less the height of the view is the largest useful scroll offset. The
  // clicks below are sent to positions in the window, so the rows must really be inside the
  // visible part.
  content->setProperty("contentY", content->property("contentHeight").toReal() - content->height());
  h::polish();
  // One click on each row toggles its flag, so the first goes on and the second off: both
  // directions are covered, in the marks and in the window's properties.
  h::click(item(win, "settings_start_with_system"));
  h::click(item(win, "settings_auto_update"));
  EXPECT_TRUE(shown_mark(marks().first));
  EXPECT_FALSE(shown_mark(marks().second));
  EXPECT_TRUE(w.get_start_with_system());
  EXPECT_FALSE(w.get_auto_update());
  EXPECT_NE(h::find_item(win, QStringLiteral("settings_auto_update_box")), nullptr);

  // No folders: nothing of the list is presented.
  model->set_rows({});
  h::polish();
  for (const auto& n : accessible_nodes(win)) {
    // Every folder row has an "Abrir Pasta" button, so its caption stands for any row that was
    // left over.
    EXPECT_NE(n.name, "Abrir Pasta");
    EXPECT_NE(n.role, QAccessible::Button);
    EXPECT_NE(n.role, QAccessible::CheckBox);
  }
  w.hide();
}

// The accent strip lies over the title bar: its middle shows blue on the bar's grey.
void expect_accent_strip_on_top(QQuickWindow* window, double width) {
  // Checks the picture and not the item's properties, because a strip that lies under the title
  // bar would have the same geometry and colour as one on top of it.
  const QImage image = h::grab(window);
  // The strip is 2 px high from the top, so y 1 is inside it. Blue has to be strong and red weak,
  // which a grey cannot satisfy; the limits are loose because the strip's colour varies along its
  // length.
  const QColor middle = h::pixel(image, {width / 2, 1});
  EXPECT_GT(middle.blue(), 200) << middle.name().toStdString();
  EXPECT_LT(middle.red(), 120) << middle.name().toStdString();
  // Transparent at the ends: the bar's own colour shows there.
  const QColor end = h::pixel(image, {14, 1});
  EXPECT_LT(end.blue(), 90) << end.name().toStdString();
}

// A button as wide as its label plus padding, at least the minimum. Layouts place items on
// whole pixels, so a width derived from a text may differ by a fraction.
double label_fit(QQuickWindow* window, const char* button, double padding, double minimum) {
  // With a padding of 28 and a minimum of 96, a caption 50 wide gives 78 and so 96, while one 80
  // wide gives 108. Callers compare with a tolerance of 1 because of the rounding to whole pixels.
  return std::max(minimum,
                  rect(window, (std::string(button) + "_label").c_str()).width() + padding);
}

// Takes the window through its two states. While busy only the text in the middle is shown and the
// buttons do not react; afterwards the list takes the content's place and the buttons get their
// colours. The end checks the two looks of the status line.
TEST(SystemInfoLayout, FrameListBottomBarAndColours) {
  auto w = shown<ui::SystemInfoWindow>();
  auto* win = w.window();
  expect_fixed_frameless(win, 680, 600);
  w.set_busy(true);
  // The bands add up to the window's height: 56 + 1 + 482 + 1 + 60 = 600. The buttons are 34 high
  // in a bar of 60, so they start 13 below its top, at 553.
  expect_boxes(win, {
                        {"system_info_frame", 0, 0, 680, 600},
                        {"system_info_accent_strip", 0, 0, 680, 2},
                        {"system_info_title_bar", 0, 0, 680, 56},
                        {"system_info_upper_separator", 0, 56, 680, 1},
                        {"system_info_content", 0, 57, 680, 482},
                        {"system_info_lower_separator", 0, 539, 680, 1},
                        {"system_info_bottom_bar", 0, 540, 680, 60},
                        {"minimize_button", 606, 14, 28, 28},
                        {"close_button", 638, 14, 28, 28},
                        {"system_info_refresh", -1, 553, -1, 34},
                        {"system_info_save", -1, 553, -1, 34},
                        {"system_info_copy", -1, 553, -1, 34},
                        {"system_info_status", 20, -1, -1, -1},
                    });
  expect_accent_strip_on_top(win, 680);
  const QRectF busy = rect(win, "system_info_busy_text");
  // The middle of the content and not of the window: 680 / 2 = 340 across, and half of the
  // content's 482 below its top at 57.
  EXPECT_NEAR(busy.center().x(), 340, 0.5);
  EXPECT_NEAR(busy.center().y(), 57 + 241, 0.5);
  // Buttons: label + 28, at least 96; 10 apart; the last one 20 from the right edge.
  for (const char* b : {"system_info_refresh", "system_info_save", "system_info_copy"})
    EXPECT_NEAR(rect(win, b).width(), label_fit(win, b, 28, 96), 1) << b;
  // Checked from the right, because the three buttons hang from the right edge and their widths
  // follow from their captions.
  EXPECT_DOUBLE_EQ(rect(win, "system_info_copy").right(), 660);
  EXPECT_DOUBLE_EQ(rect(win, "system_info_copy").x() - rect(win, "system_info_save").right(), 10);
  EXPECT_DOUBLE_EQ(rect(win, "system_info_save").x() - rect(win, "system_info_refresh").right(),
                   10);
  // While busy: the three buttons grey on kHover and deaf to the pointer.
  expect_colours(win, {
                          {"system_info_frame", "color", colors::name<colors::kBar>},
                          {"system_info_upper_separator", "color", colors::name<colors::kPressed>},
                          {"system_info_bottom_bar", "color", colors::name<colors::kBar>},
                          {"system_info_busy_text", "color", colors::name<colors::kIdle>},
                          {"system_info_refresh", "color", colors::name<colors::kHover>},
                          {"system_info_save", "color", colors::name<colors::kHover>},
                          {"system_info_copy", "color", colors::name<colors::kHover>},
                          {"system_info_copy_label", "color", colors::name<colors::kMuted>},
                      });
  EXPECT_EQ(
      h::color_of(item(win, "system_info_frame")->property("border").value<QObject*>()).name(),
      colors::name<colors::kBorderStrong>);
  // The pointer really is over the button here; its colour must nevertheless stay that of a
  // disabled one.
  h::hover(item(win, "system_info_copy"));
  expect_colours(win, {{"system_info_copy", "color", colors::name<colors::kHover>}});
  h::hover_away(win);

  // Ready: the list at x 0, rows from 20 with 20 margins; header rows 40, entries 28.
  auto rows = std::make_shared<ui::RowModel<ui::SystemInfoRow>>();
  // The flag in the third place marks a heading, which has a caption but no value; the other two
  // rows are entries.
  rows->set_rows({{"SISTEMA OPERACIONAL", "", true},
                  {"Linux", "Debian GNU/Linux 12 (bookworm)", false},
                  {"Build", "6.1.0-18-amd64", false}});
  w.set_rows(rows);
  w.set_busy(false);
  h::polish();
  // Each row starts where the one before it ends: 57 + 20 = 77, 77 + 40 = 117, 117 + 28 = 145. The
  // width is 680 less 20 on either side.
  expect_boxes(win, {
                        {"system_info_list", 0, 57, 680, 482},
                        {"system_info_row_0", 20, 77, 640, 40},
                        {"system_info_row_1", 20, 117, 640, 28},
                        {"system_info_row_2", 20, 145, 640, 28},
                    });
  auto* header_row = item(win, "system_info_row_0");
  auto* entry_row = item(win, "system_info_row_1");
  // Texts keep 8 px from the row's sides: 20 + 8 = 28, and 640 - 16 = 624. The heading sits near
  // the bottom of its higher row, 6 above the first entry.
  const QRectF header = h::scene_rect(h::find_item(header_row, "system_info_header"));
  EXPECT_DOUBLE_EQ(header.x(), 28);
  EXPECT_DOUBLE_EQ(header.width(), 624);
  EXPECT_DOUBLE_EQ(header.bottom(), 117 - 6);
  const QRectF label = h::scene_rect(h::find_item(entry_row, "system_info_label"));
  const QRectF value = h::scene_rect(h::find_item(entry_row, "system_info_value"));
  // The label takes 170 from x 28 and so ends at 198. After a gap of 16 the value starts at 214
  // and ends at 652, which is 8 before the row's right edge.
  EXPECT_EQ(label, QRectF(28, 117, 170, 28));
  EXPECT_EQ(value, QRectF(214, 117, 438, 28));
  EXPECT_EQ(h::color_of(h::find_item(header_row, "system_info_header")).name(),
            colors::name<colors::kBlueLight>);
  EXPECT_EQ(h::color_of(h::find_item(entry_row, "system_info_label")).name(),
            colors::name<colors::kIdle>);
  EXPECT_EQ(h::color_of(h::find_item(entry_row, "system_info_value")).name(),
            colors::name<colors::kLight>);
  auto* background = h::find_item(entry_row, "system_info_row_background");
  // At rest an entry has no background of its own, so alpha is checked and not the colour.
  EXPECT_EQ(h::color_of(background).alpha(), 0);
  h::hover(background);
  EXPECT_TRUE(h::wait_until(
      [&] { return h::color_of(background).name() == colors::name<colors::kHover>; }));
  h::hover_away(win);
  expect_colours(win, {
                          {"system_info_refresh", "color", colors::name<colors::kLine>},
                          {"system_info_save", "color", colors::name<colors::kLine>},
                          {"system_info_copy", "color", colors::name<colors::kBlueSelection>},
                          {"system_info_copy_label", "color", colors::name<colors::kWhite>},
                      });
  const Colour hovered[] = {{"system_info_refresh", "color", colors::name<colors::kPressed>},
                            {"system_info_save", "color", colors::name<colors::kPressed>},
                            {"system_info_copy", "color", colors::name<colors::kBlue>}};
  for (const auto& c : hovered) {
    h::hover(item(win, c.item));
    expect_colours(win, {c});
    h::hover_away(win);
  }
  // The status line: green for success, red for a failed save.
  struct Status {
    bool error;
    const char* colour;
  };
  for (const auto& st : {Status{false, colors::name<colors::kGreen>},
                         Status{true, colors::name<colors::kRedLight>}}) {
    // The text and the flag are set separately, and only the flag decides the colour.
    w.set_status_text(st.error ? "Não foi possível salvar: disco cheio" : "Salvo em /tmp/x.txt");
    w.set_status_error(st.error);
    expect_colours(win, {{"system_info_status", "color", st.colour}});
  }
  w.hide();
}

// Checks the about window first without and then with a pending update. The body is a centred
// column whose heights depend on its texts, so apart from the logo its cells are checked by the
// gaps between them.
TEST(AboutLayout, FrameBodyLinksFooterAndColours) {
  auto w = shown<ui::AboutWindow>();
  auto* win = w.window();
  w.set_version("0.3.19");
  w.set_platform("Linux x86_64");
  // These three texts are set before the measuring, since the cells that show them get their
  // heights from them.
  w.set_update_status("Nenhuma atualização pendente");
  expect_fixed_frameless(win, 500, 600);
  // The logo is centred: (500 - 84) / 2 = 208. The text cells are 500 less 24 on either side, 452
  // wide, whatever the length of their text.
  expect_boxes(win, {
                        {"about_frame", 0, 0, 500, 600},
                        {"about_accent_strip", 0, 0, 500, 2},
                        {"about_title_bar", 0, 0, 500, 56},
                        {"about_upper_separator", 0, 56, 500, 1},
                        {"about_body_cell", 0, 57, 500, 482},
                        {"about_lower_separator", 0, 539, 500, 1},
                        {"about_footer_bar", 0, 540, 500, 60},
                        {"close_button", 458, 14, 28, 28},
                        {"about_logo", 208, 79, 84, 84},
                        {"about_name", 24, -1, 452, -1},
                        {"about_version", 24, -1, 452, -1},
                        {"about_update_status", 24, -1, 452, -1},
                        {"about_description", 24, -1, 452, -1},
                        {"about_copyright", 24, -1, 452, -1},
                        {"about_links", -1, -1, -1, 34},
                        {"about_open_system_info", 20, 553, -1, 34},
                        {"about_close", -1, 553, -1, 34},
                    });
  // This window cannot be minimised. The slot is still in the tree, only hidden, so item() may be
  // used to fetch it.
  EXPECT_FALSE(item(win, "minimize_slot")->isVisible());
  expect_accent_strip_on_top(win, 500);
  // Cells 6 apart, with the spacers 6, 8, 12 and 14 between them.
  const auto gap = [&](const char* upper, const char* lower) {
    // Distance from the lower edge of one cell to the upper edge of a later one, everything in
    // between included.
    return rect(win, lower).y() - rect(win, upper).bottom();
  };
  // A spacer is a cell too, so the column's spacing of 6 counts before and after it: a spacer of 6
  // makes 18 and one of 8 makes 20.
  EXPECT_DOUBLE_EQ(gap("about_logo", "about_name"), 6 + 6 + 6);
  EXPECT_DOUBLE_EQ(gap("about_name", "about_version"), 6);
  EXPECT_DOUBLE_EQ(gap("about_version", "about_update_status"), 6);
  EXPECT_DOUBLE_EQ(gap("about_update_status", "about_description"), 6 + 8 + 6);
  EXPECT_DOUBLE_EQ(gap("about_description", "about_links"), 6 + 12 + 6);
  EXPECT_DOUBLE_EQ(gap("about_links", "about_credit"), 6 + 14 + 6);
  EXPECT_DOUBLE_EQ(gap("about_credit", "about_copyright"), 6);
  EXPECT_LE(rect(win, "about_credit").width(), 200);
  EXPECT_NEAR(rect(win, "about_credit").center().x(), 250, 0.5);
  // Links: caption + 28, at least 96; 8 apart; centred as a group.
  const char* const links[] = {"about_link_site", "about_link_about", "about_link_support"};
  for (const char* l : links) {
    EXPECT_NEAR(rect(win, l).width(), label_fit(win, l, 28, 96), 1) << l;
    EXPECT_DOUBLE_EQ(rect(win, l).height(), 34) << l;
  }
  // Its caption plus padding stays below 96, so this link shows the minimum at work; the loop
  // above would accept either case.
  EXPECT_DOUBLE_EQ(rect(win, "about_link_support").width(), 96);
  EXPECT_DOUBLE_EQ(rect(win, links[1]).x() - rect(win, links[0]).right(), 8);
  EXPECT_DOUBLE_EQ(rect(win, links[2]).x() - rect(win, links[1]).right(), 8);
  // Compares the free space left and right of the group within the text area, which runs from 24
  // to 476. Up to 1 px of difference remains when the sum of the widths is odd or fractional.
  EXPECT_NEAR(rect(win, links[0]).x() - 24, 476 - rect(win, links[2]).right(), 1);
  EXPECT_DOUBLE_EQ(rect(win, "about_close").right(), 480);
  expect_colours(win, {
                          {"about_frame", "color", colors::name<colors::kBar>},
                          {"about_upper_separator", "color", colors::name<colors::kPressed>},
                          {"about_lower_separator", "color", colors::name<colors::kPressed>},
                          {"about_footer_bar", "color", colors::name<colors::kBar>},
                          {"about_name", "color", colors::name<colors::kWhite>},
                          {"about_version", "color", colors::name<colors::kIdle>},
                          {"about_update_status", "color", colors::name<colors::kMuted>},
                          {"about_description", "color", colors::name<colors::kLight>},
                          {"about_copyright", "color", colors::name<colors::kMuted>},
                          {"about_link_site", "color", colors::name<colors::kLine>},
                          {"about_open_system_info", "color", colors::name<colors::kLine>},
                          {"about_close", "color", colors::name<colors::kBlueSelection>},
                      });
  EXPECT_EQ(h::color_of(item(win, "about_frame")->property("border").value<QObject*>()).name(),
            colors::name<colors::kBorderStrong>);
  h::hover(item(win, "about_link_support"));
  expect_colours(win, {{"about_link_support", "color", colors::name<colors::kPressed>}});
  h::hover_away(win);
  EXPECT_FALSE(item(win, "about_update_now")->isVisible());

  // A pending update: "Atualizar agora" between the spacer and "Fechar"; "Fechar" turns grey
  // with a border; the status line green.
  w.set_update_available(true);
  h::polish();
  EXPECT_TRUE(item(win, "about_update_now")->isVisible());
  EXPECT_DOUBLE_EQ(rect(win, "about_close").right(), 480);
  EXPECT_DOUBLE_EQ(rect(win, "about_close").x() - rect(win, "about_update_now").right(), 10);
  EXPECT_NEAR(rect(win, "about_update_now").width(), label_fit(win, "about_update_now", 28, 96), 1);
  expect_colours(win, {{"about_update_status", "color", colors::name<colors::kGreen>},
                       {"about_update_now", "color", colors::name<colors::kBlueSelection>},
                       {"about_close", "color", colors::name<colors::kLine>}});
  // Only the width of the border is checked here; it is read from the grouped border object.
  EXPECT_EQ(item(win, "about_close")->property("border").value<QObject*>()->property("width"), 1);
  h::hover(item(win, "about_update_now"));
  expect_colours(win, {{"about_update_now", "color", colors::name<colors::kBlue>}});
  h::hover_away(win);
  w.hide();
}

// Checks the updater's card in its two states. The header at the top and the block at the bottom
// have fixed places and the hero floats between them. Setting the failed flag exchanges the
// progress block for the one with the two buttons, which must end at the same height.
TEST(UpdaterLayout, CardHeaderHeroBlocksAndColours) {
  auto w = shown<ui::UpdaterWindow>();
  auto* win = w.window();
  expect_fixed_frameless(win, 520, 330);
  // Everything keeps 24 from the sides: 520 - 48 = 472, and the close button ends at 470 + 26 =
  // 496. In the 28 px header the 22 px logo is centred at 24 + 3 = 27.
  expect_boxes(win, {
                        {"updater_frame", 0, 0, 520, 330},
                        {"updater_accent_strip", 0, 0, 520, 2},
                        {"updater_header", 24, 24, 472, 28},
                        {"updater_header_logo", 24, 27, 22, 22},
                        {"updater_badge", -1, 24, -1, 20},
                        {"updater_close", 470, 24, 26, 26},
                        {"updater_close_icon", 477.5, 31.5, 11, 11},
                        {"updater_hero_logo", 24, -1, 60, 60},
                        {"updater_heading", 24, -1, 472, -1},
                        {"updater_status", 24, -1, 472, -1},
                        {"updater_bar", 24, -1, 472, 8},
                        {"updater_note", 24, -1, 472, -1},
                    });
  EXPECT_DOUBLE_EQ(rect(win, "updater_header_title").x() - rect(win, "updater_header_logo").right(),
                   8);
  EXPECT_DOUBLE_EQ(rect(win, "updater_badge").x() - rect(win, "updater_header_title").right(), 8);
  // The badge has no width of its own; it is its text with 6 more on each side.
  EXPECT_DOUBLE_EQ(rect(win, "updater_badge").width(),
                   rect(win, "updater_badge_text").width() + 12);
  // The block ends 24 above the bottom; the hero sits midway between the header and the block.
  EXPECT_DOUBLE_EQ(rect(win, "updater_block_slot").bottom(), 306);
  // The two gaps may differ by 1 px, as the space left over need not divide evenly.
  EXPECT_NEAR(rect(win, "updater_hero").y() - rect(win, "updater_header").bottom(),
              rect(win, "updater_block_slot").y() - rect(win, "updater_hero").bottom(), 1);
  expect_colours(win, {
                          {"updater_frame", "color", colors::name<colors::kBar>},
                          {"updater_badge", "color", colors::name<colors::kLine>},
                          {"updater_badge_text", "color", colors::name<colors::kIdle>},
                          {"updater_header_title", "color", colors::name<colors::kBlueLight>},
                          {"updater_heading", "color", colors::name<colors::kWhite>},
                          {"updater_status", "color", colors::name<colors::kIdle>},
                          {"updater_progress_label", "color", colors::name<colors::kMuted>},
                          {"updater_percent", "color", colors::name<colors::kBlueLight>},
                          {"updater_bar", "color", colors::name<colors::kHover>},
                          {"updater_note", "color", colors::name<colors::kMuted>},
                          {"updater_close_icon", "color", colors::name<colors::kIdle>},
                      });
  EXPECT_EQ(h::color_of(item(win, "updater_frame")->property("border").value<QObject*>()).name(),
            colors::name<colors::kBorder>);
  // At rest the button is transparent. Under the pointer its background and its icon both change,
  // so both are checked below.
  EXPECT_EQ(h::color_of(item(win, "updater_close")).alpha(), 0);
  h::hover(item(win, "updater_close"));
  expect_colours(win, {{"updater_close", "color", colors::name<colors::kRed>},
                       {"updater_close_icon", "color", colors::name<colors::kWhite>}});
  h::hover_away(win);

  // The percentage rounds half away from zero and is not clamped; the fill is.
  struct Progress {
    // Share handed to the window, on purpose also below 0 and above 1.
    float progress;
    const char* text;
    // Expected width of the filled part, in pixels of the 472 px bar.
    double fill;
  };
  // 0.125 is exact in binary, so 12.5 is a true half and has to become 13, not the even 12. Its
  // fill is 0.125 * 472 = 59. For 1.2 the text says 120% while the fill stops at 472, and for -0.3
  // the fill stops at 0.
  const Progress cases[] = {{0.427f, "43%", 0.427 * 472}, {0.125f, "13%", 59}, {1.0f, "100%", 472},
                            {1.2f, "120%", 472},          {-0.3f, "-30%", 0},  {0.f, "0%", 0}};
  for (const auto& c : cases) {
    w.set_progress(c.progress);
    auto* fill = item(win, "updater_bar_fill");
    // The fill may still be moving towards its new width, so the check waits for it; the text is
    // compared directly afterwards.
    EXPECT_TRUE(h::wait_until([&] { return std::abs(fill->width() - c.fill) < 0.01; }))
        << c.progress << ": " << fill->width();
    EXPECT_EQ(h::text_of(item(win, "updater_percent")).toStdString(), c.text) << c.progress;
  }

  // Failed: the failure block replaces the progress block.
  w.set_failed(true);
  w.set_error_message("Erro ao atualizar: conexão recusada");
  h::polish();
  // h::find_item is called directly since null is the expected answer: the block must be out of
  // the tree, not merely hidden.
  EXPECT_EQ(h::find_item(win, QStringLiteral("updater_progress_block")), nullptr);
  expect_boxes(win, {{"updater_retry", -1, -1, -1, 34}, {"updater_open_launcher", -1, -1, -1, 34}});
  // The padding is 0 in this block: the button is as wide as its label item or the minimum,
  // whichever is greater.
  EXPECT_NEAR(rect(win, "updater_retry").width(), label_fit(win, "updater_retry", 0, 140), 1);
  EXPECT_NEAR(rect(win, "updater_open_launcher").width(),
              label_fit(win, "updater_open_launcher", 0, 120), 1);
  EXPECT_DOUBLE_EQ(rect(win, "updater_open_launcher").x() - rect(win, "updater_retry").right(), 12);
  // The pair of buttons is centred in the text area from 24 to 496, so the space left of the first
  // equals the space right of the second.
  EXPECT_NEAR(rect(win, "updater_retry").x() - 24, 496 - rect(win, "updater_open_launcher").right(),
              1);
  EXPECT_DOUBLE_EQ(rect(win, "updater_block_slot").bottom(), 306);
  expect_colours(win, {{"updater_error", "color", colors::name<colors::kRedLight>},
                       {"updater_retry", "color", colors::name<colors::kBlueDark>},
                       {"updater_open_launcher", "color", colors::name<colors::kLine>},
                       {"updater_open_launcher_label", "color", colors::name<colors::kIdle>}});
  // The retry button keeps its colour under the pointer; it is in the list so that a hover colour
  // added to it would be noticed.
  const Colour hovered[] = {
      {"updater_retry", "color", colors::name<colors::kBlueDark>},
      {"updater_open_launcher", "color", colors::name<colors::kBorderStrong>}};
  for (const auto& c : hovered) {
    h::hover(item(win, c.item));
    expect_colours(win, {c});
    h::hover_away(win);
  }
  // Accessibility: three images without a label, and the texts.
  for (const char* image : {"updater_header_logo", "updater_close_icon", "updater_hero_logo"}) {
    // The role is checked together with the missing name: the pictures are offered as images, but
    // there is nothing to read aloud for them.
    EXPECT_EQ(h::accessible_role(item(win, image)), QAccessible::Graphic) << image;
    EXPECT_EQ(h::accessible_text(item(win, image)), QString()) << image;
  }
  w.hide();
}

// The size limits the windows' components declare, each on the item itself.
TEST(SizeLimits, Settings) {
  auto w = shown<ui::SettingsWindow>();
  auto model = std::make_shared<ui::RowModel<ui::LibraryFolderItem>>();
  model->set_rows(two_folders());
  w.set_library_folders(model);
  expect_limits(w.window(), {
                                {"settings_title_bar", "Layout.preferredHeight", 56},
                                {"settings_upper_separator", "Layout.preferredHeight", 1},
                                {"settings_content", "Layout.minimumHeight", 50},
                                {"settings_lower_separator", "Layout.preferredHeight", 1},
                                {"settings_footer", "Layout.preferredHeight", 56},
                                {"settings_server_url", "Layout.minimumWidth", 160},
                                {"settings_server_url", "Layout.preferredHeight", 36},
                                {"settings_root_folder", "Layout.minimumWidth", 160},
                                {"settings_root_folder", "Layout.preferredHeight", 36},
                                {"settings_launch_args", "Layout.minimumWidth", 160},
                                {"settings_launch_args", "Layout.preferredHeight", 36},
                                {"settings_add_folder", "Layout.preferredWidth", 145},
                                {"settings_add_folder", "Layout.preferredHeight", 30},
                                {"settings_browse_root", "Layout.minimumWidth", 110},
                                {"settings_browse_root", "Layout.maximumWidth", 110},
                                {"settings_browse_root", "Layout.preferredHeight", 36},
                                {"settings_folder_row_0", "Layout.minimumHeight", 64},
                                {"settings_folder_row_0", "Layout.maximumHeight", 64},
                                {"settings_folder_row_0", "implicitHeight", 64},
                                {"settings_folder_default_badge", "width", 58},
                                {"settings_folder_default_badge", "height", 18},
                                {"settings_folder_make_default", "width", 90},
                                {"settings_folder_make_default", "height", 28},
                                {"settings_folder_remove", "width", 28},
                                {"settings_folder_remove", "height", 28},
                                {"settings_start_with_system", "Layout.minimumHeight", 32},
                                {"settings_start_with_system", "Layout.maximumHeight", 32},
                                {"settings_auto_update", "Layout.minimumHeight", 32},
                                {"settings_auto_update", "Layout.maximumHeight", 32},
                                {"settings_start_with_system_mark", "width", 12},
                            });
  w.hide();
}

TEST(SizeLimits, SystemInfo) {
  auto w = shown<ui::SystemInfoWindow>();
  auto rows = std::make_shared<ui::RowModel<ui::SystemInfoRow>>();
  // One heading and one entry are enough: they are the two kinds of row, 40 and 28 high, and the
  // entry provides the label column.
  rows->set_rows({{"SISTEMA OPERACIONAL", "", true}, {"Linux", "Debian GNU/Linux 12", false}});
  w.set_rows(rows);
  w.set_busy(false);
  expect_limits(w.window(), {
                                {"system_info_title_bar", "Layout.preferredHeight", 56},
                                {"system_info_upper_separator", "Layout.preferredHeight", 1},
                                {"system_info_content", "Layout.minimumHeight", 50},
                                {"system_info_lower_separator", "Layout.preferredHeight", 1},
                                {"system_info_bottom_bar", "Layout.preferredHeight", 60},
                                {"system_info_row_0", "height", 40},
                                {"system_info_row_1", "height", 28},
                                {"system_info_label", "width", 170},
                                {"system_info_refresh", "min_width", 96},
                                {"system_info_refresh", "Layout.preferredHeight", 34},
                                {"system_info_save", "min_width", 96},
                                {"system_info_save", "Layout.preferredHeight", 34},
                                {"system_info_copy", "min_width", 96},
                                {"system_info_copy", "Layout.preferredHeight", 34},
                            });
  w.hide();
}

TEST(SizeLimits, About) {
  auto w = shown<ui::AboutWindow>();
  // Brings up the update button, so the footer is checked with all the buttons it can have.
  w.set_update_available(true);
  expect_limits(w.window(), {
                                {"about_title_bar", "Layout.preferredHeight", 56},
                                {"about_upper_separator", "Layout.preferredHeight", 1},
                                {"about_lower_separator", "Layout.preferredHeight", 1},
                                {"about_footer_bar", "Layout.preferredHeight", 60},
                                {"about_logo", "width", 84},
                                {"about_logo", "height", 84},
                                {"about_links", "height", 34},
                                {"about_link_site", "min_width", 96},
                                {"about_link_about", "min_width", 96},
                                {"about_link_support", "min_width", 96},
                                {"about_link_support", "height", 34},
                                {"about_open_system_info", "min_width", 96},
                                {"about_open_system_info", "Layout.preferredHeight", 34},
                                {"about_update_now", "min_width", 96},
                                {"about_update_now", "Layout.preferredHeight", 34},
                                {"about_close", "min_width", 96},
                                {"about_close", "Layout.preferredHeight", 34},
                            });
  w.hide();
}

TEST(SizeLimits, Updater) {
  auto w = shown<ui::UpdaterWindow>();
  // Limits of the header, the hero and the progress block. The bar belongs to the progress block,
  // so this list has to be checked before the failed flag is set.
  const std::vector<Limit> limits{
      {"updater_header", "Layout.minimumHeight", 28},
      {"updater_header", "Layout.maximumHeight", 28},
      {"updater_header", "Layout.preferredHeight", 28},
      {"updater_header_logo", "width", 22},
      {"updater_header_logo", "height", 22},
      {"updater_badge", "height", 20},
      {"updater_close", "width", 26},
      {"updater_close", "height", 26},
      {"updater_hero_logo", "width", 60},
      {"updater_hero_logo", "height", 60},
      {"updater_bar", "height", 8},
  };
  expect_limits(w.window(), limits);
  // Exchanges the blocks; expect_limits polishes before it looks up the two buttons.
  w.set_failed(true);
  expect_limits(w.window(), {
                                {"updater_retry", "min_width", 140},
                                {"updater_retry", "height", 34},
                                {"updater_open_launcher", "min_width", 120},
                                {"updater_open_launcher", "height", 34},
                            });
  w.hide();
}

// Walks through the wizard's steps, because each step has its own page and its own footer buttons.
// The side panel, the header and the footer stay the same and are checked once.
TEST(SizeLimits, Wizard) {
  auto w = shown<ui::SetupWizardWindow>();
  auto* win = w.window();
  const std::vector<Limit> frame{
      {"wizard_side_panel", "width", 210},
      {"wizard_header", "height", 44},
      {"wizard_footer", "height", 64},
      {"wizard_step_1", "Layout.minimumHeight", 40},
      {"wizard_step_1", "Layout.maximumHeight", 40},
      {"wizard_step_4", "Layout.minimumHeight", 40},
      {"wizard_step_4", "Layout.maximumHeight", 40},
  };
  expect_limits(win, frame);
  // The footer's buttons of each step: minimum widths 110 and 150, exactly 38 high.
  struct Step {
    int step;
    std::vector<std::pair<const char*, double>> buttons;
  };
  // The expected buttons of each step with their minimum widths. Those that only leave or go back
  // mostly have 110, those that carry the wizard on have 150.
  const Step steps[] = {
      {1, {{"wizard_cancel", 110}, {"wizard_next", 150}}},
      {2, {{"wizard_back", 110}, {"wizard_cancel", 110}, {"wizard_install", 150}}},
      {3, {{"wizard_back_to_options", 150}}},
      {4, {{"wizard_finish", 150}}},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    w.set_current_step(s.step);
    // The installing step offers the way back only after a failure, so an error text has to be set
    // before its button is looked up.
    if (s.step == 3) w.set_error_text("Falha");
    // The minimum and maximum height are both 38, which fixes the height, while the width has only
    // a lower limit and grows with the caption.
    for (const auto& [button, minimum] : s.buttons)
      expect_limits(win, {{button, "Layout.minimumWidth", minimum},
                          {button, "Layout.minimumHeight", 38},
                          {button, "Layout.maximumHeight", 38}});
  }
  // The options page: the folder row 36 high with its 110 px button, option rows 32 and 44 high
  // with 20 px check boxes; the acceptance row 32 high.
  w.set_current_step(2);
  // The rows of 44 have a line of description under the caption, the rows of 32 have none. What is
  // read here is the height a row asks for, not the one it was given.
  expect_limits(win, {
                         {"wizard_library_folder", "height", 36},
                         {"wizard_browse", "width", 110},
                         {"wizard_browse", "height", 36},
                         {"wizard_desktop_shortcut", "implicitHeight", 32},
                         {"wizard_menu_shortcut", "implicitHeight", 32},
                         {"wizard_start_with_system", "implicitHeight", 44},
                         {"wizard_auto_update", "implicitHeight", 44},
                         {"wizard_desktop_shortcut_box", "width", 20},
                         {"wizard_start_with_system_box", "width", 20},
                     });
  // The installing page's track is 10 high; the done page's check icon 22 x 22.
  w.set_current_step(3);
  expect_limits(win, {{"wizard_progress_bar", "height", 10}});
  w.set_current_step(4);
  expect_limits(win, {{"wizard_done_icon", "width", 22}, {"wizard_done_icon", "height", 22}});
  w.set_current_step(1);
  expect_limits(
      win, {{"wizard_terms", "Layout.preferredHeight", 32}, {"wizard_terms_box", "width", 20}});
  w.hide();
}

// The presented nodes of the window that lie inside one item, depth first.
std::vector<Node> accessible_nodes_under(QQuickItem* root) {
  // Collected from the whole tree and filtered, so the nodes come out in the same order as in
  // accessible_nodes().
  std::vector<Node> nodes;
  std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* at) {
    if (!at) return;
    // Null for a node that does not stand for a Quick item, such as the window itself; it is then
    // left out, but its children are still visited.
    auto* object = qobject_cast<QQuickItem*>(at->object());
    // isAncestorOf() is strict, so the root item itself is not listed, only what lies below it.
    if (object && root->isAncestorOf(object) && at->role() != QAccessible::Client &&
        !at->state().invisible)
      nodes.push_back({at->role(), at->text(QAccessible::Name)});
    for (int i = 0; i < at->childCount(); ++i) walk(at->child(i));
  };
  // Starts at the window and not at the root item, which therefore need not have an accessible
  // interface of its own.
  walk(QAccessible::queryAccessibleInterface(root->window()));
  return nodes;
}

// Measures the frame of the wizard on step 2, the step with the most footer buttons, then goes
// through the states that change the side panel, the footer and the header. The page contents are
// checked in the Pages test.
TEST(WizardLayout, CardSidePanelHeaderAndFooter) {
  auto w = shown<ui::SetupWizardWindow>();
  auto* win = w.window();
  expect_fixed_frameless(win, 760, 540);
  w.set_current_step(2);
  // A chosen folder is what enables "Instalar"; the green expected for it further down depends on
  // this line.
  w.set_library_folder("/home/jogador/Jogos");
  // The panel takes 210 and its divider 1, so the rest starts at 211 and is 760 - 211 = 549 wide.
  // The footer's 64 start at 476, right after its divider at 475. The step rows are 40 high and 6
  // apart, hence 90, 136, 182 and 228. A 22 px circle centred in its row starts at 90 + 9 = 99.
  expect_boxes(win, {
                        {"wizard_frame", 0, 0, 760, 540},
                        {"wizard_side_panel", 0, 0, 210, 540},
                        {"wizard_side_divider", 210, 0, 1, 540},
                        {"wizard_header", 211, 0, 549, 44},
                        {"wizard_minimize", 692, 9, 26, 26},
                        {"wizard_close", 722, 9, 26, 26},
                        {"wizard_minimize_icon", 699.5, 16.5, 11, 11},
                        {"wizard_footer_divider", 211, 475, 549, 1},
                        {"wizard_footer", 211, 476, 549, 64},
                        {"wizard_side_column", 20, 22, 170, 498},
                        {"wizard_logo", 20, 22, 34, 34},
                        {"wizard_step_1", 20, 90, 170, 40},
                        {"wizard_step_2", 20, 136, 170, 40},
                        {"wizard_step_3", 20, 182, 170, 40},
                        {"wizard_step_4", 20, 228, 170, 40},
                        {"wizard_step_dot_1", 30, 99, 22, 22},
                        {"wizard_step_label_1", 62, 90, 128, 40},
                        {"wizard_maker", 20, -1, 170, -1},
                        {"wizard_back", 239, 489, -1, 38},
                        {"wizard_cancel", -1, 489, -1, 38},
                        {"wizard_install", -1, 489, -1, 38},
                    });
  // The maker's line stands at the bottom of the side column, which ends at 22 + 498 = 520.
  EXPECT_DOUBLE_EQ(rect(win, "wizard_maker").bottom(), 520);
  // Step 2: "Voltar" after 28 px; "Cancelar" and "Instalar" 10 apart, the last 20 from the edge;
  // each button as wide as its label, at least 110 or 150.
  EXPECT_DOUBLE_EQ(rect(win, "wizard_install").right(), 740);
  // With three buttons on this step, the two at the right are measured from the right edge and
  // only "Voltar" from the left.
  EXPECT_DOUBLE_EQ(rect(win, "wizard_install").x() - rect(win, "wizard_cancel").right(), 10);
  const std::pair<const char*, double> minimums[] = {
      {"wizard_back", 110}, {"wizard_cancel", 110}, {"wizard_install", 150}};
  for (const auto& [b, minimum] : minimums)
    EXPECT_NEAR(rect(win, b).width(), label_fit(win, b, 0, minimum), 1) << b;

  // Step rows by state on step 2: done, current, upcoming.
  struct StepColours {
    // Number of the step row; the names of its circle, label, number and check mark are built from
    // it.
    int step;
    const char* row;
    const char* fill;
    const char* border;
    const char* label;
    // Font weight of the label: the current step is set in bold, 700, the others in 500.
    int weight;
    // Whether the circle shows the check mark. The number is expected exactly when the mark is
    // not, so one column covers both.
    bool check;
  };
  const StepColours states[] = {
      {1, "", colors::name<colors::kGreenDark>, colors::name<colors::kGreen>,
       colors::name<colors::kIdle>, 500, true},
      {2, colors::name<colors::kLine>, colors::name<colors::kBlue>,
       colors::name<colors::kBlueLight>, colors::name<colors::kWhite>, 700, false},
      {3, "", colors::name<colors::kLine>, colors::name<colors::kBorderStrong>,
       colors::name<colors::kMuted>, 500, false}};
  // The row, the circle, its border and the label change together with the state, so all four are
  // checked for each of the three states.
  for (const auto& st : states) {
    const std::string n = std::to_string(st.step);
    auto* row = item(win, ("wizard_step_" + n).c_str());
    auto* dot = item(win, ("wizard_step_dot_" + n).c_str());
    auto* label = item(win, ("wizard_step_label_" + n).c_str());
    if (*st.row)
      EXPECT_EQ(h::color_of(row).name(), st.row) << st.step;
    else
      EXPECT_EQ(h::color_of(row).alpha(), 0) << st.step;
    EXPECT_EQ(h::color_of(dot).name(), st.fill) << st.step;
    EXPECT_EQ(h::color_of(dot->property("border").value<QObject*>()).name(), st.border) << st.step;
    EXPECT_EQ(h::color_of(label).name(), st.label) << st.step;
    EXPECT_EQ(label->property("font").value<QFont>().weight(), st.weight) << st.step;
    EXPECT_EQ(item(win, ("wizard_step_check_" + n).c_str())->isVisible(), st.check) << st.step;
    EXPECT_EQ(item(win, ("wizard_step_number_" + n).c_str())->isVisible(), !st.check) << st.step;
  }
  expect_colours(win, {
                          {"wizard_frame", "color", colors::name<colors::kHover>},
                          {"wizard_side_panel", "color", colors::name<colors::kBar>},
                          {"wizard_side_divider", "color", colors::name<colors::kPressed>},
                          {"wizard_footer_divider", "color", colors::name<colors::kPressed>},
                          {"wizard_footer", "color", colors::name<colors::kBar>},
                          {"wizard_logo", "color", colors::name<colors::kBlue>},
                          {"wizard_product_subtitle", "color", colors::name<colors::kBlueLight>},
                          {"wizard_maker", "color", colors::name<colors::kMuted>},
                          {"wizard_back", "color", colors::name<colors::kPressed>},
                          {"wizard_cancel", "color", colors::name<colors::kPressed>},
                          {"wizard_install", "color", colors::name<colors::kGreen>},
                          {"wizard_minimize_icon", "color", colors::name<colors::kIdle>},
                      });
  EXPECT_EQ(h::color_of(item(win, "wizard_frame")->property("border").value<QObject*>()).name(),
            colors::name<colors::kBorderStrong>);
  // "Instalar" keeps its green under the pointer. The last entry hovers the close icon, which lies
  // on the close button, and expects the icon itself to turn white.
  const Colour hovered[] = {{"wizard_back", "color", colors::name<colors::kBorderStrong>},
                            {"wizard_cancel", "color", colors::name<colors::kBorderStrong>},
                            {"wizard_install", "color", colors::name<colors::kGreen>},
                            {"wizard_minimize", "color", colors::name<colors::kLine>},
                            {"wizard_close", "color", colors::name<colors::kRed>},
                            {"wizard_close_icon", "color", colors::name<colors::kWhite>}};
  for (const auto& c : hovered) {
    h::hover(item(win, c.item));
    expect_colours(win, {c});
    h::hover_away(win);
  }
  w.set_library_folder("");
  expect_colours(win, {{"wizard_install", "color", colors::name<colors::kLine>},
                       {"wizard_install_label", "color", colors::name<colors::kMuted>}});

  // Step 1: "Próximo" grey until the terms are accepted, then blue.
  w.set_current_step(1);
  w.set_terms_accepted(false);
  expect_colours(win, {{"wizard_next", "color", colors::name<colors::kLine>}});
  // The button is already on show, so this checks that it reacts to the flag while the page is
  // open.
  w.set_terms_accepted(true);
  expect_colours(win, {{"wizard_next", "color", colors::name<colors::kBlueSelection>}});
  h::hover(item(win, "wizard_next"));
  expect_colours(win, {{"wizard_next", "color", colors::name<colors::kBlue>}});
  h::hover_away(win);
  EXPECT_DOUBLE_EQ(rect(win, "wizard_next").right(), 740);

  // Step 3: no close button; minimise takes its place. Step 4: "Concluir" green, all done but 4.
  w.set_current_step(3);
  h::polish();
  // An installation in progress cannot be closed from the header. The minimise button moves from
  // 692 to 722, the place the close button leaves free.
  EXPECT_FALSE(item(win, "wizard_close")->isVisible());
  EXPECT_DOUBLE_EQ(rect(win, "wizard_minimize").x(), 722);
  w.set_current_step(4);
  h::polish();
  expect_colours(win, {{"wizard_finish", "color", colors::name<colors::kGreen>}});
  EXPECT_DOUBLE_EQ(rect(win, "wizard_finish").right(), 740);
  for (int n = 1; n <= 3; ++n)
    EXPECT_TRUE(item(win, ("wizard_step_check_" + std::to_string(n)).c_str())->isVisible()) << n;
  // On the last step its own circle has the colour of the current step, not that of a finished
  // one.
  EXPECT_EQ(h::color_of(item(win, "wizard_step_dot_4")).name(), colors::name<colors::kBlue>);
  w.hide();
}

// The side panel and the header present texts and icons only.
TEST(WizardAccessibility, SidePanelAndHeaderTextsAndIcons) {
  auto w = shown<ui::SetupWizardWindow>();
  auto* win = w.window();
  w.set_current_step(2);
  h::polish();
  const auto T = [](const char* s) { return Node{QAccessible::StaticText, QString::fromUtf8(s)}; };
  const std::vector<Node> side = {T("H"),           T("HalvoLauncher"), T("Instalação"),
                                  T("Boas-vindas"), T("Opções"),        T("Instalação"),
                                  T("Concluído"),   T("Halvo Studios")};
  EXPECT_EQ(accessible_nodes_under(item(win, "wizard_side_panel")), side);
  const Node image{QAccessible::Graphic, {}};
  EXPECT_EQ(accessible_nodes_under(item(win, "wizard_header")), (std::vector<Node>{image, image}));
  w.hide();
}

// The four pages: 28 from the page area's sides, their rows and boxes, and the installing page's
// bar in its two looks.
TEST(WizardLayout, Pages) {
  auto w = shown<ui::SetupWizardWindow>();
  auto* win = w.window();
  w.set_current_step(1);
  expect_boxes(win, {
                        {"wizard_welcome_heading", 239, 44, -1, -1},
                        {"wizard_welcome_intro", 239, -1, 493, -1},
                        {"wizard_terms_frame", 239, -1, 493, -1},
                        {"wizard_terms", 239, -1, 493, 32},
                        {"wizard_terms_box", 247, -1, 20, 20},
                        {"wizard_terms_label", 279, -1, -1, -1},
                    });
  // The acceptance row stands on the footer's divider at 475, and the frame with the terms takes
  // the height that is left above it.
  EXPECT_DOUBLE_EQ(rect(win, "wizard_terms").bottom(), 475);
  EXPECT_DOUBLE_EQ(rect(win, "wizard_terms_box").y() - rect(win, "wizard_terms").y(), 6);
  EXPECT_DOUBLE_EQ(rect(win, "wizard_terms").y() - rect(win, "wizard_terms_frame").bottom(), 12);
  expect_colours(win, {{"wizard_terms_frame", "color", colors::name<colors::kBar>},
                       {"wizard_terms_title", "color", colors::name<colors::kLight>},
                       {"wizard_terms_body", "color", colors::name<colors::kIdle>},
                       {"wizard_welcome_intro", "color", colors::name<colors::kIdle>}});
  h::hover(item(win, "wizard_terms"));
  expect_colours(win, {{"wizard_terms", "color", colors::name<colors::kLine>}});
  h::hover_away(win);

  w.set_current_step(2);
  // The folder field ends at 239 + 375 = 614; after a gap of 8 the button runs from 622 to 732,
  // the right edge of the contents.
  expect_boxes(win, {
                        {"wizard_options_title", 239, 44, -1, -1},
                        {"wizard_browse", 622, -1, 110, 36},
                        {"wizard_library_folder", 239, -1, 375, 36},
                        {"wizard_desktop_shortcut", 239, -1, 493, 32},
                        {"wizard_menu_shortcut", 239, -1, 493, 32},
                        {"wizard_start_with_system", 239, -1, 493, 44},
                        {"wizard_auto_update", 239, -1, 493, 44},
                    });
  // The 20 px box is centred in the row of 44: (44 - 20) / 2 = 12.
  EXPECT_DOUBLE_EQ(
      rect(win, "wizard_start_with_system_box").y() - rect(win, "wizard_start_with_system").y(),
      12);
  expect_colours(win,
                 {{"wizard_library_heading", "color", colors::name<colors::kMuted>},
                  {"wizard_install_dir", "color", colors::name<colors::kMuted>},
                  {"wizard_start_with_system_description", "color", colors::name<colors::kMuted>}});

  w.set_current_step(3);
  w.set_install_progress(0.5f);
  w.set_status_text("Iniciando instalação...");
  h::polish();
  auto* fill = item(win, "wizard_progress_fill");
  // The fill needs time to reach 246.5. An ASSERT is used because the check after the failure
  // below compares with this same width.
  ASSERT_TRUE(h::wait_until([&] { return std::abs(fill->width() - 493 * 0.5) < 0.01; }));
  expect_boxes(win, {{"wizard_progress_bar", 239, -1, 493, 10}});
  EXPECT_EQ(h::color_of(item(win, "wizard_progress_bar")).name(), colors::name<colors::kBar>);
  EXPECT_EQ(
      h::color_of(item(win, "wizard_progress_bar")->property("border").value<QObject*>()).name(),
      colors::name<colors::kBorder>);
  expect_colours(win, {{"wizard_progress_heading", "color", colors::name<colors::kWhite>},
                       {"wizard_status", "color", colors::name<colors::kIdle>}});
  // The heading, the text and the bar are centred in the page area as a group.
  const double top = rect(win, "wizard_progress_heading").y();
  const double bottom = rect(win, "wizard_progress_bar").bottom();
  // The page area runs from 44 to 475, so its middle is 259.5; the middle of the group may be off
  // by 1 through rounding.
  EXPECT_NEAR((top + bottom) / 2, (44 + 475) / 2.0, 1);
  w.set_error_text("Falha na instalação: sem permissão");
  expect_colours(win, {{"wizard_progress_heading", "color", colors::name<colors::kRedLight>}});
  // A failure changes the heading's colour but leaves the bar where the installation stopped.
  EXPECT_DOUBLE_EQ(fill->width(), 493 * 0.5);

  w.set_error_text("");
  w.set_current_step(4);
  expect_boxes(win, {{"wizard_summary", 239, -1, 493, 110}, {"wizard_launch", 239, -1, 493, 32}});
  expect_colours(win, {{"wizard_done_heading", "color", colors::name<colors::kGreen>},
                       {"wizard_summary", "color", colors::name<colors::kBar>}});
  w.hide();
}

// Each step row asks for its label's one-line width plus the circle's 42 and is placed in a fixed
// 170 x 40 cell, 46 below the one before; a longer label raises only that row's own width.
TEST(WizardLayout, StepRowsSizeHintsAndCells) {
  auto w = shown<ui::SetupWizardWindow>();
  w.set_current_step(1);
  h::polish();
  auto* win = w.window();
  const auto row = [&](int n) { return item(win, ("wizard_step_" + std::to_string(n)).c_str()); };
  const auto label = [&](int n) {
    return item(win, ("wizard_step_label_" + std::to_string(n)).c_str());
  };
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    EXPECT_GT(label(n)->implicitWidth(), 0);
    // The 42 are what lies left of the label: the circle starts 10 in and is 22 wide, and 10 more
    // follow. This agrees with the label's place at 20 + 42 = 62.
    EXPECT_DOUBLE_EQ(row(n)->implicitWidth(), 42 + label(n)->implicitWidth());
    auto* number = item(win, ("wizard_step_number_" + std::to_string(n)).c_str());
    // The number has exactly the size of its text, so centring the item in the circle centres the
    // digit.
    EXPECT_DOUBLE_EQ(number->width(), number->implicitWidth());
    EXPECT_DOUBLE_EQ(number->height(), number->implicitHeight());
  }
  // Kept from before the change: the second row must grow beyond its old width, while the third
  // must keep its own exactly.
  const double short_width = row(2)->implicitWidth();
  const double other_width = row(3)->implicitWidth();
  // Sets the label on the row item itself, as the window has no setter for it, with a text too
  // long for the 128 px label cell.
  row(2)->setProperty("label", QStringLiteral("Opções de instalação e inicialização"));
  h::polish();
  EXPECT_GT(row(2)->implicitWidth(), short_width);
  EXPECT_DOUBLE_EQ(row(2)->implicitWidth(), 42 + label(2)->implicitWidth());
  EXPECT_DOUBLE_EQ(row(3)->implicitWidth(), other_width);
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    // For the third row, for example, 90 + 46 * 2 = 182. The second row, now with the long label,
    // has to satisfy the same formula.
    EXPECT_EQ(h::scene_rect(row(n)), QRectF(20, 90 + 46 * (n - 1), 170, 40));
    EXPECT_EQ(h::scene_rect(item(win, ("wizard_step_dot_" + std::to_string(n)).c_str())),
              QRectF(30, 99 + 46 * (n - 1), 22, 22));
    EXPECT_EQ(h::scene_rect(label(n)), QRectF(62, 90 + 46 * (n - 1), 128, 40));
  }
  // Outside 1 to 4: before the first step every row is to come, after the last every row is done;
  // no page and no footer button shows, and the close button does.
  for (const int step : {0, -1, 5}) {
    SCOPED_TRACE(step);
    // Of the three values only 5 lies past the last step; 0 and -1 lie before the first, so no row
    // is done.
    const bool done = step > 4;
    w.set_current_step(step);
    h::polish();
    for (int n = 1; n <= 4; ++n) {
      const std::string s = std::to_string(n);
      // A background marks the current step, and outside the range no row is current.
      EXPECT_EQ(h::color_of(row(n)).alpha(), 0) << n;
      EXPECT_EQ(h::color_of(item(win, ("wizard_step_dot_" + s).c_str())).name(),
                done ? colors::name<colors::kGreenDark> : colors::name<colors::kLine>)
          << n;
      EXPECT_EQ(h::color_of(label(n)).name(),
                done ? colors::name<colors::kIdle> : colors::name<colors::kMuted>)
          << n;
      EXPECT_EQ(item(win, ("wizard_step_number_" + s).c_str())->isVisible(), !done) << n;
      EXPECT_EQ(item(win, ("wizard_step_check_" + s).c_str())->isVisible(), done) << n;
    }
    for (const char* page : {"wizard_welcome_page", "wizard_options_page", "wizard_progress_page",
                             "wizard_done_page", "wizard_back", "wizard_cancel", "wizard_next",
                             "wizard_install", "wizard_back_to_options", "wizard_finish"}) {
      // Both a page that was never created and one that is hidden are acceptable, so the lookup
      // must not go through item(), which would report the former.
      auto* found = h::find_item(win, QString::fromUtf8(page));
      EXPECT_TRUE(found == nullptr || !found->isVisible()) << page;
    }
    EXPECT_TRUE(item(win, "wizard_close")->isVisible());
  }
  w.hide();
}

// The buttons' background changes fade over 120 ms in the settings rows and sections, the
// system-information bar and the about window, and over 150 ms in the footers of the settings
// window and the wizard.
// The window's pixels with their alpha. The offscreen screen's backing store is opaque, so the
// window is grabbed over a black and over a white background: a pixel that nothing paints shows
// the background in both, and a pixel's coverage is the part of the background that shows.
QImage grab_with_alpha(QQuickWindow* window, const std::string& save_as) {
  // Remembered and put back after the two grabs, because the window goes on being used and its
  // colour is transparent by design.
  const QColor background = window->color();
  window->setColor(Qt::black);
  // In this format the channels are not premultiplied, so pixel() gives the plain values that the
  // arithmetic below needs.
  const QImage on_black = h::grab(window).convertToFormat(QImage::Format_ARGB32);
  window->setColor(Qt::white);
  const QImage on_white = h::grab(window).convertToFormat(QImage::Format_ARGB32);
  window->setColor(background);
  // Starts with undefined contents; the loops write every pixel.
  QImage image(on_black.size(), QImage::Format_ARGB32);
  // The caller computes the corner radius from this ratio, and a new image would otherwise claim a
  // ratio of 1.
  image.setDevicePixelRatio(on_black.devicePixelRatio());
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb b = on_black.pixel(x, y);
      const QRgb w = on_white.pixel(x, y);
      // With coverage a, black gives a * c and white a * c + 255 * (1 - a), so their difference is
      // the uncovered part. The channels should agree; the largest is taken to allow for rounding.
      const int shown = std::max({qRed(w) - qRed(b), qGreen(w) - qGreen(b), qBlue(w) - qBlue(b)});
      const int alpha = std::clamp(255 - shown, 0, 255);
      // Undoes the multiplication by the coverage. A half-covered pixel of grey 56 reads 28 on
      // black and 155 on white: the difference is 127, alpha 128, and 28 * 255 / 128 gives 55. A
      // fully covered pixel keeps its exact value. Alpha 0 is handled first, as it would divide by
      // zero.
      auto channel = [&](int c) { return alpha == 0 ? 0 : std::min(255, c * 255 / alpha); };
      image.setPixel(x, y, qRgba(channel(qRed(b)), channel(qGreen(b)), channel(qBlue(b)), alpha));
    }
  if (!save_as.empty()) {
    // Creates the folder with any missing parents and does nothing if it is there. The image is
    // written before any check on it, so it exists for failed and passed frames alike.
    QDir().mkpath(QStringLiteral(HALVO_ARTIFACTS_DIR));
    image.save(QStringLiteral(HALVO_ARTIFACTS_DIR "/") + QString::fromStdString(save_as) +
               QStringLiteral(".png"));
  }
  return image;
}

// The rounded frame as drawn: every pixel lying clearly outside a corner arc (its centre more
// than 1.5 px beyond the arc) is fully transparent, and the straight part of each of the four
// edges is the 1 px border colour along its whole length, also where a title bar, a side panel
// or a footer reaches the edge.
void expect_rounded_frame(QQuickWindow* window, const std::string& label) {
  const QImage image = grab_with_alpha(window, "frame_" + label);
  ASSERT_FALSE(image.isNull()) << label;
  // The image is in device pixels, while the design's figures are in logical ones, so every length
  // below is scaled by this.
  const double dpr = image.devicePixelRatio();
  const int width = image.width();
  const int height = image.height();
  // The frame's corner radius of 12 in device pixels.
  const double r = 12 * dpr;
  std::vector<std::string> faults;
  auto fault = [&](int x, int y, const char* what) {
    // A broken edge would fail at hundreds of pixels; the first eight are enough to see where and
    // in which colour.
    if (faults.size() < 8) {
      const QColor c = image.pixelColor(x, y);
      faults.push_back(std::string(what) + " at " + std::to_string(x) + "," + std::to_string(y) +
                       ": " + c.name(QColor::HexArgb).toStdString());
    }
  };
  // For each corner the centre of its arc and the top left pixel of the square that the arc lies
  // in.
  const struct {
    double cx, cy;
    int x0, y0;
  } corners[] = {{r, r, 0, 0},
                 {width - r, r, width - int(r), 0},
                 {r, height - r, 0, height - int(r)},
                 {width - r, height - r, width - int(r), height - int(r)}};
  // Distances are taken from pixel centres, hence the 0.5. At a ratio of 1, pixel (0, 0) lies 16.3
  // from the centre (12, 12), beyond the limit of 13.5, and must be clear. Pixel (3, 3) lies 12.0
  // away; it belongs to the smoothed rim and is not judged.
  for (const auto& c : corners)
    for (int y = c.y0; y < c.y0 + int(r); ++y)
      for (int x = c.x0; x < c.x0 + int(r); ++x)
        if (std::hypot(x + 0.5 - c.cx, y + 0.5 - c.cy) > r + 1.5 * dpr &&
            qAlpha(image.pixel(x, y)) != 0)
          fault(x, y, "painted outside the arc");
  const QColor border(0x38, 0x38, 0x38);
  // The comparison includes alpha, so a border pixel that is only partly covered counts as a fault
  // too.
  auto is_border = [&](int x, int y) { return image.pixelColor(x, y) == border; };
  // One pixel past the end of the arc, 13 at a ratio of 1, so that the smoothed pixels where curve
  // and line meet are not tested.
  const int edge = int(std::ceil(r)) + 1;
  for (int x = edge; x < width - edge; ++x) {
    if (!is_border(x, 0)) fault(x, 0, "top edge");
    if (!is_border(x, height - 1)) fault(x, height - 1, "bottom edge");
  }
  for (int y = edge; y < height - edge; ++y) {
    if (!is_border(0, y)) fault(0, y, "left edge");
    if (!is_border(width - 1, y)) fault(width - 1, y, "right edge");
  }
  // All faults go into one message, so a frame fails once and not once per pixel.
  std::string all;
  for (const auto& f : faults) all += "\n  " + f;
  EXPECT_TRUE(faults.empty()) << label << all;
}

// Each frameless window at its size (the only one each allows, so default and minimum), in the
// states that change what reaches the frame's edges.
TEST(Frames, RoundedCornersClearAndBorderWholeOverTheContent) {
  {
    // Each window lives in its own block and is hidden at its end, so that only one is on show
    // while the frames are grabbed.
    auto w = shown<ui::SettingsWindow>();
    auto model = std::make_shared<ui::RowModel<ui::LibraryFolderItem>>();
    model->set_rows(two_folders());
    w.set_library_folders(model);
    expect_rounded_frame(w.window(), "settings");
    w.hide();
  }
  {
    auto w = shown<ui::SystemInfoWindow>();
    expect_rounded_frame(w.window(), "system_info_busy");
    // The list rows replace the busy text, so the frame is checked again with the other contents.
    auto rows = std::make_shared<ui::RowModel<ui::SystemInfoRow>>();
    rows->set_rows({{"SISTEMA OPERACIONAL", "", true}, {"Linux", "Debian GNU/Linux 12", false}});
    w.set_rows(rows);
    w.set_busy(false);
    expect_rounded_frame(w.window(), "system_info_rows");
    w.hide();
  }
  {
    auto w = shown<ui::AboutWindow>();
    expect_rounded_frame(w.window(), "about");
    w.set_update_available(true);
    expect_rounded_frame(w.window(), "about_update");
    w.hide();
  }
  {
    auto w = shown<ui::SetupWizardWindow>();
    for (int step = 1; step <= 4; ++step) {
      // Each step changes the page and the footer beside and above the lower right edge.
      w.set_current_step(step);
      expect_rounded_frame(w.window(), "wizard_step_" + std::to_string(step));
    }
    w.hide();
  }
  {
    auto w = shown<ui::GameSettingsWindow>();
    for (int tab = 0; tab <= 2; ++tab) {
      w.set_current_tab(tab);
      expect_rounded_frame(w.window(), "game_settings_tab_" + std::to_string(tab));
    }
    w.hide();
  }
}

// Reads the duration each button declares, in milliseconds, without running the animation; the
// next test measures a fade in time. Each window is first put into the state in which its buttons
// are there: folders in the list, rows ready, an update pending, and the wizard on step 2.
TEST(ButtonFades, PerWindow) {
  auto settings = shown<ui::SettingsWindow>();
  auto model = std::make_shared<ui::RowModel<ui::LibraryFolderItem>>();
  model->set_rows(two_folders());
  settings.set_library_folders(model);
  auto info = shown<ui::SystemInfoWindow>();
  info.set_busy(false);
  auto about = shown<ui::AboutWindow>();
  about.set_update_available(true);
  auto wizard = shown<ui::SetupWizardWindow>();
  wizard.set_current_step(2);
  h::polish();
  // Grouped by window because the lookups are per window. The split inside the settings window is
  // intended: 120 in the content and 150 in the footer.
  const std::pair<QQuickWindow*, std::vector<std::pair<const char*, int>>> windows[] = {
      {settings.window(),
       {{"settings_add_folder", 120},
        {"settings_browse_root", 120},
        {"settings_folder_make_default", 120},
        {"settings_folder_open", 120},
        {"settings_folder_remove", 120},
        {"settings_open_wizard", 150},
        {"settings_cancel", 150},
        {"settings_save", 150}}},
      {info.window(),
       {{"system_info_refresh", 120}, {"system_info_save", 120}, {"system_info_copy", 120}}},
      {about.window(),
       {{"about_link_site", 120},
        {"about_open_system_info", 120},
        {"about_update_now", 120},
        {"about_close", 120}}},
      {wizard.window(), {{"wizard_back", 150}, {"wizard_cancel", 150}, {"wizard_install", 150}}},
  };
  for (const auto& [window, buttons] : windows)
    for (const auto& [name, fade] : buttons)
      EXPECT_EQ(item(window, name)->property("fade").toInt(), fade) << name;
  for (auto* w : {settings.window(), info.window(), about.window(), wizard.window()}) w->hide();
}

// The title-bar buttons of the five windows and of the game properties window fade linearly over
// 100 ms, both ways: the background from transparent to its hover colour and the icon from
// kIdle to white, and back on leaving.
TEST(ButtonFades, TitleBarButtonsFadeOver100Ms) {
  auto properties = shown<ui::GameSettingsWindow>();
  auto settings = shown<ui::SettingsWindow>();
  auto info = shown<ui::SystemInfoWindow>();
  auto about = shown<ui::AboutWindow>();
  auto wizard = shown<ui::SetupWizardWindow>();
  auto updater = shown<ui::UpdaterWindow>();
  h::polish();
  const struct Case {
    // The same names are used in several windows, so a button is identified only together with its
    // window.
    QQuickWindow* window;
    const char* button;
    const char* icon;
    // Background at the end of the entering fade: red for closing and the grey of kLine for
    // minimising.
    const char* hover;
  } cases[] = {
      {settings.window(), "close_button", "close_icon", colors::name<colors::kRed>},
      {settings.window(), "minimize_button", "minimize_icon", colors::name<colors::kLine>},
      {info.window(), "close_button", "close_icon", colors::name<colors::kRed>},
      {info.window(), "minimize_button", "minimize_icon", colors::name<colors::kLine>},
      {about.window(), "close_button", "close_icon", colors::name<colors::kRed>},
      {wizard.window(), "wizard_close", "wizard_close_icon", colors::name<colors::kRed>},
      {wizard.window(), "wizard_minimize", "wizard_minimize_icon", colors::name<colors::kLine>},
      {updater.window(), "updater_close", "updater_close_icon", colors::name<colors::kRed>},
      {properties.window(), "close_button", "close_icon", colors::name<colors::kRed>},
      {properties.window(), "minimize_button", "minimize_icon", colors::name<colors::kLine>},
  };
  // Created after the windows are up and before the first pointer movement, so that it governs
  // every fade measured below.
  h::AnimationClock clock;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.window->title().toStdString()) + " " + c.button);
    auto* button = item(c.window, c.button);
    auto* icon = item(c.window, c.icon);
    ASSERT_TRUE(button != nullptr && icon != nullptr);
    // The middle of the top edge, away from the title-bar buttons at the right.
    const QPointF away{c.window->width() / 2.0, 1};
    h::hover_away(c.window, away);
    // Twice the length of a fade, so whatever was still running has ended. The two ASSERTs then
    // make sure that the measurement starts from rest, as the figures below are meaningless
    // otherwise.
    clock.step(200);
    ASSERT_EQ(h::color_of(button).alpha(), 0);
    ASSERT_EQ(h::color_of(icon), QColor(colors::kIdle));
    // Towards the hover colours, then back to rest: `to` is the share of the way to the hover
    // colours at each time after the change.
    for (const bool entering : {true, false}) {
      SCOPED_TRACE(entering ? "entering" : "leaving");
      if (entering)
        h::hover(button);
      else
        h::hover_away(c.window, away);
      // The fade begins somewhat after the pointer event, so its start is taken from the first
      // visible change: alpha leaving 0 on entering, or leaving 255 on leaving. The times below
      // count from there. A negative result means that no change was seen.
      const qint64 start = clock.origin_of([&] {
        const int alpha = h::color_of(button).alpha();
        return entering ? alpha > 0 : alpha < 255;
      });
      ASSERT_GE(start, 0);
      for (const int ms : {25, 50, 75, 100}) {
        SCOPED_TRACE(ms);
        clock.advance_to(start + ms);
        // At 25 ms this is 0.25 on entering and 0.75 on leaving, so the same two formulas serve
        // both directions.
        const double to = entering ? ms / 100.0 : 1 - ms / 100.0;
        // Alpha moves by 2.55 per millisecond, so the tolerance of 8 corresponds to about 3 ms.
        EXPECT_NEAR(h::color_of(button).alpha(), 255 * to, 8);
        // Red stands for the whole icon colour. It runs from 163 to 255, a span of 92, so half way
        // it should be 209.
        EXPECT_NEAR(h::color_of(icon).red(), 0xa3 + (0xff - 0xa3) * to, 6);
      }
      // Goes safely past the 100 ms, after which the colours must be exactly the final ones,
      // without tolerance. This also leaves the button fully in the state from which the opposite
      // fade starts.
      clock.step(20);
      if (entering) {
        EXPECT_EQ(h::color_of(button), QColor(c.hover));
        EXPECT_EQ(h::color_of(icon), QColor(colors::kWhite));
      } else {
        EXPECT_EQ(h::color_of(button).alpha(), 0);
        EXPECT_EQ(h::color_of(icon), QColor(colors::kIdle));
      }
    }
  }
  // All six windows stay open through the whole loop, because the table holds plain pointers to
  // them.
  for (auto* w : {settings.window(), info.window(), about.window(), wizard.window(),
                  updater.window(), properties.window()})
    w->hide();
}

}  // namespace
