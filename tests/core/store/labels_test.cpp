// The store's label tables: exact matching, unlisted slugs passed through, feature icon names
// and their SVG documents.
#include "core/store/labels.h"

#include <string>

#include <gtest/gtest.h>

namespace store = halvolauncher::core::store;

namespace {

// Checks that the label tables translate a listed slug and return an unlisted one unchanged, and
// that features also get an icon name whose drawing can be looked up. Matching is exact: another
// case, an accent or a trailing space is a miss, so "Acao" comes back as "Acao".
TEST(StoreLabels, ExactMatchesAndPassThrough) {
  struct Case {
    // A function pointer lets one list of rows cover three tables.
    std::string_view (*table)(std::string_view);
    std::string slug;
    std::string label;
  } cases[] = {
      {store::genre_label, "acao", "Ação"},
      {store::genre_label, "puzzle", "Quebra-cabeça"},
      {store::genre_label, "mundo_aberto", "Mundo aberto"},
      {store::genre_label, "Acao", "Acao"},
      {store::genre_label, "ação", "ação"},
      {store::genre_label, "rpg ", "rpg "},
      {store::genre_label, "", ""},
      {store::language_label, "pt-BR", "Português (Brasil)"},
      {store::language_label, "zh-CN", "Chinês simplificado"},
      {store::language_label, "pt-br", "pt-br"},
      {store::language_label, "zh-cn", "zh-cn"},
      {store::age_descriptor_label, "sexo", "Conteúdo sexual"},
      {store::age_descriptor_label, "drogas_licitas", "Drogas lícitas"},
      {store::age_descriptor_label, "Medo", "Medo"},
      {store::age_descriptor_label, "", ""},
  };
  // A passed-through label can be a view of the slug itself, so the slug must outlive it, as the
  // row does here.
  for (const auto& c : cases) EXPECT_EQ(c.table(c.slug), c.label) << c.slug;
}

TEST(StoreLabels, FeaturesAndIcons) {
  struct Case {
    std::string key;
    std::string label;
    // "check" is the fallback icon for keys the table doesn't list.
    std::string icon;
  } cases[] = {
      {"single_player", "Um jogador", "user"},
      {"coop_local", "Cooperativo local", "users"},
      {"pvp_online", "JxJ online", "zap"},
      {"controller_partial", "Suporte parcial a controle", "gamepad"},
      {"in_app_purchases", "Compras no jogo", "store"},
      {"achievements", "Conquistas Halvo", "trophy"},
      {"cloud_saves", "Saves na nuvem", "refresh"},
      {"vr_support", "vr_support", "check"},
      {"Achievements", "Achievements", "check"},
      {"", "", "check"},
  };
  for (const auto& c : cases) {
    const auto f = store::feature_label(c.key);
    EXPECT_EQ(f.label, c.label) << c.key;
    EXPECT_EQ(f.icon, c.icon) << c.key;
  }
  for (const char* name : {"zap", "user", "users", "store", "trophy", "gamepad", "refresh"}) {
    const std::string svg(store::feature_icon_svg(name));
    EXPECT_NE(svg.find("viewBox=\"0 0 24 24\""), std::string::npos) << name;
    EXPECT_NE(svg.find("#ffffff"), std::string::npos) << name;
    // An unknown name silently yields the check drawing, so being different from it proves that
    // the name has a drawing of its own.
    EXPECT_NE(svg, store::feature_icon_svg("check")) << name;
  }
  // The check drawing is recognised by its stroke width.
  EXPECT_NE(std::string(store::feature_icon_svg("check")).find("stroke-width=\"2.5\""),
            std::string::npos);
  EXPECT_EQ(store::feature_icon_svg("unknown"), store::feature_icon_svg("check"));
}

}  // namespace
