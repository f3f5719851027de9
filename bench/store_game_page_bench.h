#pragma once

// Shared by the store game page benchmarks: the large game (200 description blocks, requirements
// for both platforms, 30 languages, every link and feature), the offscreen main window with a
// catalog that holds it, one drawn frame, and the delegates of the page's repeaters.

#include <QCoreApplication>
#include <QEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "core/store/records.h"
#include "handlers/store/rows.h"
#include "ui/store_game_item.h"

namespace store_game_page_bench {

namespace hl = halvolauncher;

inline constexpr const char* kLargeId = "grande-jogo";

inline hl::core::store::Requirements requirements(const std::string& level) {
  return {"Sistema " + level,       "Processador de oito núcleos " + level,
          "16 GB de RAM",           "Placa de vídeo com 8 GB " + level,
          "80 GB disponíveis",      "Vulkan 1.3",
          "Notas do nível " + level};
}

inline hl::core::store::StoreGame large_game() {
  hl::core::store::StoreGame g;
  g.id = kLargeId;
  g.title = "Grande Jogo de Medição";
  g.tagline = "O registro mais completo que a página de um jogo mostra.";
  std::string description;
  for (int i = 0; i < 200; ++i) {
    if (i % 10 == 0)
      description += "## Capítulo " + std::to_string(i / 10 + 1) + "\n\n";
    else if (i % 3 == 0)
      description += "- Item de lista número " + std::to_string(i) + "\n\n";
    else
      description += "Parágrafo " + std::to_string(i) +
                     " com texto suficiente para quebrar em mais de uma linha na coluna principal "
                     "da página do jogo, como fazem as descrições de verdade.\n\n";
  }
  g.description = description;
  g.price_cents = 9990;
  g.original_price_cents = 12990;
  g.discount_percent = 23;
  g.banner_url = "https://cdn.halvo.test/grande/banner.png";
  g.thumbnail_url = "https://cdn.halvo.test/grande/thumb.png";
  g.tags = "Aventura,Mundo aberto,Cooperativo,Exploração";
  g.release_date = "2025-03-01";
  g.author = "Estúdio Grande";
  for (int i = 1; i <= 4; ++i)
    g.screenshots.push_back("https://cdn.halvo.test/grande/" + std::to_string(i) + ".png");
  g.supports_windows = true;
  g.supports_linux = true;
  g.requirements_min = "• 16 GB de RAM";
  g.requirements_recommended = "• 32 GB de RAM";
  g.has_achievements = true;
  g.has_cloud_saves = true;
  auto& p = g.page;
  p.trailer_youtube_id = "dQw4w9WgXcQ";
  p.genres = {"aventura", "acao", "mundo_aberto", "rpg"};
  p.features = {"single_player",    "multiplayer_online", "coop_online",     "coop_local",
                "pvp_online",       "pvp_local",          "controller_full", "controller_partial",
                "in_app_purchases", "achievements",       "cloud_saves"};
  const std::array<const char*, 11> codes = {"pt-BR", "en", "es", "fr", "de", "it",
                                             "ja",    "ko", "ru", "pl", "tr"};
  for (int i = 0; i < 30; ++i)
    p.languages.push_back(
        {i < static_cast<int>(codes.size()) ? codes[i] : "xx-" + std::to_string(i), true,
         i % 2 == 0, i % 3 != 0});
  p.developer = "Estúdio Grande";
  p.publisher = "Editora Grande";
  p.age_rating = {"14", {"violencia", "linguagem_impropria"}};
  p.links = {"https://grande.halvo.test", "https://discord.gg/grande", "https://x.com/grande",
             "https://youtube.com/@grande"};
  p.requirements.windows = {requirements("mínimo"), requirements("recomendado")};
  p.requirements.linux = {requirements("mínimo Linux"), requirements("recomendado Linux")};
  return g;
}

// A small catalog row beside the large one.
inline hl::ui::StoreGameItem small_row(int i) {
  hl::ui::StoreGameItem r;
  r.id = "jogo-" + std::to_string(i);
  r.title = "Jogo " + std::to_string(i);
  r.price_cents = 1990;
  r.price_text = "R$ 19,90";
  return r;
}

// Pending events, then one frame drawn now (the basic render loop draws on the update request).
inline void frame(QQuickWindow* window) {
  QCoreApplication::processEvents();
  QEvent request(QEvent::UpdateRequest);
  QCoreApplication::sendEvent(window, &request);
}

// True while a loader in the tree is still making its item, or the store game page has not yet
// started making its long lists (it does at its first frame).
inline bool loading(QQuickItem* item) {
  if (item->inherits("QQuickLoader") && item->property("status").toInt() == 2) return true;
  const QVariant started = item->property("lists_started");
  if (started.isValid() && !started.toBool()) return true;
  for (QQuickItem* child : item->childItems())
    if (loading(child)) return true;
  return false;
}

// Frames until every loader of the window has made its item.
inline void finish_loading(QQuickWindow* window) {
  for (int i = 0; i < 100000 && loading(window->contentItem()); ++i) frame(window);
}

// The delegates of the description, requirement, feature, language and link repeaters.
inline const std::array<QString, 5>& delegate_names() {
  static const std::array<QString, 5> names = {"store_description_block", "requirements_row",
                                               "feature_line", "language_row", "link_line"};
  return names;
}

inline void collect_delegates(QQuickItem* item, std::set<QQuickItem*>& out) {
  for (const auto& name : delegate_names())
    if (item->objectName() == name) out.insert(item);
  for (QQuickItem* child : item->childItems()) collect_delegates(child, out);
}

inline std::set<QQuickItem*> delegates(QQuickWindow* window) {
  std::set<QQuickItem*> out;
  collect_delegates(window->contentItem(), out);
  return out;
}

}  // namespace store_game_page_bench
