// The store's small components offscreen: the platform chip's sizes and states, the filter chip,
// the tab button (the store's text link: size, centring, colours, clicks), the empty-state
// texts and the price tag's variants.
#include <QFont>
#include <QImage>
#include <QQmlProperty>
#include <QQuickItem>
#include <QSignalSpy>
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/ui/animation_clock.h"
#include "support/ui/harness.h"
#include "ui/theme_colors.h"

namespace h = halvotest::ui;
namespace colors = halvolauncher::ui::colors;

int main(int argc, char** argv) { return h::run_ui_tests(argc, argv); }

namespace {

// Each text's pixel size, weight and colour, elided at the right on one line.
struct OneLineText {
  QQuickItem* text;
  int size;
  int weight;
  const char* colour;
};
void expect_one_line_texts(std::initializer_list<OneLineText> texts) {
  for (const auto& t : texts) {
    const QFont font = t.text->property("font").value<QFont>();
    EXPECT_EQ(font.pixelSize(), t.size);
    EXPECT_EQ(font.weight(), t.weight);
    EXPECT_EQ(h::color_of(t.text), QColor(t.colour));
    EXPECT_EQ(t.text->property("elide").toInt(), Qt::ElideRight);
    EXPECT_EQ(t.text->property("lineCount").toInt(), 1);
  }
}

TEST(LibraryPlatformChip, SizesAndStates) {
  struct Case {
    QString text;
    bool has_icon;
    double extra;  // width beyond the word's own
  } cases[] = {{"WINDOWS", false, 16}, {"LINUX", true, 11 + 6 + 16}, {"", true, 11 + 6 + 16}};
  for (const auto& c : cases) {
    h::ComponentHost host(QStringLiteral("pages/library/LibraryPlatformChip.qml"),
                          {{"text", c.text}, {"has_icon", c.has_icon}}, {200, 24});
    ASSERT_NE(host.root(), nullptr);
    auto* word = host.item("platform_chip_text");
    // The row layout rounds the word's width up to a whole pixel.
    EXPECT_NEAR(host.root()->implicitWidth(), word->implicitWidth() + c.extra, 1)
        << c.text.toStdString();
    EXPECT_DOUBLE_EQ(host.root()->implicitHeight(), 24);
    EXPECT_EQ(h::find_item(host.root(), "platform_chip_icon") != nullptr, c.has_icon);
  }
  h::ComponentHost host(QStringLiteral("pages/library/LibraryPlatformChip.qml"),
                        {{"text", "LINUX"}}, {0, 0});
  host.root()->setWidth(host.root()->implicitWidth());
  h::polish();
  auto* word = host.item("platform_chip_text");
  EXPECT_NEAR(h::scene_rect(word).x() - h::scene_rect(host.root()).x(), 8, 0.5);
  EXPECT_EQ(h::color_of(host.root()), QColor(colors::kLine));
  EXPECT_EQ(h::color_of(host.root(), "border.color"), QColor(colors::kBlue));
  EXPECT_EQ(h::color_of(word), QColor(colors::kWhite));
  host.set("active", false);
  h::polish();
  EXPECT_EQ(h::color_of(host.root()), QColor(colors::kBar));
  EXPECT_EQ(h::color_of(host.root(), "border.color"), QColor(colors::kBorderStrong));
  EXPECT_EQ(h::color_of(word), QColor(colors::kMuted));
  EXPECT_EQ(h::accessible_text(word), QStringLiteral("LINUX"));
}

TEST(StoreFilterChip, SizeSelectionAndClick) {
  h::ComponentHost host(QStringLiteral("pages/store/home/StoreFilterChip.qml"), {{"label", "RPG"}},
                        {0, 0});
  auto* text = host.item("store_filter_chip_text");
  EXPECT_DOUBLE_EQ(host.root()->implicitWidth(), text->implicitWidth() + 20);
  EXPECT_DOUBLE_EQ(host.root()->implicitHeight(), 24);
  EXPECT_EQ(h::color_of(host.root()), QColor(colors::kPressed));
  host.set("selected", true);
  h::polish();
  EXPECT_EQ(h::color_of(host.root()), QColor::fromRgba(colors::kBlueA26));
  EXPECT_EQ(h::color_of(host.root(), "border.color"), QColor(colors::kBlue));
}

// The chip's look in each state (selection wins over hover), its exact size for an empty, a
// short and a long label (never shortened or wrapped), the centred one-line label and a click
// anywhere on it, its padding included.
TEST(StoreFilterChip, LooksSizesAndClicksTable) {
  struct Look {
    bool selected, hovered;
    QColor background, border;
  } looks[] = {
      {false, false, QColor(colors::kPressed), QColor(0, 0, 0, 0)},
      {false, true, QColor(colors::kPressed), QColor(colors::kMuted)},
      {true, false, QColor::fromRgba(colors::kBlueA26), QColor(colors::kBlue)},
      {true, true, QColor::fromRgba(colors::kBlueA26), QColor(colors::kBlue)},
  };
  for (const QString& label :
       {QString(), QStringLiteral("RPG"),
        QStringLiteral("Simulação de corrida em mundo aberto cooperativo")}) {
    SCOPED_TRACE(label.toStdString());
    // The chip's own size, then the chip shown at that size.
    QSizeF natural;
    {
      h::ComponentHost probe(QStringLiteral("pages/store/home/StoreFilterChip.qml"),
                             {{"label", label}}, {0, 0});
      natural = {probe.root()->implicitWidth(), probe.root()->implicitHeight()};
    }
    h::ComponentHost host(QStringLiteral("pages/store/home/StoreFilterChip.qml"),
                          {{"label", label}}, natural);
    auto* chip = host.root();
    auto* text = host.item("store_filter_chip_text");
    EXPECT_DOUBLE_EQ(natural.width(), text->implicitWidth() + 20);
    EXPECT_DOUBLE_EQ(natural.height(), 24);
    if (label.isEmpty()) {
      EXPECT_DOUBLE_EQ(natural.width(), 20);
    }
    EXPECT_DOUBLE_EQ(chip->property("radius").toDouble(), 12);
    EXPECT_DOUBLE_EQ(QQmlProperty::read(chip, "border.width").toDouble(), 1);
    EXPECT_DOUBLE_EQ(text->width(), text->implicitWidth());
    EXPECT_DOUBLE_EQ(text->x(), (chip->width() - text->width()) / 2);
    EXPECT_DOUBLE_EQ(text->y(), (24 - text->height()) / 2);
    EXPECT_EQ(text->property("lineCount").toInt(), 1);
    EXPECT_EQ(text->property("elide").toInt(), Qt::ElideNone);
    const QFont font = text->property("font").value<QFont>();
    EXPECT_EQ(font.pixelSize(), 11);
    EXPECT_EQ(font.weight(), QFont::Normal);
    EXPECT_EQ(h::color_of(text), QColor(colors::kLight));
    EXPECT_EQ(h::accessible_text(text), label);
    auto* area = host.item("store_filter_chip_area");
    EXPECT_EQ(h::scene_rect(area), h::scene_rect(chip));
    EXPECT_EQ(area->property("cursorShape").toInt(), Qt::PointingHandCursor);
    for (const auto& l : looks) {
      SCOPED_TRACE(std::to_string(&l - looks));
      host.set("selected", l.selected);
      if (l.hovered) {
        h::hover(chip);
      } else {
        h::hover_away(host.window());
      }
      h::polish();
      EXPECT_EQ(h::color_of(chip), l.background);
      const QColor border = h::color_of(chip, "border.color");
      EXPECT_EQ(border.alpha() == 0 ? QColor(0, 0, 0, 0) : border, l.border);
    }
    QSignalSpy clicked(chip, SIGNAL(clicked()));
    h::click(chip, {3, 12});  // the left padding
    EXPECT_EQ(clicked.count(), 1);
  }
}

// The platform marks: only the supported ones exist, Windows first, packed from the left 6 px
// apart at `icon_size` square, centred in a taller row, grey, graphics without a name; the row
// asks for exactly their width and nothing without a mark.
TEST(StorePlatformIcons, PresenceOrderSizesAndCentring) {
  struct Case {
    bool windows, linux_;
    double size, row_height;
    double windows_x, linux_x, width;  // -1: absent
  } cases[] = {
      {false, false, 13, 13, -1, -1, 0}, {false, true, 13, 13, -1, 0, 13},
      {true, false, 13, 13, 0, -1, 13},  {true, true, 13, 13, 0, 19, 32},
      {true, true, 15, 15, 0, 21, 36},   {true, true, 13, 28, 0, 19, 32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(&c - cases));
    QVariantMap props{{"supports_windows", c.windows}, {"supports_linux", c.linux_}};
    if (c.size != 13) props.insert("icon_size", c.size);
    h::ComponentHost host(QStringLiteral("pages/store/shared/StorePlatformIcons.qml"), props,
                          {100, c.row_height});
    EXPECT_DOUBLE_EQ(host.root()->implicitWidth(), c.width);
    const auto row = h::scene_rect(host.root());
    for (const auto& [name, x] : {std::pair{"platform_icon_windows", c.windows_x},
                                  std::pair{"platform_icon_linux", c.linux_x}}) {
      SCOPED_TRACE(name);
      auto* icon = h::find_item(host.root(), name);
      ASSERT_EQ(icon != nullptr, x >= 0);
      if (icon == nullptr) continue;
      const auto r = h::scene_rect(icon);
      EXPECT_DOUBLE_EQ(r.x() - row.x(), x);
      EXPECT_DOUBLE_EQ(r.width(), c.size);
      EXPECT_DOUBLE_EQ(r.height(), c.size);
      EXPECT_DOUBLE_EQ(r.y() - row.y(), (c.row_height - c.size) / 2);
      EXPECT_EQ(h::color_of(icon), QColor(colors::kIdle));
      EXPECT_EQ(h::accessible_role(icon), QAccessible::Graphic);
      EXPECT_EQ(h::accessible_text(icon), QString());
    }
  }
  // A flag turned off removes its mark and moves the other to the left edge.
  h::ComponentHost host(QStringLiteral("pages/store/shared/StorePlatformIcons.qml"),
                        {{"supports_windows", true}, {"supports_linux", true}}, {100, 13});
  host.set("supports_windows", false);
  h::polish();
  EXPECT_EQ(h::find_item(host.root(), "platform_icon_windows"), nullptr);
  EXPECT_DOUBLE_EQ(h::scene_rect(host.item("platform_icon_linux")).x(),
                   h::scene_rect(host.root()).x());
}

namespace {

QImage solid(int w, int h, QColor c) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(c);
  return image;
}

// Whether a grabbed colour is within 3 of each channel of `want` (the gradient is rasterised).
bool close_to(QColor got, QColor want) {
  return std::abs(got.red() - want.red()) <= 3 && std::abs(got.green() - want.green()) <= 3 &&
         std::abs(got.blue() - want.blue()) <= 3;
}

// The 135 degree gradient kPressed, kHover at 0.55, kBackdrop at t along the box's diagonal.
QColor cover_gradient_at(double t) {
  const auto mix = [](int a, int b, double f) {
    return static_cast<int>(std::lround(a + (b - a) * f));
  };
  const int v = t <= 0.55 ? mix(0x2b, 0x1b, t / 0.55) : mix(0x1b, 0x0e, (t - 0.55) / 0.45);
  return QColor(v, v, v);
}

}  // namespace

// The cover box: the diagonal gradient behind everything (equal along the other diagonal), the
// title 8 px inside, wrapped and centred, cut equally at both ends when taller than the box; a
// picture covers the box, hides the title and is a graphic without a name.
TEST(StoreGameCoverBox, GradientTitleAndPicture) {
  h::ComponentHost host(QStringLiteral("pages/store/shared/StoreGameCoverBox.qml"), {{"title", ""}},
                        {100, 100});
  const QImage shot = h::grab(host.window());
  const struct {
    QPointF at;
    double t;
  } samples[] = {{{2, 2}, 0.02}, {{30, 30}, 0.3}, {{50, 50}, 0.5}, {{98, 2}, 0.5},
                 {{2, 98}, 0.5}, {{70, 70}, 0.7}, {{97, 97}, 0.97}};
  for (const auto& s : samples) {
    SCOPED_TRACE(s.t);
    const QColor got = h::pixel(shot, s.at);
    EXPECT_TRUE(close_to(got, cover_gradient_at(s.t))) << got.name().toStdString();
  }
  EXPECT_TRUE(host.item("cover_box_clip")->clip());
  for (const QString& title :
       {QStringLiteral("Nebula Drift"),
        QStringLiteral("Um título muito longo que quebra em várias linhas "
                       "dentro da caixa de capa até passar da altura dela")}) {
    SCOPED_TRACE(title.toStdString());
    host.set("title", title);
    h::polish();
    auto* text = host.item("cover_box_title");
    EXPECT_TRUE(text->isVisible());
    EXPECT_DOUBLE_EQ(text->x(), 8);
    EXPECT_DOUBLE_EQ(text->width(), 84);
    EXPECT_DOUBLE_EQ(text->y(), (100 - text->height()) / 2);
    EXPECT_EQ(text->property("horizontalAlignment").toInt(), Qt::AlignHCenter);
    EXPECT_EQ(text->property("font").value<QFont>().weight(), QFont::Black);
    EXPECT_EQ(h::color_of(text), QColor(colors::kLight));
    EXPECT_EQ(h::accessible_text(text), title);
  }
  EXPECT_LT(host.item("cover_box_title")->y(), 0);  // the long title is cut at both ends
  host.set("image", solid(40, 10, Qt::red));
  h::polish();
  EXPECT_FALSE(host.item("cover_box_title")->isVisible());
  auto* picture = host.item("cover_box_image");
  EXPECT_TRUE(picture->isVisible());
  EXPECT_EQ(h::scene_rect(picture), h::scene_rect(host.root()));
  EXPECT_EQ(h::accessible_role(picture), QAccessible::Graphic);
  EXPECT_EQ(h::accessible_text(picture), QString());
  const QImage covered = h::grab(host.window());
  for (const QPointF& at : {QPointF(2, 50), QPointF(50, 2), QPointF(97, 97)}) {
    EXPECT_EQ(h::pixel(covered, at), QColor(Qt::red));  // a wide picture covers a square box
  }
}

// The featured grid: cells of ((W x 0.38 - 42) / 2) x 9 / 16 high in two columns 6 px apart,
// the grid 2 H + 6 high; a cell with its screenshot shows it as a nameless graphic, the others
// only the bare gradient (no title text).
TEST(StoreFeaturedScreenshotGrid, CellsPicturesAndBareGradients) {
  const double W = 1232;
  const double H = (W * 0.38 - 42) * 0.5 * 9 / 16;
  const QVariantMap game{{"screenshot_1_image", solid(320, 180, Qt::blue)}};
  h::ComponentHost host(QStringLiteral("pages/store/shelves/StoreFeaturedScreenshotGrid.qml"),
                        {{"content_width", W}}, {400, 2 * H + 6});
  EXPECT_NEAR(host.root()->implicitHeight(), 2 * H + 6, 1e-3);
  const double column = (400 - 6) / 2.0;
  host.set("game", game);  // a row arrives the way the window's state hands it over
  h::polish();
  const QImage shot = h::grab(host.window());
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    auto* cell = host.item(("featured_screenshot_" + std::to_string(i + 1)).c_str());
    const auto r = h::scene_rect(cell);
    EXPECT_DOUBLE_EQ(r.x(), (i % 2) * (column + 6));
    EXPECT_NEAR(r.y(), (i / 2) * (H + 6), 1e-3);
    EXPECT_DOUBLE_EQ(r.width(), column);
    EXPECT_NEAR(r.height(), H, 1e-3);
    auto* picture = h::find_item(cell, "cover_box_image");
    auto* title = h::find_item(cell, "cover_box_title");
    EXPECT_EQ(h::text_of(title), QString());
    if (i == 0) {
      EXPECT_TRUE(picture->isVisible());
      EXPECT_EQ(h::accessible_role(picture), QAccessible::Graphic);
      EXPECT_EQ(h::accessible_text(picture), QString());
      EXPECT_EQ(h::pixel(shot, r.center()), QColor(Qt::blue));
      continue;
    }
    EXPECT_FALSE(picture->isVisible());
    // Along the cell's diagonal the gradient runs from kPressed towards kBackdrop.
    const QPointF top_left = r.topLeft() + QPointF(4, 4);
    const QPointF bottom_right = r.bottomRight() - QPointF(4, 4);
    EXPECT_GT(h::pixel(shot, top_left).red(), h::pixel(shot, r.center()).red());
    EXPECT_GT(h::pixel(shot, r.center()).red(), h::pixel(shot, bottom_right).red());
    EXPECT_TRUE(close_to(h::pixel(shot, r.center()), cover_gradient_at(0.5)));
  }
}

TEST(StoreEmptyState, Texts) {
  struct Case {
    bool loaded;
    QString error;
    QString text;
  } cases[] = {{false, "", QString::fromUtf8("Carregando a loja…")},
               {true, "", "Nenhum jogo encontrado."},
               {false, QString::fromUtf8("Resposta inválida da loja"),
                QString::fromUtf8("Resposta inválida da loja")}};
  for (const auto& c : cases) {
    h::ComponentHost host(QStringLiteral("pages/store/home/StoreAllGamesEmptyState.qml"),
                          {{"loaded", c.loaded}, {"error_text", c.error}}, {600, 70});
    EXPECT_EQ(h::text_of(host.root()), c.text);
    EXPECT_EQ(h::accessible_text(host.root()), c.text);
  }
}

TEST(StorePriceTag, Variants) {
  struct Case {
    QVariantMap game;
    QString price;  // empty: no price text shown
    bool soon, discount;
  } cases[] = {
      {{{"price_cents", 0}, {"price_text", QString::fromUtf8("GRÁTIS")}}, "Gratuito", false, false},
      {{{"price_cents", 4990}, {"price_text", "R$ 49,90"}}, "R$ 49,90", false, false},
      {{{"price_cents", 4990},
        {"price_text", "R$ 49,90"},
        {"discount_percent", 20},
        {"original_price_text", "R$ 62,40"}},
       "R$ 49,90",
       false,
       true},
      {{{"price_cents", 7990}, {"price_text", "R$ 79,90"}, {"coming_soon", true}}, "", true, false},
  };
  for (const auto& c : cases) {
    h::ComponentHost host(QStringLiteral("pages/store/shared/StorePriceTag.qml"),
                          {{"game", c.game}}, {160, 30});
    // Each piece exists only while its condition holds.
    EXPECT_EQ(h::find_item(host.root(), "coming_soon_badge") != nullptr, c.soon);
    EXPECT_EQ(h::find_item(host.root(), "discount_badge") != nullptr, c.discount);
    EXPECT_EQ(h::find_item(host.root(), "sale_box") != nullptr, c.discount);
    if (!c.price.isEmpty()) {
      EXPECT_EQ(h::text_of(host.item("price_text")), c.price);
    }
    h::grab(host.window(), "store_price_tag_" + std::to_string(&c - cases));
  }
}

// The pieces' sizes, fonts and colours in both variants, all at the tag's top edge and touching
// in a row packed against the tag's right edge: badges as wide as their text plus 14 ("EM
// BREVE") or 10 (discount), the sale box 7 px wider than its longer line on each side with both
// lines right-aligned and centred together in its height, the plain price as high as the tag.
TEST(StorePriceTag, PieceSizesFontsAndColours) {
  const QVariantMap soon{{"coming_soon", true},
                         {"discount_percent", 30},
                         {"price_cents", 4990},
                         {"price_text", "R$ 49,90"}};
  const QVariantMap sale{{"discount_percent", 25},
                         {"price_cents", 4492},
                         {"price_text", "R$ 44,92"},
                         {"original_price_text", "R$ 59,90"}};
  const QVariantMap priced{{"price_cents", 4990}, {"price_text", "R$ 49,90"}};
  const QVariantMap free{{"price_cents", 0}, {"price_text", QString::fromUtf8("GRÁTIS")}};
  struct Piece {
    const char* box;   // null: the text stands alone
    const char* text;  // under the box
    double pad;        // box width - text width; -1: no box width rule
    double height;     // box height; -1: the tag's height
    int size, weight;
    const char* color;
    const char* box_color;
  };
  struct Case {
    QVariantMap game;
    bool large;
    std::vector<Piece> pieces;  // left to right
  } cases[] = {
      {soon,
       false,
       {{"coming_soon_badge", "coming_soon_text", 14, 20, 10, 800, colors::name<colors::kAmber>,
         colors::name<colors::kPressed>}}},
      {soon,
       true,
       {{"coming_soon_badge", "coming_soon_text", 14, 26, 11, 800, colors::name<colors::kAmber>,
         colors::name<colors::kPressed>}}},
      {sale,
       false,
       {{"discount_badge", "discount_text", 10, 24, 12, 900, colors::name<colors::kWhite>,
         colors::name<colors::kGreenDark>},
        {"sale_box", "price_text", -1, 24, 11, 800, colors::name<colors::kWhite>,
         colors::name<colors::kPressed>}}},
      {sale,
       true,
       {{"discount_badge", "discount_text", 10, 34, 15, 900, colors::name<colors::kWhite>,
         colors::name<colors::kGreenDark>},
        {"sale_box", "price_text", -1, 34, 13, 800, colors::name<colors::kWhite>,
         colors::name<colors::kPressed>}}},
      {priced,
       false,
       {{nullptr, "price_text", -1, -1, 12, 800, colors::name<colors::kWhite>, nullptr}}},
      {priced,
       true,
       {{nullptr, "price_text", -1, -1, 15, 800, colors::name<colors::kWhite>, nullptr}}},
      {free,
       false,
       {{nullptr, "price_text", -1, -1, 12, 800, colors::name<colors::kGreen>, nullptr}}},
      {free,
       true,
       {{nullptr, "price_text", -1, -1, 15, 800, colors::name<colors::kGreen>, nullptr}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(&c - cases));
    h::ComponentHost host(QStringLiteral("pages/store/shared/StorePriceTag.qml"),
                          {{"game", c.game}, {"large", c.large}}, {200, 40});
    const auto tag = h::scene_rect(host.root());
    double right = tag.right();
    for (auto p = c.pieces.rbegin(); p != c.pieces.rend(); ++p) {
      SCOPED_TRACE(p->text);
      QQuickItem* box = p->box ? host.item(p->box) : nullptr;
      auto* text = h::find_item(box ? box : host.root(), p->text);
      ASSERT_NE(text, nullptr);
      const QFont font = text->property("font").value<QFont>();
      EXPECT_EQ(font.pixelSize(), p->size);
      EXPECT_EQ(font.weight(), p->weight);
      EXPECT_EQ(h::color_of(text), QColor(p->color));
      EXPECT_EQ(h::accessible_text(text), h::text_of(text));
      const auto outer = h::scene_rect(box ? box : text);
      EXPECT_DOUBLE_EQ(outer.right(), right);
      EXPECT_DOUBLE_EQ(outer.y(), tag.y());
      EXPECT_DOUBLE_EQ(outer.height(), p->height < 0 ? tag.height() : p->height);
      right = outer.x();
      if (!box) {
        EXPECT_DOUBLE_EQ(outer.width(), text->implicitWidth());
        EXPECT_EQ(text->property("verticalAlignment").toInt(), Qt::AlignVCenter);
        continue;
      }
      EXPECT_EQ(h::color_of(box), QColor(p->box_color));
      const auto inner = h::scene_rect(text);
      if (p->pad >= 0) {
        EXPECT_DOUBLE_EQ(outer.width(), text->implicitWidth() + p->pad);
        EXPECT_DOUBLE_EQ(inner.center().x(), outer.center().x());
        EXPECT_DOUBLE_EQ(inner.center().y(), outer.center().y());
        EXPECT_EQ(box->property("radius").toDouble(), 3);
        continue;
      }
      // The sale box: the old price (9 px, grey, plain) above the new one, both right-aligned.
      auto* old_price = host.item("original_price");
      EXPECT_EQ(h::text_of(old_price), "R$ 59,90");
      EXPECT_EQ(h::text_of(text), "R$ 44,92");
      EXPECT_EQ(old_price->property("font").value<QFont>().pixelSize(), 9);
      EXPECT_EQ(old_price->property("font").value<QFont>().weight(), QFont::Normal);
      EXPECT_FALSE(old_price->property("font").value<QFont>().strikeOut());
      EXPECT_EQ(h::color_of(old_price), QColor(colors::kMuted));
      EXPECT_EQ(box->property("radius").toDouble(), 0);
      const auto upper = h::scene_rect(old_price);
      EXPECT_DOUBLE_EQ(outer.width(),
                       std::max(old_price->implicitWidth(), text->implicitWidth()) + 14);
      for (const auto& line : {upper, inner}) {
        EXPECT_DOUBLE_EQ(line.x(), outer.x() + 7);
        EXPECT_DOUBLE_EQ(line.right(), outer.right() - 7);
      }
      EXPECT_EQ(old_price->property("horizontalAlignment").toInt(), Qt::AlignRight);
      EXPECT_EQ(text->property("horizontalAlignment").toInt(), Qt::AlignRight);
      EXPECT_DOUBLE_EQ(inner.y(), upper.bottom());
      EXPECT_DOUBLE_EQ(upper.y() - outer.y(), outer.bottom() - inner.bottom());
    }
  }
  // Start alignment packs the row against the left edge.
  h::ComponentHost start(QStringLiteral("pages/store/shared/StorePriceTag.qml"),
                         {{"game", sale}, {"alignment", int(Qt::AlignLeft)}}, {200, 40});
  EXPECT_DOUBLE_EQ(h::scene_rect(start.item("discount_badge")).x(),
                   h::scene_rect(start.root()).x());
  // Another row swaps the pieces: the sale pieces go, the plain price packs to the right edge.
  start.set("game", priced);
  start.set("alignment", int(Qt::AlignRight));
  h::polish();
  EXPECT_EQ(h::find_item(start.root(), "discount_badge"), nullptr);
  EXPECT_EQ(h::find_item(start.root(), "sale_box"), nullptr);
  EXPECT_DOUBLE_EQ(h::scene_rect(start.item("price_text")).right(),
                   h::scene_rect(start.root()).right());
}
}  // namespace

namespace {

// The store's text link: as wide as its label, the label centred at any height, the whole
// link clickable, blue while active or hovered; an empty label gives nothing to click.
TEST(StoreTabButton, SizeCentringColoursAndClicks) {
  struct Case {
    QString label;
    double height;
    bool active;
  } cases[] = {{"Loja", 44, false}, {"← Voltar", 60, false}, {"Lista de desejos (3)", 44, true}};
  for (const auto& c : cases) {
    h::ComponentHost host(QStringLiteral("pages/store/shared/StoreTabButton.qml"),
                          {{"label", c.label}, {"active", c.active}}, {200, 70});
    auto* root = host.root();
    ASSERT_NE(root, nullptr);
    auto* text = host.item("store_tab_text");
    root->setWidth(root->implicitWidth());
    root->setHeight(c.height);
    h::polish();
    const std::string name = c.label.toStdString();
    EXPECT_DOUBLE_EQ(root->implicitWidth(), text->implicitWidth()) << name;
    const auto box = h::scene_rect(root);
    const auto label = h::scene_rect(text);
    EXPECT_NEAR(label.center().y(), box.center().y(), 0.5) << name;
    EXPECT_NEAR(label.center().x(), box.center().x(), 0.5) << name;
    const QFont font = text->property("font").value<QFont>();
    EXPECT_EQ(font.pixelSize(), 12) << name;
    EXPECT_EQ(static_cast<int>(font.weight()), 800) << name;
    EXPECT_EQ(h::accessible_role(text), QAccessible::StaticText) << name;
    EXPECT_EQ(h::accessible_text(text), c.label) << name;
    EXPECT_EQ(h::color_of(text),
              QColor(c.active ? colors::name<colors::kBlueLight> : colors::name<colors::kIdle>))
        << name;

    // Hover lights it; leaving keeps an active link lit.
    h::hover(root, {root->width() / 2, c.height - 2});
    h::polish();
    EXPECT_EQ(h::color_of(text), QColor(colors::kBlueLight)) << name;
    h::hover_away(host.window());
    h::polish();
    EXPECT_EQ(h::color_of(text),
              QColor(c.active ? colors::name<colors::kBlueLight> : colors::name<colors::kIdle>))
        << name;

    // A click anywhere in its height raises clicked.
    QSignalSpy clicked(root, SIGNAL(clicked()));
    h::click(root, {root->width() / 2, c.height - 2});
    EXPECT_EQ(clicked.count(), 1) << name;
  }
  h::ComponentHost empty(QStringLiteral("pages/store/shared/StoreTabButton.qml"), {{"label", ""}},
                         {0, 0});
  empty.root()->setWidth(empty.root()->implicitWidth());
  EXPECT_DOUBLE_EQ(empty.root()->implicitWidth(), 0);
  EXPECT_DOUBLE_EQ(empty.item("store_tab_area")->width(), 0);
}

}  // namespace

namespace {

// The visible accessible elements under `root`, in tree order: role and name.
void collect_accessible(QQuickItem* node, std::vector<std::pair<int, QString>>& out) {
  if (!node->isVisible()) return;
  if (h::is_accessible(node)) out.emplace_back(h::accessible_role(node), h::accessible_text(node));
  for (auto* child : node->childItems()) collect_accessible(child, out);
}
std::vector<std::pair<int, QString>> accessible_elements(QQuickItem* root) {
  std::vector<std::pair<int, QString>> out;
  collect_accessible(root, out);
  return out;
}

const QString kLongTitle =
    QStringLiteral("Crônicas da Fronteira Esquecida: Edição Definitiva do Colecionador");

// The store game row's roles each card takes, at what a row without them shows (no pictures).
const QVariantMap kPosterRoles{
    {"cover_image", QVariant()}, {"banner_image", QVariant()}, {"title", ""},
    {"coming_soon", false},      {"release_date", ""},         {"price_text", ""}};
const QVariantMap kPriceRoles{{"coming_soon", false},
                              {"discount_percent", 0},
                              {"price_cents", 0},
                              {"price_text", ""},
                              {"original_price_text", ""}};
QVariantMap with(QVariantMap roles, const QVariantMap& more) {
  for (auto it = more.begin(); it != more.end(); ++it) roles[it.key()] = it.value();
  return roles;
}
const QVariantMap kReleaseRoles = with(kPriceRoles, {{"title", ""},
                                                     {"genres_text", ""},
                                                     {"thumbnail_url", ""},
                                                     {"banner_url", ""},
                                                     {"thumbnail_image", QVariant()},
                                                     {"banner_image", QVariant()},
                                                     {"supports_windows", false},
                                                     {"supports_linux", false}});
const QVariantMap kGameRowRoles = with(kPriceRoles, {{"game_id", ""},
                                                     {"title", ""},
                                                     {"genres_text", ""},
                                                     {"thumbnail_image", QVariant()},
                                                     {"banner_image", QVariant()},
                                                     {"supports_windows", false},
                                                     {"supports_linux", false},
                                                     {"release_date", ""},
                                                     {"owned", false},
                                                     {"wishlisted", false}});

// Shows another row on a hosted card: every role of `roles` takes the row's value or else its
// empty one (the pictures stay unset).
void show_row(const h::ComponentHost& host, const QVariantMap& roles, const QVariantMap& row) {
  const QVariantMap all = with(roles, row);
  for (auto it = all.begin(); it != all.end(); ++it)
    if (it.value().isValid()) host.set(it.key().toUtf8().constData(), it.value());
}

}  // namespace

// The poster card of "EM BREVE": 170 wide, the 170 x 255 cover framed at the top, the title 6 px
// below it (13 px, 800, white), the sub-line 6 px below the title (11 px, kIdle) with the
// release date, "Em breve" without one, or for a released game its price; one line each, elided.
TEST(StorePosterCard, GeometryFontsAndSubLineTexts) {
  h::ComponentHost host(QStringLiteral("pages/store/shelves/StorePosterCard.qml"), kPosterRoles,
                        {170, 320});
  const struct {
    bool coming_soon;
    const char* release_date;
    const char* price_text;
    const char* sub_line;
  } cases[] = {
      {true, "2026-03-01", "R$ 79,90", "2026-03-01"},
      {true, "", "R$ 79,90", "Em breve"},
      {true, "março de 2026, talvez no fim do mês se tudo correr bem", "", ""},
      {false, "2024-09-12", "GRÁTIS", "GRÁTIS"},
      {false, "", "R$ 19,99", "R$ 19,99"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.release_date + std::string("|") + c.price_text);
    show_row(host, kPosterRoles,
             {{"title", "Tides of Iron"},
              {"coming_soon", c.coming_soon},
              {"release_date", c.release_date},
              {"price_text", c.price_text}});
    h::polish();
    auto* title = host.item("poster_card_title");
    auto* sub = host.item("poster_card_subline");
    const QString want = *c.sub_line ? QString::fromUtf8(c.sub_line)
                                     : QString::fromUtf8(c.release_date);  // the long date
    EXPECT_EQ(h::text_of(sub), want);
    EXPECT_DOUBLE_EQ(host.root()->width(), 170);
    EXPECT_EQ(h::scene_rect(host.item("poster_card_frame")), QRectF(0, 0, 170, 255));
    EXPECT_EQ(h::scene_rect(host.item("poster_card_cover")), QRectF(0, 0, 170, 255));
    EXPECT_EQ(h::scene_rect(host.item("poster_card_area")), QRectF(0, 0, 170, 255));
    EXPECT_EQ(h::scene_rect(title).topLeft(), QPointF(0, 261));
    EXPECT_DOUBLE_EQ(title->width(), 170);
    EXPECT_DOUBLE_EQ(sub->y(), title->y() + title->height() + 6);
    EXPECT_DOUBLE_EQ(sub->width(), 170);
    EXPECT_DOUBLE_EQ(host.root()->implicitHeight(), sub->y() + sub->height());
    expect_one_line_texts({{title, 13, QFont::ExtraBold, colors::name<colors::kWhite>},
                           {sub, 11, QFont::Normal, colors::name<colors::kIdle>}});
  }
  // A long title is elided on screen and whole for accessibility tools.
  show_row(host, kPosterRoles, {{"title", kLongTitle}, {"price_text", "R$ 19,99"}});
  h::polish();
  EXPECT_TRUE(host.item("poster_card_title")->property("truncated").toBool());
  EXPECT_EQ(h::accessible_text(host.item("poster_card_title")), kLongTitle);
}

// The cover (its title placeholder here; the pictures arrive through the store's models, in
// the storefront's tests) cut to the frame's 8 px radius at all four corners under the frame's
// line, which is kBorder, kBorderStrong at once while the pointer is over the cover (not over the
// texts); only the cover raises `clicked`. An accessibility tool finds the placeholder's text,
// then the title and the sub-line, and nothing else of the card.
TEST(StorePosterCard, CoverFrameHoverClickAndAccessibility) {
  h::ComponentHost host(
      QStringLiteral("pages/store/shelves/StorePosterCard.qml"),
      with(kPosterRoles,
           {{"title", "Tides of Iron"}, {"coming_soon", true}, {"release_date", "2026-03-01"}}),
      {170, 320});
  const QImage shot = h::grab(host.window());
  const QColor outside = h::pixel(shot, {175, 5});
  for (const QPointF at :
       {QPointF(0.5, 0.5), QPointF(169.5, 0.5), QPointF(0.5, 254.5), QPointF(169.5, 254.5)})
    EXPECT_EQ(h::pixel(shot, at), outside) << at.x() << "," << at.y();
  EXPECT_NE(h::pixel(shot, {85, 20}), outside);
  EXPECT_EQ(h::text_of(h::find_item(host.item("poster_card_cover"), "cover_box_title")),
            "Tides of Iron");
  EXPECT_EQ(accessible_elements(host.root()),
            (std::vector<std::pair<int, QString>>{{QAccessible::StaticText, "Tides of Iron"},
                                                  {QAccessible::StaticText, "Tides of Iron"},
                                                  {QAccessible::StaticText, "2026-03-01"}}));
  auto* frame = host.item("poster_card_frame");
  EXPECT_DOUBLE_EQ(frame->property("radius").toDouble(), 8);
  EXPECT_DOUBLE_EQ(QQmlProperty::read(frame, "border.width").toDouble(), 1);
  EXPECT_EQ(h::color_of(frame).alpha(), 0);
  EXPECT_DOUBLE_EQ(host.item("poster_card_cover")->property("corner_radius").toDouble(), 8);
  EXPECT_EQ(host.item("poster_card_area")->property("cursorShape").toInt(), Qt::PointingHandCursor);
  QSignalSpy clicked(host.root(), SIGNAL(clicked()));
  const struct {
    const char* over;
    const char* border;
    int clicks;
  } pointer[] = {{"poster_card_title", colors::name<colors::kBorder>, 0},
                 {"poster_card_subline", colors::name<colors::kBorder>, 0},
                 {"poster_card_area", colors::name<colors::kBorderStrong>, 1}};
  for (const auto& p : pointer) {
    SCOPED_TRACE(p.over);
    h::hover(host.item(p.over));
    EXPECT_EQ(h::color_of(frame, "border.color"), QColor(p.border));  // no fade to wait for
    clicked.clear();
    h::click(host.item(p.over));
    EXPECT_EQ(clicked.count(), p.clicks);
  }
  h::hover_away(host.window());
  EXPECT_EQ(h::color_of(frame, "border.color"), QColor(colors::kBorder));
}

// The release card at content width 1000 (322.67 x 276.90): the 616:353 cover (its placeholder
// here) with its top corners cut to the card's 8 px radius, then 12 px in from each side the
// title (14 px, 800, white), 3 px below it the genres (11 px, kIdle) and 3 px below those the
// row of platforms and price, 6 px down, the price at the right edge; the card's 1 px line over
// the cover.
TEST(StoreReleaseCard, GeometryFontsCoverAndAccessibility) {
  const double cw = (1000.0 - 32) / 3;
  const double ch = cw * 353 / 616;
  h::ComponentHost host(QStringLiteral("pages/store/shelves/StoreReleaseCard.qml"), kReleaseRoles,
                        {cw, ch + 92});
  const struct {
    const char* genres;
    bool windows, linux;
    int discount;
  } cases[] = {
      {"Aventura · Ação", true, true, 0},
      {"", false, false, 20},
      {"RPG", false, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.genres);
    show_row(host, kReleaseRoles,
             {{"title", kLongTitle},
              {"genres_text", c.genres},
              {"supports_windows", c.windows},
              {"supports_linux", c.linux},
              {"price_cents", 4990},
              {"price_text", "R$ 49,90"},
              {"discount_percent", c.discount},
              {"original_price_text", "R$ 62,40"}});
    h::polish();
    auto* cover = host.item("release_card_cover");
    EXPECT_EQ(h::scene_rect(cover), QRectF(0, 0, cw, ch));
    auto* title = host.item("release_card_title");
    auto* genres = host.item("release_card_genres");
    auto* row = host.item("release_card_bottom_row");
    EXPECT_NEAR(h::scene_rect(title).x(), 12, 1e-9);
    EXPECT_NEAR(h::scene_rect(title).y(), ch + 12, 1e-9);
    for (auto* cell : {title, genres, row}) EXPECT_NEAR(cell->width(), cw - 24, 1e-9);
    EXPECT_NEAR(h::scene_rect(genres).y(), h::scene_rect(title).bottom() + 3, 1e-9);
    EXPECT_NEAR(h::scene_rect(row).y(), h::scene_rect(genres).bottom() + 3, 1e-9);
    EXPECT_EQ(h::text_of(genres), QString::fromUtf8(c.genres));
    EXPECT_GT(genres->height(), 0);  // an empty genre line keeps its place
    expect_one_line_texts({{title, 14, QFont::ExtraBold, colors::name<colors::kWhite>},
                           {genres, 11, QFont::Normal, colors::name<colors::kIdle>}});
    EXPECT_TRUE(title->property("truncated").toBool());
    // The row: both parts 6 px down and as tall as the taller of them; the price's pieces end
    // at the row's right edge whatever the platforms.
    auto* icons = h::find_item(row, "platform_icon_windows");
    EXPECT_EQ(icons != nullptr, c.windows);
    auto* tag = row->childItems().at(1);
    EXPECT_DOUBLE_EQ(tag->y(), 6);
    EXPECT_DOUBLE_EQ(row->height(), tag->implicitHeight() + 6);
    const QString last_piece = c.discount ? "sale_box" : "price_text";
    EXPECT_NEAR(h::scene_rect(h::find_item(tag, last_piece)).right(), h::scene_rect(row).right(),
                0.01);
    // Pixels: the cover's top corners cut, its bottom ones square.
    const QImage shot = h::grab(host.window());
    const QColor outside = h::pixel(shot, {cw + 5, 5});
    EXPECT_EQ(h::pixel(shot, {0.5, 0.5}), outside);
    EXPECT_EQ(h::pixel(shot, {cw - 0.5, 0.5}), outside);
    for (const QPointF at : {QPointF(1.5, ch - 1.5), QPointF(cw - 1.5, ch - 1.5)}) {
      const QColor got = h::pixel(shot, at);
      EXPECT_FALSE(close_to(got, QColor(colors::kHover)))
          << at.x() << " " << got.name().toStdString();
      EXPECT_NE(got, outside);
    }
  }
  // Accessibility: the title whole, the genre line's text even when elided; the card's own
  // rectangles, clip, pointer area and layout boxes have no role.
  show_row(host, kReleaseRoles, {{"title", kLongTitle}, {"genres_text", kLongTitle + " · RPG"}});
  h::polish();
  EXPECT_EQ(h::accessible_role(host.item("release_card_title")), QAccessible::StaticText);
  EXPECT_EQ(h::accessible_text(host.item("release_card_title")), kLongTitle);
  EXPECT_TRUE(host.item("release_card_genres")->property("truncated").toBool());
  EXPECT_EQ(h::accessible_text(host.item("release_card_genres")), kLongTitle + " · RPG");
  for (const char* name :
       {"release_card_area", "release_card_frame", "release_card_info", "release_card_bottom_row"})
    EXPECT_FALSE(h::is_accessible(host.item(name))) << name;
  EXPECT_FALSE(h::is_accessible(host.root()));
}

// Hover: the background fades kHover -> kLine over 120 ms, linear, and back on leaving; the
// line switches kBorder -> kBorderStrong at once. A click anywhere raises `clicked`.
TEST(StoreReleaseCard, HoverFadeLineAndClick) {
  h::ComponentHost host(QStringLiteral("pages/store/shelves/StoreReleaseCard.qml"),
                        with(kReleaseRoles, {{"title", "Ashen Crown"}}), {400, 321.22});
  auto* card = host.root();
  auto* frame = host.item("release_card_frame");
  EXPECT_EQ(h::color_of(card), QColor(colors::kHover));
  EXPECT_EQ(h::color_of(frame, "border.color"), QColor(colors::kBorder));
  EXPECT_DOUBLE_EQ(card->property("radius").toDouble(), 8);
  EXPECT_DOUBLE_EQ(frame->property("radius").toDouble(), 8);
  EXPECT_DOUBLE_EQ(QQmlProperty::read(frame, "border.width").toDouble(), 1);
  EXPECT_TRUE(card->clip());
  EXPECT_EQ(host.item("release_card_area")->property("cursorShape").toInt(),
            Qt::PointingHandCursor);
  const auto channel = [&] { return h::color_of(card).red(); };
  h::AnimationClock clock;
  const struct {
    bool enter;
    int from, to;
    const char* line;
  } moves[] = {{true, 0x1b, 0x22, colors::name<colors::kBorderStrong>},
               {false, 0x22, 0x1b, colors::name<colors::kBorder>}};
  for (const auto& m : moves) {
    SCOPED_TRACE(m.enter);
    if (m.enter)
      h::hover(host.item("release_card_info"));
    else
      h::hover_away(host.window());
    EXPECT_EQ(h::color_of(frame, "border.color"), QColor(m.line));
    const qint64 t0 = clock.origin_of([&] { return channel() != m.from; });
    ASSERT_GE(t0, 0);
    for (int at : {30, 60, 90}) {
      clock.advance_to(t0 + at);
      EXPECT_NEAR(channel(), m.from + (m.to - m.from) * at / 120.0, 1.01) << at;
    }
    clock.advance_to(t0 + 120);
    EXPECT_EQ(channel(), m.to);
    clock.step(50);
  }
  QSignalSpy clicked(card, SIGNAL(clicked()));
  for (const char* over : {"release_card_title", "release_card_cover", "release_card_bottom_row"})
    h::click(host.item(over));
  EXPECT_EQ(clicked.count(), 3);
}

namespace {

// The all-games row at W = 1000: padding 10, cells 14 apart (picture 116, the title column's
// W − 512, release 170, price 120, star 30), all 66 high at y 10; the separator at y 85; the
// texts' fonts and colours; the star's tint by state and the hover fill.
TEST(StoreGameRow, CellsTextsStarAndHover) {
  const double w = 1000;
  h::ComponentHost host(QStringLiteral("pages/store/home/StoreGameRow.qml"),
                        with(kGameRowRoles, {{"game_id", "nebula-drift"},
                                             {"title", "Nebula Drift"},
                                             {"genres_text", "Aventura · Ação"},
                                             {"release_date", "2024-09-12"},
                                             {"price_text", "R$ 49,90"},
                                             {"price_cents", 4990},
                                             {"supports_linux", true}}),
                        {w, 86});
  ASSERT_NE(host.root(), nullptr);
  EXPECT_DOUBLE_EQ(host.root()->height(), 86);
  const struct {
    const char* name;
    QRectF rect;
  } cells[] = {
      {"store_game_row_picture", {10, 10, 116, 66}},
      {"store_game_row_release", {w - 358, 10, 170, 66}},
      {"store_game_row_star_cell", {w - 40, 10, 30, 66}},
      {"store_game_row_star_area", {w - 40, 10, 30, 66}},
      {"store_game_row_star", {w - 40 + 7.5, 10 + 25.5, 15, 15}},
      {"store_game_row_area", {0, 0, w, 86}},
  };
  for (const auto& c : cells) EXPECT_EQ(h::scene_rect(host.item(c.name)), c.rect) << c.name;
  const auto titles = h::scene_rect(host.item("store_game_row_titles"));
  EXPECT_DOUBLE_EQ(titles.x(), 140);
  EXPECT_DOUBLE_EQ(titles.width(), w - 512);
  EXPECT_NEAR(titles.center().y(), 43, 0.5);  // the block centred in the 66 px cell
  const auto price = h::scene_rect(host.item("store_game_row_price"));
  EXPECT_DOUBLE_EQ(price.x(), w - 174);
  EXPECT_DOUBLE_EQ(price.width(), 120);
  EXPECT_NEAR(price.center().y(), 43, 0.5);
  EXPECT_EQ(host.item("store_game_row_picture")->property("corner_radius").toDouble(), 4);
  EXPECT_EQ(host.item("store_game_row_picture")->property("title_font_size").toDouble(), 11);

  auto* title = host.item("store_game_row_title");
  auto* genres = host.item("store_game_row_genres");
  auto* release = host.item("store_game_row_release");
  expect_one_line_texts({{title, 14, QFont::ExtraBold, colors::name<colors::kWhite>},
                         {genres, 11, QFont::Normal, colors::name<colors::kIdle>},
                         {release, 11, QFont::Normal, colors::name<colors::kIdle>}});
  EXPECT_EQ(release->property("horizontalAlignment").toInt(), Qt::AlignRight);
  for (auto* text : {title, genres, release})
    EXPECT_EQ(h::accessible_role(text), QAccessible::StaticText);
  EXPECT_EQ(h::accessible_text(title), QStringLiteral("Nebula Drift"));
  EXPECT_EQ(h::accessible_text(genres), QString::fromUtf8("Aventura · Ação"));
  EXPECT_EQ(h::accessible_text(release), QStringLiteral("2024-09-12"));

  auto* star = host.item("store_game_row_star");
  EXPECT_EQ(h::color_of(star), QColor(colors::kMuted));
  EXPECT_EQ(h::color_of(host.root()).alpha(), 0);
  h::hover(host.item("store_game_row_star_area"));
  EXPECT_EQ(h::color_of(star), QColor(colors::kLight));
  EXPECT_TRUE(h::wait_until([&] { return h::color_of(host.root()) == QColor(colors::kLine); }));
  h::hover_away(host.window());
  EXPECT_TRUE(h::wait_until([&] { return h::color_of(host.root()).alpha() == 0; }));
  host.set("wishlisted", true);
  h::polish();
  EXPECT_EQ(h::color_of(star), QColor(colors::kRedLight));

  // A star click toggles the wishlist only; a click elsewhere opens the game.
  QSignalSpy toggles(host.root(), SIGNAL(toggle_wishlist(QString)));
  QSignalSpy opens(host.root(), SIGNAL(open_game(QVariant)));
  h::click(host.item("store_game_row_star_area"));
  ASSERT_EQ(toggles.count(), 1);
  EXPECT_EQ(toggles[0][0].toString(), QStringLiteral("nebula-drift"));
  EXPECT_EQ(opens.count(), 0);
  h::click(host.item("store_game_row_area"), {300, 40});
  ASSERT_EQ(opens.count(), 1);
  EXPECT_EQ(opens[0][0].toMap().value("id").toString(), QStringLiteral("nebula-drift"));
  EXPECT_EQ(toggles.count(), 1);

  // Coming soon without a date reads "Em breve"; with a date, the date.
  host.set("coming_soon", true);
  host.set("release_date", "");
  h::polish();
  EXPECT_EQ(h::text_of(release), QStringLiteral("Em breve"));
}

}  // namespace
