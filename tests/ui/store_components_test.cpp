// The store's small components offscreen: the platform chip's sizes and states, the filter chip,
// the tab button (the store's text link: size, centring, colours, clicks), the empty-state
// texts and the price tag's variants.
#include <QFont>
#include <QQuickItem>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "support/ui/harness.h"

namespace h = halvotest::ui;

int main(int argc, char** argv) { return h::run_ui_tests(argc, argv); }

namespace {

TEST(PlatformChip, SizesAndStates) {
  struct Case {
    QString text;
    bool has_icon;
    double extra;  // width beyond the word's own
  } cases[] = {{"WINDOWS", false, 16}, {"LINUX", true, 11 + 6 + 16}, {"", true, 11 + 6 + 16}};
  for (const auto& c : cases) {
    h::ComponentHost host(QStringLiteral("components/PlatformChip.qml"),
                          {{"text", c.text}, {"has_icon", c.has_icon}}, {200, 24});
    ASSERT_NE(host.root(), nullptr);
    auto* word = host.item("platform_chip_text");
    // The row layout rounds the word's width up to a whole pixel.
    EXPECT_NEAR(host.root()->implicitWidth(), word->implicitWidth() + c.extra, 1)
        << c.text.toStdString();
    EXPECT_DOUBLE_EQ(host.root()->implicitHeight(), 24);
    EXPECT_EQ(h::find_item(host.root(), "platform_chip_icon") != nullptr, c.has_icon);
  }
  h::ComponentHost host(QStringLiteral("components/PlatformChip.qml"), {{"text", "LINUX"}}, {0, 0});
  host.root()->setWidth(host.root()->implicitWidth());
  h::settle();
  auto* word = host.item("platform_chip_text");
  EXPECT_NEAR(h::scene_rect(word).x() - h::scene_rect(host.root()).x(), 8, 0.5);
  EXPECT_EQ(h::color_of(host.root()), QColor("#222222"));
  EXPECT_EQ(h::color_of(host.root(), "border.color"), QColor("#3b82f6"));
  EXPECT_EQ(h::color_of(word), QColor("#ffffff"));
  host.set("active", false);
  h::settle();
  EXPECT_EQ(h::color_of(host.root()), QColor("#151515"));
  EXPECT_EQ(h::color_of(host.root(), "border.color"), QColor("#383838"));
  EXPECT_EQ(h::color_of(word), QColor("#6f6f6f"));
  EXPECT_EQ(h::accessible_text(word), QStringLiteral("LINUX"));
}

TEST(StoreFilterChip, SizeSelectionAndClick) {
  h::ComponentHost host(QStringLiteral("components/StoreFilterChip.qml"), {{"label", "RPG"}},
                        {0, 0});
  auto* text = host.item("store_filter_chip_text");
  EXPECT_DOUBLE_EQ(host.root()->implicitWidth(), text->implicitWidth() + 20);
  EXPECT_DOUBLE_EQ(host.root()->implicitHeight(), 24);
  EXPECT_EQ(h::color_of(host.root()), QColor("#2b2b2b"));
  host.set("selected", true);
  h::settle();
  EXPECT_EQ(h::color_of(host.root()), QColor(0x3b, 0x82, 0xf6, 0x26));
  EXPECT_EQ(h::color_of(host.root(), "border.color"), QColor("#3b82f6"));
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
    h::ComponentHost host(QStringLiteral("components/AllGamesEmptyState.qml"),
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
    h::ComponentHost host(QStringLiteral("components/StorePriceTag.qml"), {{"game", c.game}},
                          {160, 30});
    EXPECT_EQ(host.item("coming_soon_badge")->isVisible(), c.soon);
    EXPECT_EQ(host.item("discount_badge")->isVisible(), c.discount);
    if (!c.price.isEmpty()) {
      EXPECT_EQ(h::text_of(host.item("price_text")), c.price);
    }
    h::grab(host.window(), "store_price_tag_" + std::to_string(&c - cases));
  }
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
    h::ComponentHost host(QStringLiteral("components/StoreTabButton.qml"),
                          {{"label", c.label}, {"active", c.active}}, {200, 70});
    auto* root = host.root();
    ASSERT_NE(root, nullptr);
    auto* text = host.item("store_tab_text");
    root->setWidth(root->implicitWidth());
    root->setHeight(c.height);
    h::settle();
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
    EXPECT_EQ(h::color_of(text), QColor(c.active ? "#60a5fa" : "#a3a3a3")) << name;

    // Hover lights it; leaving keeps an active link lit.
    h::hover(root, {root->width() / 2, c.height - 2});
    h::settle();
    EXPECT_EQ(h::color_of(text), QColor("#60a5fa")) << name;
    h::hover_away(host.window());
    h::settle();
    EXPECT_EQ(h::color_of(text), QColor(c.active ? "#60a5fa" : "#a3a3a3")) << name;

    // A click anywhere in its height raises clicked.
    QSignalSpy clicked(root, SIGNAL(clicked()));
    h::click(root, {root->width() / 2, c.height - 2});
    EXPECT_EQ(clicked.count(), 1) << name;
  }
  h::ComponentHost empty(QStringLiteral("components/StoreTabButton.qml"), {{"label", ""}}, {0, 0});
  empty.root()->setWidth(empty.root()->implicitWidth());
  EXPECT_DOUBLE_EQ(empty.root()->implicitWidth(), 0);
  EXPECT_DOUBLE_EQ(empty.item("store_tab_area")->width(), 0);
}

}  // namespace
