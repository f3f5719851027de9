#pragma once

// StoreGameFields: the store game page's view of the window's `store_game` record, one property
// per record field, each notified on its own. The window notifies `store_game` as a whole on every
// write (a picture arriving, a decoration, the details); bound to this view, the page re-reads
// only the fields whose value changed, so its repeaters keep their delegates when a picture or a
// wishlist mark arrives. A field the record lacks reads its StoreGameItem default. Two fields are
// derived here: `web_page_url`, the web shop's page of the game (its id as one path segment), and
// `trailer_watch_url`, the trailer's watch page (empty without a trailer id). UI thread only.

#include <QObject>
#include <QQmlPropertyMap>
#include <QVariantMap>
#include <string>

#include <QtQml/qqmlregistration.h>

#include "core/config/file.h"

namespace halvolauncher::ui {

class StoreGameFields : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QVariantMap source READ source WRITE set_source NOTIFY source_changed)
  // The field values by record field name ("title", "description_blocks", ...).
  Q_PROPERTY(QObject* fields READ fields CONSTANT)

 public:
  // Where the derived addresses point; the store handlers set them from the launcher's settings.
  struct Links {
    std::string web_shop_origin;  // "https://host", no trailing "/"
    // Followed by the trailer id.
    std::string watch_prefix = std::string(core::config::kDefaultTrailerWatchUrl);
  };
  static void set_links(Links links);
  static const Links& links();

  explicit StoreGameFields(QObject* parent = nullptr);

  QVariantMap source() const { return source_; }
  void set_source(const QVariantMap& source);
  QObject* fields() const { return fields_; }

 signals:
  void source_changed();

 private:
  void put(const QString& key, const QVariant& value);

  QVariantMap source_;
  QQmlPropertyMap* fields_;
};

}  // namespace halvolauncher::ui
