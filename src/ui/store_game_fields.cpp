#include "ui/store_game_fields.h"

#include "base/encoding.h"
#include "ui/store_game_item.h"

namespace halvolauncher::ui {
namespace {

const QVariantMap& defaults() {
  static const QVariantMap map = [] {
    QVariantMap m = row_map(StoreGameItem{});
    m.insert("web_page_url", QString());
    m.insert("trailer_watch_url", QString());
    return m;
  }();
  return map;
}

StoreGameFields::Links& link_settings() {
  static StoreGameFields::Links links;
  return links;
}

}  // namespace

void StoreGameFields::set_links(Links links) { link_settings() = std::move(links); }
const StoreGameFields::Links& StoreGameFields::links() { return link_settings(); }

StoreGameFields::StoreGameFields(QObject* parent)
    : QObject(parent), fields_(new QQmlPropertyMap(this)) {
  const QVariantMap& base = defaults();
  for (auto it = base.constBegin(); it != base.constEnd(); ++it) fields_->insert(it.key(), *it);
}

void StoreGameFields::put(const QString& key, const QVariant& value) {
  // Unchanged fields keep their bindings (and the repeaters over them) untouched.
  if (fields_->value(key) != value) fields_->insert(key, value);
}

void StoreGameFields::set_source(const QVariantMap& source) {
  source_ = source;
  const QVariantMap& base = defaults();
  for (auto it = base.constBegin(); it != base.constEnd(); ++it)
    put(it.key(), source.value(it.key(), *it));
  const std::string id = source.value("id").toString().toStdString();
  // An id that cannot stand as one path segment ("", ".", "..") gets no page address.
  const auto segment = base::encoding::id_segment(id);
  put("web_page_url",
      segment ? QString::fromStdString(link_settings().web_shop_origin + "/jogo" + *segment)
              : QString());
  // The row builder keeps only well-formed trailer ids, so the id goes in as it is.
  const QString trailer = source.value("trailer_youtube_id").toString();
  put("trailer_watch_url", trailer.isEmpty()
                               ? QString()
                               : QString::fromStdString(link_settings().watch_prefix) + trailer);
  emit source_changed();
}

}  // namespace halvolauncher::ui
