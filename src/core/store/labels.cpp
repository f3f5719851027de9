/*
 * Constant tables that turn store slugs and codes into display text, and icon names into SVG
 * documents. Genres, languages and descriptors share one linear lookup that falls back to the key
 * itself, while features have their own table because each carries a label and an icon name. An
 * icon name from feature_label is meant to be passed to feature_icon_svg, so the feature table and
 * the icon table must agree on names. Nothing is allocated or changed at run time; results are
 * views into literals or into the caller's argument.
 */
#include "core/store/labels.h"

#include <array>
#include <utility>

namespace halvolauncher::core::store {
namespace {

using Pair = std::pair<std::string_view, std::string_view>;

// The array's length is deduced from its rows, so adding a genre needs no count to be updated.
// Slugs are unaccented lower case, and a key has to match one byte for byte.
constexpr std::array kGenres{
    Pair{"acao", "Ação"},
    Pair{"aventura", "Aventura"},
    Pair{"casual", "Casual"},
    Pair{"corrida", "Corrida"},
    Pair{"esportes", "Esportes"},
    Pair{"estrategia", "Estratégia"},
    Pair{"indie", "Indie"},
    Pair{"luta", "Luta"},
    Pair{"mundo_aberto", "Mundo aberto"},
    Pair{"plataforma", "Plataforma"},
    Pair{"puzzle", "Quebra-cabeça"},
    Pair{"roguelike", "Roguelike"},
    Pair{"rpg", "RPG"},
    Pair{"sandbox", "Sandbox"},
    Pair{"simulacao", "Simulação"},
    Pair{"sobrevivencia", "Sobrevivência"},
    Pair{"terror", "Terror"},
    Pair{"tiro", "Tiro"},
};

// The region is part of the key: "pt-BR" and "zh-CN" are found, but "pt", "pt-br" or "zh" are not
// and would be shown as they came.
constexpr std::array kLanguages{
    Pair{"pt-BR", "Português (Brasil)"},
    Pair{"en", "Inglês"},
    Pair{"es", "Espanhol"},
    Pair{"fr", "Francês"},
    Pair{"de", "Alemão"},
    Pair{"it", "Italiano"},
    Pair{"ja", "Japonês"},
    Pair{"ko", "Coreano"},
    Pair{"ru", "Russo"},
    Pair{"pl", "Polonês"},
    Pair{"tr", "Turco"},
    Pair{"zh-CN", "Chinês simplificado"},
};

// Some keys begin with another key, such as "violencia_extrema" and "violencia". Whole keys are
// compared, so the order of these rows does not affect the result.
constexpr std::array kDescriptors{
    Pair{"violencia", "Violência"},
    Pair{"violencia_extrema", "Violência extrema"},
    Pair{"sangue", "Sangue"},
    Pair{"medo", "Medo"},
    Pair{"linguagem_impropria", "Linguagem imprópria"},
    Pair{"drogas_licitas", "Drogas lícitas"},
    Pair{"drogas", "Drogas"},
    Pair{"nudez", "Nudez"},
    Pair{"sexo", "Conteúdo sexual"},
    Pair{"atos_criminosos", "Atos criminosos"},
};

// Holds the label and icon as a ready FeatureLabel, so a match is returned in one copy of two
// views.
struct Feature {
  std::string_view key;
  FeatureLabel label;
};
// The second text of each label must name a row of kIcons; a misspelt one would not fail to
// compile but would quietly draw the check mark. Several features may share an icon, as the online
// and local co-op rows do.
constexpr std::array kFeatures{
    Feature{"single_player", {"Um jogador", "user"}},
    Feature{"multiplayer_online", {"Multijogador online", "users"}},
    Feature{"coop_online", {"Cooperativo online", "users"}},
    Feature{"coop_local", {"Cooperativo local", "users"}},
    Feature{"pvp_online", {"JxJ online", "zap"}},
    Feature{"pvp_local", {"JxJ local", "zap"}},
    Feature{"controller_full", {"Suporte total a controle", "gamepad"}},
    Feature{"controller_partial", {"Suporte parcial a controle", "gamepad"}},
    Feature{"in_app_purchases", {"Compras no jogo", "store"}},
    Feature{"achievements", {"Conquistas Halvo", "trophy"}},
    Feature{"cloud_saves", {"Saves na nuvem", "refresh"}},
};

// Wraps shapes in the common outline style by joining adjacent string literals, so body must
// itself be made of literals. The macro is undefined after the table to keep it out of the code
// below.
#define HALVO_SVG_OUTLINE(body)                                                                    \
  "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" "                 \
  "stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\">" body \
  "</svg>"

// "check" must stay the last row, because feature_icon_svg takes the last one as its fallback; new
// icons go above it. "zap" is filled and "check" has a thicker 2.5 stroke, so both spell out their
// svg element instead of using the macro.
constexpr std::array kIcons{
    Pair{"zap",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"#ffffff\">"
         "<polygon points=\"13 2 3 14 12 14 11 22 21 10 12 10 13 2\"/></svg>"},
    Pair{"user", HALVO_SVG_OUTLINE("<path d=\"M20 21v-2a4 4 0 0 0-4-4H8a4 4 0 0 0-4 4v2\"/>"
                                   "<circle cx=\"12\" cy=\"7\" r=\"4\"/>")},
    Pair{"users", HALVO_SVG_OUTLINE("<path d=\"M17 21v-2a4 4 0 0 0-4-4H5a4 4 0 0 0-4 4v2\"/>"
                                    "<circle cx=\"9\" cy=\"7\" r=\"4\"/>"
                                    "<path d=\"M23 21v-2a4 4 0 0 0-3-3.87\"/>"
                                    "<path d=\"M16 3.13a4 4 0 0 1 0 7.75\"/>")},
    Pair{"store", HALVO_SVG_OUTLINE("<path d=\"M3 9l1.5-5h15L21 9\"/>"
                                    "<path d=\"M4 9v11h16V9\"/><path d=\"M9 20v-6h6v6\"/>")},
    Pair{"trophy", HALVO_SVG_OUTLINE("<path d=\"M8 21h8\"/><path d=\"M12 17v4\"/>"
                                     "<path d=\"M7 4h10v5a5 5 0 0 1-10 0z\"/>"
                                     "<path d=\"M17 6h3a3 3 0 0 1-3 4\"/>"
                                     "<path d=\"M7 6H4a3 3 0 0 0 3 4\"/>")},
    Pair{"gamepad",
         HALVO_SVG_OUTLINE("<line x1=\"6\" y1=\"12\" x2=\"10\" y2=\"12\"/>"
                           "<line x1=\"8\" y1=\"10\" x2=\"8\" y2=\"14\"/>"
                           "<line x1=\"15\" y1=\"13\" x2=\"15.01\" y2=\"13\"/>"
                           "<line x1=\"18\" y1=\"11\" x2=\"18.01\" y2=\"11\"/>"
                           "<rect x=\"2\" y=\"6\" width=\"20\" height=\"12\" rx=\"6\"/>")},
    Pair{"refresh", HALVO_SVG_OUTLINE("<polyline points=\"23 4 23 10 17 10\"/>"
                                      "<polyline points=\"1 20 1 14 7 14\"/>"
                                      "<path d=\"M3.5 9a9 9 0 0 1 14.9-3.4L23 10M1 14l4.6 4.4A9 9 "
                                      "0 0 0 20.5 15\"/>")},
    Pair{"check",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" "
         "stroke=\"#ffffff\" stroke-width=\"2.5\" stroke-linecap=\"round\" "
         "stroke-linejoin=\"round\"><polyline points=\"20 6 9 17 4 12\"/></svg>"},
};

#undef HALVO_SVG_OUTLINE

// Scans the rows in order and returns the first match, or the key unchanged. In the genre table
// "puzzle" gives "Quebra-cabeça", while "Puzzle" comes back as "Puzzle". In that second case the
// view is only valid as long as the caller's text.
template <std::size_t N>
std::string_view lookup(const std::array<Pair, N>& table, std::string_view key) {
  for (const auto& [k, v] : table)
    if (k == key) return v;
  return key;
}

}  // namespace

std::string_view genre_label(std::string_view slug) { return lookup(kGenres, slug); }
std::string_view language_label(std::string_view code) { return lookup(kLanguages, code); }
std::string_view age_descriptor_label(std::string_view key) { return lookup(kDescriptors, key); }

FeatureLabel feature_label(std::string_view key) {
  for (const auto& f : kFeatures)
    if (f.key == key) return f.label;
  // For an unlisted feature the label still points into the caller's text, while the icon is a
  // constant, so only the label depends on the argument's lifetime.
  return {key, "check"};
}

// The returned view always points into the constant table, even for an unknown name, so it can be
// kept after the argument is gone.
std::string_view feature_icon_svg(std::string_view icon) {
  for (const auto& [name, svg] : kIcons)
    if (name == icon) return svg;
  return kIcons.back().second;
}

}  // namespace halvolauncher::core::store
