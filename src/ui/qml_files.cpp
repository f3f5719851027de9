/*
 * Looks up a QML type's module path by binary search in a table built at compile time, then puts
 * the resource prefix before it.
 */
#include "ui/qml_files.h"

#include <QDebug>
#include <algorithm>
#include <array>
#include <string_view>

namespace halvolauncher::ui {

namespace {

// {type name, module path}, sorted by type name; written by ui/CMakeLists.txt from the module's
// file list.
constexpr auto kFiles = std::to_array<std::pair<std::string_view, std::string_view>>({
#include "ui/qml_files.inc"
});

}  // namespace

QString QmlFiles::path(const QString& type) {
  const QByteArray name = type.toUtf8();
  // A view into `name`, which must outlive the search.
  const std::string_view key(name.constData(), size_t(name.size()));
  const auto it =
      std::lower_bound(kFiles.begin(), kFiles.end(), key,
                       [](const auto& entry, std::string_view k) { return entry.first < k; });
  // The search stops at the first name not less than the key, so an unknown type can land on its
  // neighbour; only equality counts as found.
  if (it == kFiles.end() || it->first != key) return {};
  return QString::fromLatin1(it->second.data(), qsizetype(it->second.size()));
}

QUrl QmlFiles::url(const QString& type) const {
  const QString p = path(type);
  if (p.isEmpty()) {
    qWarning().noquote() << "QmlFiles: no QML type" << type;
    return {};
  }
  return QUrl(QStringLiteral("qrc:/qt/qml/Halvo/") + p);
}

}  // namespace halvolauncher::ui
