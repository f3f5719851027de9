#include "app/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <optional>

#include "core/logging/logging.h"

namespace halvolauncher::main {
namespace {

constexpr core::logging::Logger kLogger{"halvolauncher::main"};

constexpr auto kPortuguese = QLocale::Portuguese;

// The file type texts of Qt's file dialogs, which the system's "qt" catalog does not hold.
class FileTypeTexts final : public QTranslator {
 public:
  using QTranslator::QTranslator;
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* source, const char* = nullptr,
                    int = -1) const override {
    if (qstrcmp(context, "QAbstractFileIconProvider") != 0) return {};
    if (qstrcmp(source, "Folder") == 0) return QStringLiteral("Pasta");
    if (qstrcmp(source, "File") == 0) return QStringLiteral("Arquivo");
    if (qstrcmp(source, "Drive") == 0) return QStringLiteral("Unidade");
    if (qstrcmp(source, "%1 File") == 0) return QStringLiteral("Arquivo %1");
    return {};
  }
};

}  // namespace

void use_brazilian_locale() {
  // Qt reads the system locale from LC_ALL (else LC_TIME, LANG...) once, at its first use.
  const std::optional<QByteArray> saved =
      qEnvironmentVariableIsSet("LC_ALL") ? std::optional(qgetenv("LC_ALL")) : std::nullopt;
  qputenv("LC_ALL", "pt_BR.UTF-8");
  (void)QLocale::system().name();
  if (saved)
    qputenv("LC_ALL", *saved);
  else
    qunsetenv("LC_ALL");
  QLocale::setDefault(QLocale(kPortuguese, QLocale::Brazil));
}

bool install_qt_translations(QCoreApplication& app, const QString& folder) {
  const QString dir =
      folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
  // The application owns the translator; "qt_pt_BR" pulls in qtbase's and the other modules'.
  auto* translator = new QTranslator(&app);
  if (!translator->load(QLocale(kPortuguese, QLocale::Brazil), QStringLiteral("qt"),
                        QStringLiteral("_"), dir) ||
      !QCoreApplication::installTranslator(translator)) {
    kLogger.warn("Qt's Brazilian Portuguese translations were not loaded",
                 {{"folder", dir.toStdString()}});
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(new FileTypeTexts(&app));
  return true;
}

}  // namespace halvolauncher::main
