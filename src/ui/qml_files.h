#pragma once

// QmlFiles: the address of each QML type of the "Halvo" module, by type name. The windows load
// their pages, panels and menus on first use through a Loader; asking for the type by name keeps
// that lazy while no QML names another file's place in the tree. UI thread only.

#include <QObject>
#include <QString>
#include <QUrl>

#include <QtQml/qqmlregistration.h>

namespace halvolauncher::ui {

class QmlFiles : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;

  // "qrc:/qt/qml/Halvo/<folder>/<type>.qml"; an empty address (and a warning) for an unknown type.
  Q_INVOKABLE QUrl url(const QString& type) const;
  // The module path of a type ("pages/library/LibraryPage.qml"), empty when unknown.
  static QString path(const QString& type);
};

}  // namespace halvolauncher::ui
