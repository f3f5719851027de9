#include "app/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "core/logging/logging.h"

namespace halvolauncher::main {
namespace {

constexpr core::logging::Logger kLogger{"halvolauncher"};

}  // namespace

bool install_qt_translations(QCoreApplication& app, const QString& folder) {
  const QString dir =
      folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
  // The application owns the translator; "qt_pt_BR" pulls in qtbase's and the other modules'.
  auto* translator = new QTranslator(&app);
  if (!translator->load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qt"),
                        QStringLiteral("_"), dir) ||
      !QCoreApplication::installTranslator(translator)) {
    kLogger.warn("Qt's Brazilian Portuguese translations were not loaded",
                 {{"folder", dir.toStdString()}});
    delete translator;
    return false;
  }
  return true;
}

}  // namespace halvolauncher::main
