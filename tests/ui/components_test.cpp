// Shared components offscreen: texts, conditions, colours by state, layout relations and
// accessibility; the row model's in-place updates and the filter proxy.
#include <QAccessibleTextInterface>
#include <QFont>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QSignalSpy>
#include <QTest>
#include <functional>

#include <gtest/gtest.h>

#include "support/ui/harness.h"
#include "ui/engine.h"
#include "ui/library_folder_item.h"
#include "ui/row_model.h"
#include "ui/svg_icon.h"
#include "ui/theme_colors.h"

namespace ui = halvolauncher::ui;
namespace h = halvotest::ui;
namespace colors = halvolauncher::ui::colors;

// The program runs its GoogleTest cases through the harness's own entry point. The row tests fill
// a typed model directly and count the Qt signals that each change raises. The component tests
// load one QML file into a host window of a fixed size, find items by name, send pointer and key
// events, and then compare geometry, colours, signals and accessibility data. Each test builds its
// own model or host, but steps inside a test build on each other: focus, pointer position,
// clipboard and spy counts carry over from one block to the next, so reordering blocks changes the
// results.
int main(int argc, char** argv) { return h::run_ui_tests(argc, argv); }

// Field order matters here. The tests build rows by position, as in {"b", "Beta", 0, false}, so
// inserting or swapping a member changes the meaning of each literal below.
struct GameRow {
  std::string id;
  std::string title;
  int price = 0;
  bool featured = false;
};
// The position in this tuple sets the role number: title at index 1 is first_role + 1 and featured
// at index 3 is first_role + 3, and the tests rely on both. The std::type_identity tag lets the
// overload be picked by row type without a GameRow object, and it makes GameRow's namespace take
// part in argument-dependent lookup.
constexpr auto row_fields(std::type_identity<GameRow>) {
  return std::tuple{ui::row_field("id", &GameRow::id), ui::row_field("title", &GameRow::title),
                    ui::row_field("price", &GameRow::price),
                    ui::row_field("featured", &GameRow::featured)};
}

namespace {

TEST(RowModel, FieldsAreRolesAndSetRowsUpdatesInPlace) {
  ui::RowModel<GameRow> model;
  // Three rows with distinct ids form the baseline. Later calls repeat them in full with one
  // difference at a time, so each signal can be traced to that difference.
  model.set_rows({{"a", "Alpha", 100, true}, {"b", "Beta", 0, false}, {"c", "Gamma", 5, true}});
  EXPECT_EQ(model.roleNames().value(ui::RowModel<GameRow>::first_role + 1), QByteArray("title"));
  EXPECT_EQ(model.get(0).value("title").toString(), QStringLiteral("Alpha"));
  EXPECT_EQ(model.get(1).value("price").toInt(), 0);
  // Asking for row 9 of a three-row model gives an empty map, so a caller can test for emptiness
  // instead of checking the range first.
  EXPECT_TRUE(model.get(9).isEmpty());

  // The spies are attached after the first fill, so that fill is not counted. They are not cleared
  // later, which makes each count below a running total over the rest of the test.
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
  QSignalSpy count(&model, &ui::RowModelBase::count_changed);

  // Same rows: nothing. One changed field: one dataChanged with that role only.
  model.set_rows({{"a", "Alpha", 100, true}, {"b", "Beta", 0, false}, {"c", "Gamma", 5, true}});
  EXPECT_EQ(changed.count(), 0);
  model.set_rows({{"a", "Alpha", 100, true}, {"b", "Beta", 0, true}, {"c", "Gamma", 5, true}});
  ASSERT_EQ(changed.count(), 1);
  // dataChanged carries the top-left index, the bottom-right index and the role list, in that
  // order. Only Beta's featured flag flipped, so the index is row 1 and the list holds the single
  // role at tuple index 3.
  EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 1);
  EXPECT_EQ(changed[0][2].value<QList<int>>(), QList<int>{ui::RowModel<GameRow>::first_role + 3});

  // Growing inserts only the tail; shrinking removes only the tail; never a reset.
  model.set_rows({{"a", "Alpha", 100, true},
                  {"b", "Beta", 0, true},
                  {"c", "Gamma", 5, true},
                  {"d", "Delta", 1, false}});
  ASSERT_EQ(inserted.count(), 1);
  // rowsInserted carries parent, first and last. With three rows already present, the new one
  // lands at index 3, which shows that the existing rows were kept and not inserted again.
  EXPECT_EQ(inserted[0][1].toInt(), 3);
  model.set_rows({{"a", "Alpha", 100, true}});
  ASSERT_EQ(removed.count(), 1);
  // Going from four rows to one is reported as a single removal of the range 1 to 3. Row 0 is
  // unchanged and stays in place.
  EXPECT_EQ(removed[0][1].toInt(), 1);
  EXPECT_EQ(removed[0][2].toInt(), 3);
  EXPECT_EQ(reset.count(), 0);
  // The two count changes are 3 to 4 and 4 to 1. The same-size updates earlier must not raise the
  // signal, or this total would be higher.
  EXPECT_EQ(count.count(), 2);
  EXPECT_EQ(model.count(), 1);

  model.set_row(5, {"z", "Z", 0, false});  // out of range: nothing
  model.append({"e", "Eps", 2, false});
  model.remove(0);
  // Before these calls the model holds only "a". Appending "e" gives a, e, and removing row 0
  // leaves "e" first. Had the out-of-range set_row added "z", the list would have been a, z, e and
  // "z" would be found here.
  EXPECT_EQ(model.at(0).id, "e");
}

TEST(RowModel, FilterFollowsPredicateAndSourceChanges) {
  ui::RowModel<GameRow> model;
  model.set_rows({{"a", "Alpha", 100, true}, {"b", "Beta", 0, false}, {"c", "Gamma", 5, true}});
  // The predicate receives the typed row, not role values. Alpha and Gamma are featured, so the
  // proxy starts with two rows.
  ui::RowFilterModel<GameRow> featured(&model, [](const GameRow& r) { return r.featured; });
  EXPECT_EQ(featured.count(), 2);
  // Proxy row 1 is source row 2, because Beta is filtered out. Role numbers are the same on both
  // sides, so a view can switch between model and proxy without remapping roles.
  EXPECT_EQ(featured.data(featured.index(1, 0), ui::RowModel<GameRow>::first_role + 1).toString(),
            QStringLiteral("Gamma"));
  // Only a field changes here and no row is inserted, so the proxy has to judge the row again on a
  // data change. Beta then passes and the count goes from 2 to 3.
  model.set_row(1, {"b", "Beta", 0, true});
  EXPECT_EQ(featured.count(), 3);
  // A new predicate takes effect at once, without touching the source. The prices are 100, 0 and
  // 5, so only Alpha is above 10.
  featured.set_predicate([](const GameRow& r) { return r.price > 10; });
  EXPECT_EQ(featured.count(), 1);
}

TEST(Primitives, SvgIconTintsAndRendersWithoutShaders) {
  // The window has the same 24 x 24 size as the icon's view box, so the picture fills it and the
  // pixel in the middle is certain to lie inside the shape.
  h::ComponentHost host(QStringLiteral("controls/SvgIcon.qml"), {}, {24, 24});
  auto* icon = host.root();
  ASSERT_NE(icon, nullptr);
  // The rectangle is filled with white, so finding amber in the grabbed image can only come from
  // the tint and not from the picture's own colour.
  icon->setProperty(
      "svg",
      QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\">"
                     "<rect x=\"0\" y=\"0\" width=\"24\" height=\"24\" fill=\"#ffffff\"/></svg>"));
  icon->setProperty("color", QColor(colors::kAmber));
  EXPECT_TRUE(icon->property("valid").toBool());
  auto image = h::grab(host.window());
  EXPECT_EQ(h::pixel(image, {12, 12}), QColor(colors::kAmber));
  EXPECT_EQ(h::accessible_role(icon), QAccessible::Graphic);
  // The icon is exposed as a graphic but with an empty name, since no name was given to it.
  EXPECT_EQ(h::accessible_text(icon), QString());
}

TEST(Primitives, PlainTextShowsMarkupLiterallyAndNamesItself) {
  h::ComponentHost host(QStringLiteral("controls/PlainText.qml"), {{"text", "<b>x</b> &amp;"}});
  // Text format 0 is Text.PlainText. With any rich or automatic format the tags and the &amp;
  // entity would be interpreted, and the accessible name would no longer match what is on screen.
  EXPECT_EQ(host.root()->property("textFormat").toInt(), 0);
  EXPECT_EQ(h::accessible_role(host.root()), QAccessible::StaticText);
  EXPECT_EQ(h::accessible_text(host.root()), QStringLiteral("<b>x</b> &amp;"));
  host.set("text", QString());
  EXPECT_EQ(h::accessible_text(host.root()), QString());  // empty, not missing
}

// A password field masks its text, never reports it to accessibility (also while shown), offers
// the show/hide toggle instead of the clear button while focused with text, masks again when the
// focus leaves, and offers neither cut nor copy while masked.
TEST(Primitives, PasswordFieldMasksAndNeverReportsItsValue) {
  h::ComponentHost host(QStringLiteral("controls/TextField.qml"),
                        {{"input_type", "password"}, {"placeholder_text", "Senha"}}, {200, 200});
  auto* field = host.root();
  auto* input = host.item("text_field_input");
  // The toggle is looked up afresh on each use because it exists only while the focused field
  // holds text. A stored pointer would go stale when the field loses its focus.
  auto toggle = [&] { return h::find_item(field, QStringLiteral("text_field_toggle")); };
  EXPECT_EQ(toggle(), nullptr);
  // Key events are sent to the window, which passes them to the item with active focus, so the
  // input must have the focus before typing starts.
  input->forceActiveFocus();
  for (char c : std::string("hunter2")) QTest::keyClick(host.window(), c);
  ASSERT_EQ(field->property("text").toString(), QStringLiteral("hunter2"));
  EXPECT_EQ(input->property("echoMode").toInt(), 2);  // TextInput.Password
  EXPECT_EQ(h::find_item(field, QStringLiteral("text_field_clear")), nullptr);
  ASSERT_NE(toggle(), nullptr);

  // Accessibility is carried by a separate item, text_field_node, and not by the inner input. The
  // interface is kept for the whole test, and its answers are read anew each time the checks run.
  auto* iface = QAccessible::queryAccessibleInterface(host.item("text_field_node"));
  ASSERT_NE(iface, nullptr);
  // These checks are kept in a lambda because they must hold in both display states: it runs once
  // while the text is masked and again after the toggle has made it readable.
  auto reports_nothing = [&] {
    EXPECT_EQ(iface->role(), QAccessible::EditableText);
    EXPECT_TRUE(iface->state().passwordEdit);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Senha"));  // the name is there
    for (auto kind : {QAccessible::Name, QAccessible::Value, QAccessible::Description})
      EXPECT_FALSE(iface->text(kind).contains(QStringLiteral("hunter2"))) << kind;
    auto* text = iface->textInterface();
    // An ASSERT macro returns from the enclosing function, which here is the lambda. A failure
    // skips the remaining checks of this call but does not end the test itself.
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(0, 100), QString());
    // A count of zero hides the length too. The field holds seven characters at this point, and
    // reporting 7 would already tell a listener something about the password.
    EXPECT_EQ(text->characterCount(), 0);
    // Nothing else in the window's accessible tree reports the password.
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* at) {
      // The walk calls itself for each child, which is why it is a std::function captured by
      // reference. It covers the whole window, so a text leaked by the inner input or by a label
      // would be found as well.
      for (auto kind : {QAccessible::Name, QAccessible::Value, QAccessible::Description})
        EXPECT_FALSE(at->text(kind).contains(QStringLiteral("hunter2"))) << at->role();
      for (int i = 0; i < at->childCount(); ++i) walk(at->child(i));
    };
    walk(QAccessible::queryAccessibleInterface(host.window()));
  };
  reports_nothing();
  EXPECT_TRUE(iface->state().focused);

  // The editing menu of a masked field: paste and select all, neither cut nor copy.
  QTest::keyClick(host.window(), Qt::Key_Menu);
  // The menu is found as a plain QObject child of the field, because a Qt Quick popup is not
  // itself a visual item.
  QObject* popup = field->findChild<QObject*>(QStringLiteral("text_field_menu"));
  ASSERT_NE(popup, nullptr);
  // The property "opened" turns true only once the popup has finished opening, so the test waits
  // for it before reading the entries.
  ASSERT_TRUE(h::wait_until([&] { return popup->property("opened").toBool(); }));
  // Entries are searched from the window and not from the field, because an open popup shows its
  // content in the window's overlay, outside the field's own item tree.
  auto entry = [&](const char* name) {
    return h::find_item(host.window(), QString::fromUtf8(name));
  };
  EXPECT_FALSE(entry("text_field_cut")->isEnabled());
  EXPECT_FALSE(entry("text_field_copy")->isEnabled());
  EXPECT_TRUE(entry("text_field_select_all")->isEnabled());
  QMetaObject::invokeMethod(popup, "close");
  // The close may be animated. Waiting until the popup is invisible and the input has its focus
  // back ensures that the next click reaches the toggle, which needs a focused field to exist.
  ASSERT_TRUE(h::wait_until([&] { return !popup->property("visible").toBool(); }));
  ASSERT_TRUE(h::wait_until([&] { return input->hasActiveFocus(); }));

  // Shown: readable on screen, still never reported; a lost focus masks it again.
  h::click(toggle());
  EXPECT_EQ(input->property("echoMode").toInt(), 0);  // TextInput.Normal
  // Clicking the toggle must leave the focus in the input. Losing it would mask the text again at
  // once and make the shown state impossible to keep.
  EXPECT_TRUE(input->hasActiveFocus());
  reports_nothing();
  input->setFocus(false);
  // The focus is given to the window's content item, so the field truly loses it. The field still
  // holds its text, which shows that the missing toggle below is due to the focus and not to an
  // empty field.
  field->window()->contentItem()->forceActiveFocus();
  EXPECT_EQ(input->property("echoMode").toInt(), 2);
  EXPECT_EQ(toggle(), nullptr);

  // The two actions work on the field without reading it back.
  iface->setText(QAccessible::Value, QStringLiteral("s3cret"));
  EXPECT_EQ(field->property("text").toString(), QStringLiteral("s3cret"));
  // The first argument is the index of the selection, not a text position. Characters 1 up to 3
  // become selected even though the same interface reports a text of zero characters.
  iface->textInterface()->setSelection(0, 1, 3);
  EXPECT_EQ(input->property("selectionStart").toInt(), 1);
  EXPECT_EQ(input->property("selectionEnd").toInt(), 3);
}

// The theme's colours come from the C++ table, and the standard widgets' palette from the same.
TEST(Primitives, ThemeAndWidgetPaletteShareOneColourTable) {
  // Every entry of the table, translucent ones with their alpha.
  const std::pair<const char*, QRgb> colours[] = {
      {"bar", colors::kBar},
      {"hover", colors::kHover},
      {"line", colors::kLine},
      {"pressed", colors::kPressed},
      {"border", colors::kBorder},
      {"borderStrong", colors::kBorderStrong},
      {"backdrop", colors::kBackdrop},
      {"shadow", colors::kShadow},
      {"muted", colors::kMuted},
      {"idle", colors::kIdle},
      {"light", colors::kLight},
      {"white", colors::kWhite},
      {"blue", colors::kBlue},
      {"blueLight", colors::kBlueLight},
      {"blueDark", colors::kBlueDark},
      {"blueSelection", colors::kBlueSelection},
      {"green", colors::kGreen},
      {"greenDark", colors::kGreenDark},
      {"amber", colors::kAmber},
      {"red", colors::kRed},
      {"redLight", colors::kRedLight},
      {"redDark", colors::kRedDark},
      {"purple", colors::kPurple},
      {"unrated", colors::kUnrated},
      {"widgetMid", colors::kWidgetMid},
      {"widgetDark", colors::kWidgetDark},
      {"shadowA30", colors::kShadowA30},
      {"shadowA50", colors::kShadowA50},
      {"shadowA99", colors::kShadowA99},
      {"shadowAB8", colors::kShadowAB8},
      {"shadowAC8", colors::kShadowAC8},
      {"backdropAE5", colors::kBackdropAE5},
      {"backdropAE6", colors::kBackdropAE6},
      {"hoverA87", colors::kHoverA87},
      {"lineA00", colors::kLineA00},
      {"idleA28", colors::kIdleA28},
      {"blueA26", colors::kBlueA26},
      {"blueA45", colors::kBlueA45},
      {"blueA54", colors::kBlueA54},
      {"blueA66", colors::kBlueA66},
      {"blueA87", colors::kBlueA87},
      {"blueDarkA21", colors::kBlueDarkA21},
      {"blueDarkA26", colors::kBlueDarkA26},
      {"greenA21", colors::kGreenA21},
      {"greenA26", colors::kGreenA26},
      {"amberA45", colors::kAmberA45},
      {"amberA66", colors::kAmberA66},
      {"redA21", colors::kRedA21},
      {"redA33", colors::kRedA33},
      {"redA80", colors::kRedA80},
      {"redA87", colors::kRedA87},
  };
  // The probe is created in the application's own engine, so the Theme it reads is the one that
  // the real components use. A separate engine would need its own registration of the module.
  QQmlComponent component(&ui::engine());
  component.setData("import QtQuick\nimport Halvo\nQtObject { property var theme: Theme }", {});
  // An object made by create() belongs to the caller, so the unique_ptr frees it at the end of the
  // test. The theme pointer below is borrowed and must not be deleted.
  std::unique_ptr<QObject> probe(component.create());
  ASSERT_NE(probe, nullptr) << component.errorString().toStdString();
  auto* theme = probe->property("theme").value<QObject*>();
  ASSERT_NE(theme, nullptr);
  // QColor::fromRgba keeps the alpha of the table value, while building a QColor straight from a
  // QRgb drops it and gives an opaque colour. The translucent entries need the former. A property
  // name that is missing in the theme gives an invalid colour and fails with that name in the
  // message.
  for (const auto& [name, rgba] : colours)
    EXPECT_EQ(theme->property(name).value<QColor>(), QColor::fromRgba(rgba)) << name;
  // Each palette role is compared with the theme property and not with the C++ constant, so this
  // part ties the two consumers of the table to each other.
  const QPalette widgets = QGuiApplication::palette();
  EXPECT_EQ(widgets.color(QPalette::Window), theme->property("bar").value<QColor>());
  EXPECT_EQ(widgets.color(QPalette::AlternateBase), theme->property("hover").value<QColor>());
  EXPECT_EQ(widgets.color(QPalette::Highlight), theme->property("blueSelection").value<QColor>());
  EXPECT_EQ(widgets.color(QPalette::Link), theme->property("blueLight").value<QColor>());
  // Muted text applies to the Disabled group alone, so the group has to be named. The checks above
  // use the palette's current group.
  EXPECT_EQ(widgets.color(QPalette::Disabled, QPalette::Text),
            theme->property("muted").value<QColor>());
}

TEST(Components, WindowTitleBarLayoutStatesAndCallbacks) {
  h::ComponentHost host(QStringLiteral("controls/WindowTitleBar.qml"), {{"title", "Sobre"}},
                        {500, 56});
  auto* bar = host.root();
  // The string-based SIGNAL form is needed because these signals are declared in QML and have no
  // C++ member to point to. A renamed signal would therefore show up at run time and not when
  // compiling.
  QSignalSpy closes(bar, SIGNAL(close()));
  QSignalSpy minimizes(bar, SIGNAL(minimize()));
  auto* close = host.item("close_button");
  auto* min = host.item("minimize_button");
  ASSERT_NE(min, nullptr);
  // The close button ends 14 px from the window's right edge, at 486, and the buttons are laid out
  // leftwards from there with gaps of 4 px.
  EXPECT_EQ(h::scene_rect(close).right(), 500 - 14);
  EXPECT_EQ(h::scene_rect(min).right() + 4, h::scene_rect(close).left());
  // The 32 px logo is centred in the 56 px bar, since (56 - 32) / 2 = 12. The title column starts
  // 12 px after it, at 64.
  EXPECT_EQ(h::scene_rect(host.item("title_logo")), QRectF(20, 12, 32, 32));
  EXPECT_EQ(h::scene_rect(host.item("title_column")).left(), 20 + 32 + 12);

  // At rest the button's background is fully transparent, so the alpha is checked rather than a
  // colour that would not be seen.
  EXPECT_EQ(h::color_of(close).alpha(), 0);
  EXPECT_EQ(h::color_of(host.item("close_icon")), QColor(colors::kIdle));
  h::hover(close);
  EXPECT_EQ(h::color_of(close), QColor(colors::kRed));
  EXPECT_EQ(h::color_of(host.item("close_icon")), QColor(colors::kWhite));
  // Moving the pointer to the minimise button also takes it off the close button. The two have
  // different hover colours: red for closing and the neutral line colour for minimising.
  h::hover(min);
  EXPECT_EQ(h::color_of(min), QColor(colors::kLine));
  EXPECT_EQ(h::color_of(host.item("minimize_icon")), QColor(colors::kWhite));
  h::press(min);
  EXPECT_EQ(h::color_of(min), QColor(colors::kPressed));
  h::release(min);
  EXPECT_EQ(minimizes.count(), 1);
  h::click(close);
  EXPECT_EQ(closes.count(), 1);

  // Subtitle and minimise sub-trees follow their properties.
  EXPECT_EQ(host.item("subtitle_slot")->property("item").value<QObject*>(), nullptr);
  // The subtitle slot has no loaded item while the text is empty, so subtitle_text can be looked
  // up only after this property is set.
  host.set("subtitle", "v1.2");
  EXPECT_EQ(h::text_of(host.item("subtitle_text")), QStringLiteral("v1.2"));
  host.set("show_minimize", false);
  EXPECT_EQ(h::find_item(bar, QStringLiteral("minimize_button")), nullptr);
  // With the minimise button gone the row is exactly one 28 px button wide. The 4 px gap must go
  // with it, or the width would be 32.
  EXPECT_DOUBLE_EQ(h::scene_rect(host.item("title_buttons")).width(), 28);
}

TEST(Components, WindowTitleBarOptionalMaximiseButton) {
  h::ComponentHost host(QStringLiteral("controls/WindowTitleBar.qml"), {{"title", "Sobre"}},
                        {500, 56});
  auto* bar = host.root();
  EXPECT_EQ(h::find_item(bar, QStringLiteral("maximize_button")), nullptr);
  // By default the row holds minimise and close: 28 + 4 + 28 = 60. The absent maximise button must
  // add neither width nor a gap.
  EXPECT_DOUBLE_EQ(h::scene_rect(host.item("title_buttons")).width(), 28 + 4 + 28);

  QSignalSpy toggles(bar, SIGNAL(toggle_maximize()));
  host.set("show_maximize", true);
  auto* min = host.item("minimize_button");
  auto* max = host.item("maximize_button");
  auto* close = host.item("close_button");
  EXPECT_EQ(h::scene_rect(min).right() + 4, h::scene_rect(max).left());
  EXPECT_EQ(h::scene_rect(max).right() + 4, h::scene_rect(close).left());
  EXPECT_EQ(h::scene_rect(close).right(), 500 - 14);
  // The 11 px glyph is centred in the 28 px button, and (28 - 11) / 2 gives the 8.5 px offset on
  // both axes.
  EXPECT_EQ(h::scene_rect(host.item("maximize_icon")),
            QRectF(h::scene_rect(max).left() + 8.5, h::scene_rect(max).top() + 8.5, 11, 11));

  EXPECT_EQ(h::color_of(max).alpha(), 0);
  EXPECT_EQ(h::color_of(host.item("maximize_icon")), QColor(colors::kIdle));
  h::hover(max);
  EXPECT_EQ(h::color_of(max), QColor(colors::kLine));
  EXPECT_EQ(h::color_of(host.item("maximize_icon")), QColor(colors::kWhite));
  h::press(max);
  EXPECT_EQ(h::color_of(max), QColor(colors::kPressed));
  h::release(max);
  EXPECT_EQ(toggles.count(), 1);

  // The glyph restores while maximised.
  const QString maximize_glyph = host.item("maximize_icon")->property("svg").toString();
  // The state is set from outside. The click above only raised toggle_maximize, so the owner of
  // the window decides whether it is maximised and the bar merely shows it.
  host.set("maximized", true);
  const QString restore_glyph = host.item("maximize_icon")->property("svg").toString();
  EXPECT_FALSE(restore_glyph.isEmpty());
  EXPECT_NE(restore_glyph, maximize_glyph);
  host.set("maximized", false);
  EXPECT_EQ(host.item("maximize_icon")->property("svg").toString(), maximize_glyph);

  // A wider close button keeps its glyph centred.
  auto* buttons = bar->property("buttons").value<QObject*>();
  ASSERT_NE(buttons, nullptr);
  buttons->setProperty("close_width", 40);
  // Layout positions are recomputed in the polish step, so geometry read before this call could
  // still be that of the 28 px button.
  h::polish();
  const QRectF wide = h::scene_rect(host.item("close_button"));
  EXPECT_DOUBLE_EQ(wide.width(), 40);
  // The wider button grows to the left: the right edge stays at 486 and the left edge moves to
  // 446. Its neighbours shift but keep their own width.
  EXPECT_EQ(wide.right(), 500 - 14);
  EXPECT_DOUBLE_EQ(h::scene_rect(host.item("close_icon")).center().x(), wide.center().x());
  EXPECT_DOUBLE_EQ(h::scene_rect(host.item("maximize_button")).width(), 28);
}

TEST(Components, ReportDialogCardReasonsAndCancel) {
  h::ComponentHost host(QStringLiteral("dialogs/ReportDialog.qml"), {}, {1000, 500});
  auto* dialog = host.root();
  QSignalSpy report(dialog, SIGNAL(report(QString)));
  QSignalSpy cancel(dialog, SIGNAL(cancel()));
  auto card = h::scene_rect(host.item("report_card"));
  // The 340 x 270 card is centred in the 1000 x 500 host: (1000 - 340) / 2 = 330 and (500 - 270) /
  // 2 = 115.
  EXPECT_EQ(card, QRectF(330, 115, 340, 270));
  EXPECT_EQ(h::text_of(host.item("report_title")), QStringLiteral("Denunciar"));
  host.set("title", "Denunciar mensagem");
  EXPECT_EQ(h::accessible_text(host.item("report_title")), QStringLiteral("Denunciar mensagem"));

  // The key is what the report signal carries and the label is what the user reads. The keys also
  // form the item names, so renaming one affects both the lookup and the signal check.
  struct {
    const char* key;
    const char* label;
  } reasons[] = {{"harassment", "Assédio ou ofensa"},
                 {"spam", "Spam ou propaganda"},
                 {"scam", "Golpe / tentativa de roubo de conta"},
                 {"inappropriate", "Conteúdo impróprio"}};
  double last_y = -1;
  for (const auto& r : reasons) {
    auto* b = host.item((std::string("reason_") + r.key).c_str());
    EXPECT_EQ(h::text_of(host.item((std::string("reason_") + r.key + "_label").c_str())),
              QString::fromUtf8(r.label));
    auto rect = h::scene_rect(b);
    EXPECT_DOUBLE_EQ(rect.height(), 32);
    EXPECT_DOUBLE_EQ(rect.left(), card.left() + 16);
    EXPECT_DOUBLE_EQ(rect.width(), card.width() - 32);
    // Each top must lie strictly below the previous one, which proves that the buttons appear in
    // the order of this table. Starting at -1 lets the first button pass wherever it stands in the
    // window.
    EXPECT_GT(rect.top(), last_y);
    last_y = rect.top();
    EXPECT_EQ(h::color_of(b), QColor(colors::kLine));
    h::hover(b);
    EXPECT_EQ(h::color_of(b), QColor(colors::kPressed));
    // Each reason is clicked twice to show that the dialog does not lock itself after a report.
    // Four reasons give eight signals, so index 0 is the first reason and index 7 the last.
    h::click(b);
    h::click(b);
  }
  ASSERT_EQ(report.count(), 8);
  EXPECT_EQ(report[0][0].toString(), QStringLiteral("harassment"));
  EXPECT_EQ(report[7][0].toString(), QStringLiteral("inappropriate"));
  // The card has to swallow clicks on its empty parts. If they fell through to the backdrop behind
  // it, a near miss beside a button would cancel the dialog.
  h::click(host.item("report_card"), {5, 5});  // empty part of the card
  EXPECT_EQ(cancel.count(), 0);
  h::click(host.item("report_backdrop"), {10, 10});
  auto* cancel_text = host.item("report_cancel");
  EXPECT_EQ(h::color_of(cancel_text), QColor(colors::kIdle));
  h::click(cancel_text);
  // The colour is white after the click because the pointer still rests on the text. The two
  // cancels counted next are the backdrop click and this one.
  EXPECT_EQ(h::color_of(cancel_text), QColor(colors::kWhite));
  EXPECT_EQ(cancel.count(), 2);

  host.window()->resize(300, 500);
  // In a window too narrow for 340 px the card keeps a margin of 12 px on each side and gives up
  // width instead: 300 - 24 = 276.
  dialog->setWidth(300);
  h::polish();
  EXPECT_EQ(h::scene_rect(host.item("report_card")).left(), 12);
  EXPECT_EQ(h::scene_rect(host.item("report_card")).width(), 276);
}

TEST(Components, ReportFlagButtonIconColourAndClick) {
  h::ComponentHost host(QStringLiteral("controls/ReportFlagButton.qml"), {}, {20, 20});
  auto* icon = host.item("report_flag_icon");
  QSignalSpy clicked(host.root(), SIGNAL(report_clicked()));
  EXPECT_EQ(h::color_of(icon), QColor(colors::kMuted));
  h::hover(host.root());
  EXPECT_EQ(h::color_of(icon), QColor(colors::kRedLight));
  // The pointer has to leave explicitly, since hover lasts until another move is delivered. This
  // shows that the red is a hover colour and not a lasting state.
  h::hover_away(host.window());
  EXPECT_EQ(h::color_of(icon), QColor(colors::kMuted));
  h::click(host.root());
  EXPECT_EQ(clicked.count(), 1);
}

TEST(Components, InputBoxPlaceholderFocusSetTextAndUtf8Selection) {
  h::ComponentHost host(QStringLiteral("controls/InputBox.qml"),
                        {{"placeholder", "XXXXX-XXXXX-XXXXX"}}, {200, 34});
  auto* box = host.root();
  auto* input = host.item("input_box_input");
  QSignalSpy edited(box, SIGNAL(edited()));
  // The input is 24 px narrower than the 200 px box.
  EXPECT_DOUBLE_EQ(input->width(), 176);
  EXPECT_NE(host.item("input_box_placeholder"), nullptr);
  EXPECT_EQ(h::color_of(box, "border.color"), QColor(colors::kBorderStrong));
  h::click(box);
  EXPECT_EQ(h::color_of(box, "border.color"), QColor(colors::kBlue));
  QTest::keyClick(host.window(), Qt::Key_A);
  EXPECT_EQ(edited.count(), 1);
  // The placeholder item is absent while there is text, not merely invisible, so code that looks
  // it up must expect null.
  EXPECT_EQ(h::find_item(box, QStringLiteral("input_box_placeholder")), nullptr);
  QTest::keyClick(host.window(), Qt::Key_Backspace);
  EXPECT_NE(h::find_item(box, QStringLiteral("input_box_placeholder")), nullptr);
  edited.clear();
  // A QML function with untyped parameters is invoked with QVariant arguments, so the string is
  // wrapped. A plain QString argument would not match the method.
  QMetaObject::invokeMethod(box, "set_text", Q_ARG(QVariant, QStringLiteral("abc")));
  EXPECT_EQ(box->property("text").toString(), QStringLiteral("abc"));
  // Text put in through set_text counts as an edit and raises the signal once, just like typing.
  EXPECT_EQ(edited.count(), 1);
  // The end offset of 1000 lies far past the three-character text and is clamped to its end, so a
  // caller can select everything without knowing the length.
  QMetaObject::invokeMethod(box, "select_range", Q_ARG(QVariant, 0), Q_ARG(QVariant, 1000));
  EXPECT_EQ(input->property("selectedText").toString(), QStringLiteral("abc"));
  // "aéb": é is bytes 1-2; offsets inside it move forward to the next boundary.
  QMetaObject::invokeMethod(box, "set_text", Q_ARG(QVariant, QString::fromUtf8("aéb")));
  // The bytes are a = 0, é = 1 and 2, b = 3, with the end at 4. Offset 2 falls inside é and moves
  // to 3, so the range 2 to 4 selects "b" alone.
  QMetaObject::invokeMethod(box, "select_range", Q_ARG(QVariant, 2), Q_ARG(QVariant, 4));
  EXPECT_EQ(input->property("selectedText").toString(), QStringLiteral("b"));
  // A negative start is clamped to 0. The end offset 2 moves forward to 3, which takes in the
  // whole é, so the result is "aé" and no character is ever split.
  QMetaObject::invokeMethod(box, "select_range", Q_ARG(QVariant, -5), Q_ARG(QVariant, 2));
  EXPECT_EQ(input->property("selectedText").toString(), QString::fromUtf8("aé"));
  // A long placeholder is elided on one line.
  QMetaObject::invokeMethod(box, "set_text", Q_ARG(QVariant, QString()));
  host.set("placeholder", QString(200, 'x'));
  auto* ph = host.item("input_box_placeholder");
  EXPECT_TRUE(ph->property("truncated").toBool());
  EXPECT_EQ(ph->property("lineCount").toInt(), 1);
}

// The box's input as accessibility sees it: an editable text with the two actions, which go
// through the box's own handlers (a set value is an edit; a range is in characters).
TEST(Components, InputBoxAccessibleValueAndActions) {
  h::ComponentHost host(QStringLiteral("controls/InputBox.qml"), {{"placeholder", "Código"}},
                        {200, 34});
  auto* box = host.root();
  auto* input = host.item("input_box_input");
  auto* node = host.item("input_box_node");
  QSignalSpy edited(box, SIGNAL(edited()));
  auto* iface = QAccessible::queryAccessibleInterface(node);
  ASSERT_NE(iface, nullptr);
  EXPECT_EQ(iface->role(), QAccessible::EditableText);
  EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Código"));
  EXPECT_EQ(iface->text(QAccessible::Description), QString());
  EXPECT_EQ(iface->actionInterface(), nullptr);  // no press, toggle or other action
  // The toolkit input is not a second node: the tree holds one editable text, the box's.
  std::function<int(QAccessibleInterface*)> editables = [&](QAccessibleInterface* at) {
    // This counts the editable texts in the whole tree below the given node, including the node
    // itself. A result of 2 would mean that a screen reader meets the same field twice.
    int n = at->role() == QAccessible::EditableText ? 1 : 0;
    for (int i = 0; i < at->childCount(); ++i) n += editables(at->child(i));
    return n;
  };
  EXPECT_EQ(editables(QAccessible::queryAccessibleInterface(host.window())), 1);
  // The node hangs directly below the window, so the box and its decorations add no level of their
  // own to the tree.
  EXPECT_EQ(iface->parent(), QAccessible::queryAccessibleInterface(host.window()));
  iface->setText(QAccessible::Value, QString::fromUtf8("aéb"));
  EXPECT_EQ(box->property("text").toString(), QString::fromUtf8("aéb"));
  EXPECT_EQ(edited.count(), 1);
  EXPECT_EQ(iface->text(QAccessible::Value), QString::fromUtf8("aéb"));
  auto* text = iface->textInterface();
  ASSERT_NE(text, nullptr);
  // Lengths and offsets here are in characters: "aéb" has 3, though it takes 4 bytes in UTF-8. The
  // box's own select_range counts bytes, so offsets cannot be passed from one to the other
  // unchanged.
  EXPECT_EQ(text->characterCount(), 3);
  text->setSelection(0, 1, 3);  // characters "éb"
  EXPECT_EQ(input->property("selectedText").toString(), QString::fromUtf8("éb"));
  // Starting both at -1 makes sure that the expected 1 and 3 were really written by the call.
  int start = -1, end = -1;
  text->selection(0, &start, &end);
  EXPECT_EQ(start, 1);
  EXPECT_EQ(end, 3);
  text->addSelection(0, 99);  // clamped to the text
  EXPECT_EQ(input->property("selectedText").toString(), QString::fromUtf8("aéb"));
  // Setting the value and the selection through accessibility does not take the focus. Only the
  // click that follows does.
  EXPECT_FALSE(iface->state().focused);
  h::click(box);
  EXPECT_TRUE(iface->state().focused);
}

// The forms' text field: the placeholder while empty, the text both ways, edits and Enter, the
// read-only and disabled states, at the size and font its host gives.
TEST(Components, TextFieldTextPlaceholderEditsAndEnter) {
  h::ComponentHost host(QStringLiteral("controls/TextField.qml"),
                        {{"placeholder_text", "Digite seu usuário ou e-mail"}, {"font_size", 12}},
                        {300, 38});
  auto* field = host.root();
  auto* input = host.item("text_field_input");
  QSignalSpy edited(field, SIGNAL(edited(QString)));
  QSignalSpy accepted(field, SIGNAL(accepted(QString)));
  EXPECT_DOUBLE_EQ(field->height(), 38);
  // The input has 24 px less than the field while no button is shown. It shrinks further once the
  // clear button needs room.
  EXPECT_DOUBLE_EQ(input->width(), 300 - 24);
  EXPECT_GE(field->implicitWidth(), 160);
  auto* ph = host.item("text_field_placeholder");
  EXPECT_EQ(h::text_of(ph), QStringLiteral("Digite seu usuário ou e-mail"));
  EXPECT_EQ(ph->property("font").value<QFont>().pixelSize(), 12);
  EXPECT_EQ(input->property("font").value<QFont>().pixelSize(), 12);
  EXPECT_EQ(h::color_of(field, "border.color"), QColor(colors::kBorderStrong));

  // Typing: the text goes out, each change is an edit, the placeholder goes and comes back.
  h::click(field);
  EXPECT_TRUE(input->hasActiveFocus());
  EXPECT_EQ(h::color_of(field, "border.color"), QColor(colors::kBlue));
  for (char c : std::string("ab")) QTest::keyClick(host.window(), c);
  EXPECT_EQ(field->property("text").toString(), QStringLiteral("ab"));
  ASSERT_EQ(edited.count(), 2);
  // The signal carries the whole text after the change and not the typed character, so the second
  // key press reports "ab".
  EXPECT_EQ(edited[1][0].toString(), QStringLiteral("ab"));
  EXPECT_EQ(h::find_item(field, QStringLiteral("text_field_placeholder")), nullptr);

  // The clear button shows while the focused field holds text; it empties the field as an edit
  // and leaves the focus in it.
  auto* clear = h::find_item(field, QStringLiteral("text_field_clear"));
  ASSERT_NE(clear, nullptr);
  // The input ends before the clear button starts, so long text cannot run underneath it.
  EXPECT_LT(h::scene_rect(input).right(), h::scene_rect(clear).left());
  EXPECT_LE(h::scene_rect(clear).right(), 300);
  h::click(clear);
  EXPECT_EQ(field->property("text").toString(), QString());
  ASSERT_EQ(edited.count(), 3);
  EXPECT_EQ(edited[2][0].toString(), QString());
  EXPECT_TRUE(input->hasActiveFocus());
  EXPECT_EQ(h::find_item(field, QStringLiteral("text_field_clear")), nullptr);
  // The text is typed again because the clear button has just emptied the field, and the Enter
  // checks need something to report.
  for (char c : std::string("ab")) QTest::keyClick(host.window(), c);

  // Enter raises accepted with the text and keeps the focus; Return and Enter alike.
  QTest::keyClick(host.window(), Qt::Key_Return);
  QTest::keyClick(host.window(), Qt::Key_Enter);
  ASSERT_EQ(accepted.count(), 2);
  EXPECT_EQ(accepted[0][0].toString(), QStringLiteral("ab"));
  EXPECT_TRUE(input->hasActiveFocus());

  // Text in: a value set from outside shows at once and is not an edit; empty brings the
  // placeholder back.
  edited.clear();
  // Unlike typing or the clear button, an assignment from outside shows in the input without
  // raising edited. A handler that writes the value back therefore does not trigger itself.
  host.set("text", QStringLiteral("outside"));
  EXPECT_EQ(input->property("text").toString(), QStringLiteral("outside"));
  EXPECT_EQ(edited.count(), 0);
  host.set("text", QString());
  EXPECT_NE(h::find_item(field, QStringLiteral("text_field_placeholder")), nullptr);

  // Read-only: typing changes nothing and Enter accepts nothing.
  host.set("text", QStringLiteral("fixo"));
  host.set("read_only", true);
  // The two Enter presses from before must not be counted here. The edited spy was already
  // cleared, and setting properties since then has added nothing to it.
  accepted.clear();
  QTest::keyClick(host.window(), 'x');
  QTest::keyClick(host.window(), Qt::Key_Return);
  EXPECT_EQ(field->property("text").toString(), QStringLiteral("fixo"));
  EXPECT_EQ(accepted.count(), 0);
  EXPECT_EQ(edited.count(), 0);
  // The field still has focus and text, so the clear button is gone purely because of read_only.
  // It comes back as soon as that is switched off.
  EXPECT_EQ(h::find_item(field, QStringLiteral("text_field_clear")), nullptr);
  host.set("read_only", false);
  EXPECT_NE(h::find_item(field, QStringLiteral("text_field_clear")), nullptr);

  // Disabled: it takes no focus and no typing.
  host.set("enabled", false);
  h::click(field);
  QTest::keyClick(host.window(), 'y');
  EXPECT_EQ(field->property("text").toString(), QStringLiteral("fixo"));
  // The field had the focus before it was disabled. Neither that earlier focus nor the new click
  // may leave it active, or the key press would reach the text.
  EXPECT_FALSE(input->hasActiveFocus());
  EXPECT_EQ(h::find_item(field, QStringLiteral("text_field_clear")), nullptr);
}

// The field as accessibility sees it: one editable text named by the placeholder whose value is
// the text, with the enabled and read-only states, and the two actions going through the
// field's own handlers (a set value is an edit; a range is in characters).
TEST(Components, TextFieldAccessibleStatesAndActions) {
  h::ComponentHost host(QStringLiteral("controls/TextField.qml"),
                        {{"placeholder_text", "Ex: ShadowHunter"}}, {300, 38});
  auto* field = host.root();
  auto* input = host.item("text_field_input");
  QSignalSpy edited(field, SIGNAL(edited(QString)));
  auto* iface = QAccessible::queryAccessibleInterface(host.item("text_field_node"));
  ASSERT_NE(iface, nullptr);
  EXPECT_EQ(iface->role(), QAccessible::EditableText);
  EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Ex: ShadowHunter"));
  EXPECT_EQ(iface->text(QAccessible::Description), QString());
  EXPECT_EQ(iface->actionInterface(), nullptr);
  std::function<int(QAccessibleInterface*)> editables = [&](QAccessibleInterface* at) {
    int n = at->role() == QAccessible::EditableText ? 1 : 0;
    for (int i = 0; i < at->childCount(); ++i) n += editables(at->child(i));
    return n;
  };
  EXPECT_EQ(editables(QAccessible::queryAccessibleInterface(host.window())), 1);

  // All four combinations are tried because the two properties must not influence each other: a
  // disabled field that is not read-only still reports itself as editable.
  struct Case {
    bool enabled;
    bool read_only;
  } cases[] = {{true, false}, {false, false}, {true, true}, {false, true}};
  for (const auto& c : cases) {
    host.set("enabled", c.enabled);
    host.set("read_only", c.read_only);
    // The state is read from the same interface after each change, so it has to follow the
    // properties live instead of being fixed when the interface was made.
    EXPECT_EQ(iface->state().disabled, !c.enabled) << c.enabled << c.read_only;
    EXPECT_EQ(iface->state().readOnly, c.read_only) << c.enabled << c.read_only;
    EXPECT_EQ(iface->state().editable, !c.read_only) << c.enabled << c.read_only;
  }
  // Both properties are put back first, since the last case left the field disabled and read-only,
  // while the actions below need one that accepts a value.
  host.set("enabled", true);
  host.set("read_only", false);

  iface->setText(QAccessible::Value, QString::fromUtf8("aéb"));
  EXPECT_EQ(field->property("text").toString(), QString::fromUtf8("aéb"));
  ASSERT_EQ(edited.count(), 1);
  EXPECT_EQ(edited[0][0].toString(), QString::fromUtf8("aéb"));
  EXPECT_EQ(iface->text(QAccessible::Value), QString::fromUtf8("aéb"));
  auto* text = iface->textInterface();
  ASSERT_NE(text, nullptr);
  text->setSelection(0, 1, 3);
  EXPECT_EQ(input->property("selectedText").toString(), QString::fromUtf8("éb"));
  text->addSelection(0, 99);  // clamped to the text
  EXPECT_EQ(input->property("selectedText").toString(), QString::fromUtf8("aéb"));
}

// The editing menu opens from the right button, the Menu key and Shift+F10, and its entries act
// on the field: copy and paste round-trip through the clipboard, cut removes the selection.
TEST(Components, TextFieldEditingMenu) {
  // A tall field, so that the menu opens inside the window.
  h::ComponentHost host(QStringLiteral("controls/TextField.qml"), {}, {400, 400});
  auto* field = host.root();
  auto* input = host.item("text_field_input");
  // The menu is made when it is first asked for.
  EXPECT_EQ(field->findChild<QObject*>(QStringLiteral("text_field_menu")), nullptr);
  QObject* popup = nullptr;
  // This is a predicate for wait_until. It looks the menu up until it exists and then keeps the
  // pointer, because the same menu object is opened again each time. The close helper uses that
  // pointer, so open must have succeeded before it is called.
  auto open = [&] {
    if (popup == nullptr) popup = field->findChild<QObject*>(QStringLiteral("text_field_menu"));
    return popup != nullptr && popup->property("opened").toBool();
  };
  auto close = [&] {
    // The helper returns once the menu is really invisible. Sending the next key or click earlier
    // could still hit the closing menu.
    QMetaObject::invokeMethod(popup, "close");
    EXPECT_TRUE(h::wait_until([&] { return !popup->property("visible").toBool(); }));
  };
  auto entry = [&](const char* name) {
    return h::find_item(host.window(), QString::fromUtf8(name));
  };

  h::click(field, {40, 20}, Qt::RightButton);
  EXPECT_TRUE(h::wait_until(open));
  // Nothing to copy or cut yet, nothing to select.
  for (const char* name : {"text_field_cut", "text_field_copy", "text_field_select_all"}) {
    // The entries exist but are disabled while the field is empty, so the menu keeps its shape and
    // only their state changes.
    ASSERT_NE(entry(name), nullptr) << name;
    EXPECT_FALSE(entry(name)->isEnabled()) << name;
  }
  close();
  EXPECT_TRUE(input->hasActiveFocus());  // the right click focused the field
  for (auto [key, modifiers] :
       {std::pair{Qt::Key_Menu, Qt::NoModifier}, std::pair{Qt::Key_F10, Qt::ShiftModifier}}) {
    // The keys open the menu for the focused field, so each pass sets the focus again and does not
    // depend on how the last close left it.
    input->forceActiveFocus();
    QTest::keyClick(host.window(), key, modifiers);
    EXPECT_TRUE(h::wait_until(open)) << key;
    close();
  }

  host.set("text", QStringLiteral("copiado"));
  input->forceActiveFocus();
  QTest::keyClick(host.window(), Qt::Key_Menu);
  ASSERT_TRUE(h::wait_until(open));
  // Choosing an entry also ends the menu, which is why the Menu key is pressed again before each
  // following action. The selection made here survives the reopening.
  h::click(entry("text_field_select_all"));
  EXPECT_EQ(input->property("selectedText").toString(), QStringLiteral("copiado"));
  QTest::keyClick(host.window(), Qt::Key_Menu);
  ASSERT_TRUE(h::wait_until(open));
  EXPECT_TRUE(entry("text_field_copy")->isEnabled());
  h::click(entry("text_field_copy"));
  QTest::keyClick(host.window(), Qt::Key_Menu);
  ASSERT_TRUE(h::wait_until(open));
  // Copy left the selection in place, so cut removes the whole text. The clipboard holds "copiado"
  // after either action.
  h::click(entry("text_field_cut"));
  EXPECT_EQ(field->property("text").toString(), QString());
  QTest::keyClick(host.window(), Qt::Key_Menu);
  ASSERT_TRUE(h::wait_until(open));
  ASSERT_TRUE(entry("text_field_paste")->isEnabled());
  h::click(entry("text_field_paste"));
  QTest::keyClick(host.window(), Qt::Key_Menu);
  ASSERT_TRUE(h::wait_until(open));
  // The field was empty after the cut. The first paste gives "copiado" with the cursor at its end,
  // and the second adds the same text there, which doubles it.
  h::click(entry("text_field_paste"));
  EXPECT_EQ(field->property("text").toString(), QStringLiteral("copiadocopiado"));

  // A read-only field offers copy but neither cut nor paste.
  host.set("read_only", true);
  QTest::keyClick(host.window(), Qt::Key_Menu);
  ASSERT_TRUE(h::wait_until(open));
  // Selecting still works in a read-only field and gives the entries something to act on. With a
  // selection present and text on the clipboard, cut and paste can only be disabled because of
  // read_only.
  h::click(entry("text_field_select_all"));
  QTest::keyClick(host.window(), Qt::Key_Menu);
  ASSERT_TRUE(h::wait_until(open));
  EXPECT_TRUE(entry("text_field_copy")->isEnabled());
  EXPECT_FALSE(entry("text_field_cut")->isEnabled());
  EXPECT_FALSE(entry("text_field_paste")->isEnabled());
  close();
}

TEST(Components, InfoRowColumns) {
  h::ComponentHost host(
      QStringLiteral("windows/properties/InfoRow.qml"),
      {{"label", "Tamanho em disco muito longo demais"}, {"value", QString(300, 'v')}}, {400, 26});
  auto* label = host.item("info_label");
  auto* value = host.item("info_value");
  EXPECT_DOUBLE_EQ(label->width(), 140);
  // The label column is fixed at 140 px and followed by a 16 px gap, so the value starts at 156
  // however long the label is. The value gets the remaining 244 px and is cut short there.
  EXPECT_DOUBLE_EQ(h::scene_rect(value).left(), 156);
  EXPECT_DOUBLE_EQ(value->width(), 400 - 156);
  EXPECT_TRUE(value->property("truncated").toBool());
  EXPECT_EQ(h::color_of(label), QColor(colors::kIdle));
  EXPECT_EQ(h::color_of(value), QColor(colors::kLight));
}

TEST(Components, OptionCardStatesAndDescription) {
  h::ComponentHost host(QStringLiteral("windows/properties/OptionCard.qml"),
                        {{"title", "v1.0.3"}, {"description", "Estável"}}, {300, 44});
  auto* card = host.root();
  QSignalSpy clicked(card, SIGNAL(clicked()));
  EXPECT_EQ(h::color_of(card).alpha(), 0);
  EXPECT_EQ(h::color_of(card, "border.color"), QColor(colors::kPressed));
  EXPECT_EQ(h::color_of(host.item("option_dot"), "border.color"), QColor(colors::kMuted));
  h::hover(card);
  EXPECT_EQ(h::color_of(card), QColor(colors::kHover));
  host.set("selected", true);
  // The tint is the colour 59, 130, 246 at 15 % opacity. The pointer is still over the card from
  // the hover step, so this also shows that the selected colour wins over the hover colour.
  EXPECT_EQ(h::color_of(card), QColor::fromRgbF(0x3b / 255.0, 0x82 / 255.0, 0xf6 / 255.0, 0.15));
  EXPECT_EQ(h::color_of(host.item("option_dot")), QColor(colors::kBlue));
  h::click(card);
  EXPECT_EQ(clicked.count(), 1);
  EXPECT_TRUE(card->property("selected").toBool());  // never selects itself either way
  EXPECT_DOUBLE_EQ(h::scene_rect(host.item("option_column")).left(), 34);
  // The column starts at 34 and is 300 - 46 = 254 px wide, so it ends at 288 and leaves 12 px on
  // the right.
  EXPECT_DOUBLE_EQ(host.item("option_column")->width(), 300 - 46);
  auto* title = host.item("option_title");
  // The title's height is recorded before the description is removed, so that both layouts can be
  // compared with the card's centre line at 44 / 2 = 22.
  const double with_desc = h::scene_rect(title).center().y();
  host.set("description", "");
  EXPECT_EQ(h::find_item(card, QStringLiteral("option_description")), nullptr);
  // Without a description the title moves to the middle of the card. The tolerance of 1 px allows
  // for the rounding of font metrics.
  EXPECT_NEAR(h::scene_rect(title).center().y(), 22, 1);
  EXPECT_LT(with_desc, 22);
  // By default a title too long for the card ends in "…" inside it.
  host.set("title", QString(200, QChar('v')));
  EXPECT_TRUE(title->property("truncated").toBool());
  EXPECT_DOUBLE_EQ(host.item("option_column")->width(), 300 - 46);
}

TEST(Components, LoginWindowFrameTitleBar) {
  h::ComponentHost host(QStringLiteral("windows/login/LoginWindowFrame.qml"), {}, {480, 300});
  auto row = h::scene_rect(host.item("login_title_row"));
  // The title row is 48 px narrower than the 480 px window.
  EXPECT_DOUBLE_EQ(row.width(), 432);
  auto min = h::scene_rect(host.item("login_minimize"));
  auto close = h::scene_rect(host.item("login_close"));
  EXPECT_DOUBLE_EQ(close.right(), row.right());
  EXPECT_DOUBLE_EQ(close.left() - min.right(), 4);
  EXPECT_DOUBLE_EQ(min.width(), 26);
  auto* badge = host.item("login_badge");
  // The badge follows its text and adds 12 px in total, so a longer caption widens it. The
  // tolerance of 1 px absorbs fractional text widths.
  EXPECT_NEAR(badge->width(), host.item("login_badge_text")->implicitWidth() + 12, 1);
  EXPECT_EQ(h::text_of(host.item("login_badge_text")), QStringLiteral("AUTENTICAÇÃO"));
  EXPECT_EQ(h::color_of(host.item("login_product_name")), QColor(colors::kBlueLight));
  auto* logo = host.item("login_logo");
  EXPECT_DOUBLE_EQ(logo->width(), 22);  // the 256 x 256 picture in its 22 x 22 box
  EXPECT_DOUBLE_EQ(logo->height(), 22);
  EXPECT_EQ(logo->property("sourceSize").toSize(), QSize(256, 256));
  EXPECT_EQ(h::accessible_role(logo), QAccessible::Graphic);
  EXPECT_GT(host.item("login_drag_area")->width(), 0);
}

// The window moves only once the pressed pointer has gone more than 8 px in either direction;
// a release ends the move, and a move without a press never starts one.
TEST(Components, WindowDragAreaStartsTheMovePast8Px) {
  h::ComponentHost host(QStringLiteral("controls/WindowDragArea.qml"), {}, {200, 100});
  auto* area = host.root();
  // The target is given in the area's own coordinates and mapped to the scene for the mouse event.
  // The events are then processed, so that the area has seen the move before its state is read.
  auto move_to = [&](QPoint at) {
    QTest::mouseMove(host.window(), area->mapToScene(at).toPoint());
    h::process_events();
  };
  // The limit applies to each axis alone and is exclusive: from 50, a move to 58 is 8 px and stays
  // still, while 59 or 41 is 9 px and starts the move. The last case goes 8 px on both axes, about
  // 11.3 px diagonally, and still does not start it.
  const struct {
    QPoint to;
    bool moves;
  } cases[] = {{{58, 50}, false}, {{50, 58}, false}, {{59, 50}, true},
               {{50, 41}, true},  {{41, 50}, true},  {{58, 58}, false}};
  for (const auto& c : cases) {
    // Each case presses at the same point again, so distances are measured from a fresh start and
    // not from where the previous case ended.
    h::press(area, {50, 50});
    move_to(c.to);
    EXPECT_EQ(area->property("moving").toBool(), c.moves) << c.to.x() << "," << c.to.y();
    h::release(area, c.to);
    EXPECT_FALSE(area->property("moving").toBool());
  }
  // This move is far longer than the limit but no button is held, so distance alone must not start
  // anything.
  move_to({150, 90});
  EXPECT_FALSE(area->property("moving").toBool());
}

TEST(Components, AccountPickerColumn) {
  h::ComponentHost host(QStringLiteral("windows/login/AccountPicker.qml"), {}, {432, 560});
  auto header = h::scene_rect(host.item("picker_header"));
  auto list = h::scene_rect(host.item("account_list"));
  auto button = h::scene_rect(host.item("add_account_button"));
  auto link = h::scene_rect(host.item("quit_button"));
  EXPECT_DOUBLE_EQ(list.top(), header.bottom() + 12);  // no notice: the list follows the header
  EXPECT_DOUBLE_EQ(list.height(), 220);
  EXPECT_DOUBLE_EQ(button.height(), 40);
  EXPECT_DOUBLE_EQ(link.height(), 34);
  EXPECT_DOUBLE_EQ(link.top(), button.bottom() + 12);
  // The quit link is as wide as the button above it, and its text is centred within that width,
  // which gives the two the same clickable span.
  EXPECT_DOUBLE_EQ(link.width(), button.width());
  EXPECT_NEAR(h::scene_rect(host.item("picker_exit_text")).center().x(), link.center().x(), 1);
  EXPECT_EQ(h::color_of(host.item("add_account_button"), "border.color"), QColor(colors::kBlue));
  auto plus = h::scene_rect(host.item("picker_add_plus"));
  auto label = h::scene_rect(host.item("picker_add_label"));
  EXPECT_NEAR(label.left() - plus.right(), 8, 0.5);
  // The plus sign and the label are centred as a pair with 8 px between them. Checking the label
  // alone would give a centre that lies to the right of the button's.
  EXPECT_NEAR((plus.left() + label.right()) / 2, button.center().x(), 1);
  // Too short a window: the spacer goes first, the list keeps 220.
  host.root()->setHeight(300);
  h::polish();
  EXPECT_DOUBLE_EQ(h::scene_rect(host.item("account_list")).height(), 220);
  EXPECT_DOUBLE_EQ(host.item("picker_spacer")->height(), 0);
}

// The dialogs' push button: the label centred in bold white, the face colour the user gives (its
// changes animated), clicks while enabled only, the grey label and the arrow while disabled, and
// only the label seen by accessibility.
TEST(Components, DialogButtonStatesAndClicks) {
  h::ComponentHost host(
      QStringLiteral("controls/DialogButton.qml"),
      {{"objectName", "ok"}, {"text", "Concluir"}, {"background", colors::name<colors::kBlue>}},
      {150, 38});
  auto* button = host.root();
  // The child names are built from the button's own objectName: "ok" gives ok_label and ok_area.
  // Several buttons in one dialog can thus be told apart.
  auto* label = host.item("ok_label");
  auto* area = host.item("ok_area");
  QSignalSpy clicked(button, SIGNAL(clicked()));
  EXPECT_DOUBLE_EQ(button->property("radius").toDouble(), 6);
  EXPECT_DOUBLE_EQ(button->implicitHeight(), 38);
  EXPECT_GE(button->implicitWidth(), 150);
  EXPECT_EQ(h::text_of(label), QStringLiteral("Concluir"));
  EXPECT_EQ(label->property("font").value<QFont>().pixelSize(), 15);
  EXPECT_EQ(label->property("font").value<QFont>().weight(), 700);
  // The label's centre is that of the 150 x 38 button: 75 across and 19 down.
  EXPECT_DOUBLE_EQ(h::scene_rect(label).center().x(), 75);
  EXPECT_DOUBLE_EQ(h::scene_rect(label).center().y(), 19);
  // Even the first face colour is waited for, because the colour is animated and may not be in
  // place when the component has just been created.
  EXPECT_TRUE(h::wait_until([&] { return h::color_of(button) == QColor(colors::kBlue); }));
  EXPECT_EQ(h::color_of(label), QColor(colors::kWhite));
  EXPECT_EQ(area->property("cursorShape").toInt(), Qt::PointingHandCursor);
  EXPECT_EQ(h::accessible_role(label), QAccessible::StaticText);
  EXPECT_EQ(h::accessible_text(label), QStringLiteral("Concluir"));
  // The button itself is no accessible node, so its caption is met once, as the static text of the
  // label.
  EXPECT_FALSE(h::is_accessible(button));

  h::click(label);  // the label takes no pointer input: the face's touch area gets it
  EXPECT_EQ(clicked.count(), 1);

  // A new face colour is reached through the animation, not at once.
  host.set("background", QColor(colors::kGreen));
  // This check has to come straight after the assignment, while the animation has not yet arrived.
  // Waiting first would make it fail.
  EXPECT_NE(h::color_of(button), QColor(colors::kGreen));
  EXPECT_TRUE(h::wait_until([&] { return h::color_of(button) == QColor(colors::kGreen); }));

  host.set("enabled", false);
  h::click(button);
  // The count stays at 1 from the earlier click. The spy is not cleared, so the click after
  // enabling the button again brings it to 2.
  EXPECT_EQ(clicked.count(), 1);
  EXPECT_EQ(h::color_of(label), QColor(colors::kMuted));
  EXPECT_EQ(area->property("cursorShape").toInt(), Qt::ArrowCursor);
  host.set("enabled", true);
  h::click(button);
  EXPECT_EQ(clicked.count(), 2);

  // A long label widens the button past its minimum width.
  host.set("text", QStringLiteral("Um texto bem mais longo que o botão"));
  EXPECT_GT(button->implicitWidth(), label->implicitWidth());
}

// The library-folder row as QML reads it: every field a role of its name.
TEST(RowModel, LibraryFolderRowRoles) {
  ui::RowModel<ui::LibraryFolderItem> model;
  // The row is built by position, so these values follow the member order of the struct, while the
  // checks below go by role name. Swapping two string members would compile and show up only
  // there.
  model.set_rows(
      {{"12.5 GB", "2 jogo(s): A, B", "Jogos", "/srv/jogos", "100.0 GB", 2, 0.875f, true}});
  const auto row = model.get(0);
  EXPECT_EQ(row.value("free_space").toString(), QStringLiteral("12.5 GB"));
  EXPECT_EQ(row.value("games_text").toString(), QStringLiteral("2 jogo(s): A, B"));
  EXPECT_EQ(row.value("label").toString(), QStringLiteral("Jogos"));
  EXPECT_EQ(row.value("path").toString(), QStringLiteral("/srv/jogos"));
  EXPECT_EQ(row.value("total_space").toString(), QStringLiteral("100.0 GB"));
  EXPECT_EQ(row.value("game_count").toInt(), 2);
  // The fraction agrees with the two texts, since (100 - 12.5) / 100 = 0.875, but it is passed in
  // and not computed from them. It is 7/8, which a float holds exactly.
  EXPECT_FLOAT_EQ(row.value("used_fraction").toFloat(), 0.875f);
  EXPECT_TRUE(row.value("is_default").toBool());
}

}  // namespace
