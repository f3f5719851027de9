#include "ui/desktop.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include "core/http.h"
#include "core/logging/logging.h"

namespace halvolauncher::ui {

namespace {

constexpr core::logging::Logger kLogger{"halvolauncher::ui"};

// The address as logs and notices show it: without the single sign-on code.
std::string shown_address(const QUrl& url) {
  QUrl shown = url;
  QUrlQuery query(shown);
  if (!query.hasQueryItem(QStringLiteral("_sso_code"))) return url.toString().toStdString();
  query.removeAllQueryItems(QStringLiteral("_sso_code"));
  shown.setQuery(query);
  return shown.toString().toStdString();
}

}  // namespace

bool is_openable_url(std::string_view url) {
  const QUrl parsed(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size())),
                    QUrl::StrictMode);
  if (!parsed.isValid()) return false;
  const QString scheme = parsed.scheme().toLower();
  if (scheme == QStringLiteral("https")) return !parsed.host().isEmpty();
  if (scheme == QStringLiteral("http"))
    return core::http::is_loopback_host(parsed.host().toStdString());
  if (scheme == QStringLiteral("file")) return QFileInfo(parsed.toLocalFile()).isDir();
  return false;
}

UrlOpening open_url(const std::string& url) {
  if (!is_openable_url(url)) {
    kLogger.warn("Refused to open an address that is not https, loopback http or a local folder");
    return {};
  }
  const QUrl parsed(QString::fromStdString(url));
  UrlOpening outcome;
  outcome.opened = QDesktopServices::openUrl(parsed);
  if (outcome.opened) return outcome;
  // Qt hands the address to xdg-open (or a browser it finds) and says no more than that it could
  // not; what is missing is told here.
  const bool opener = !QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty();
  outcome.not_opened = shown_address(parsed);
  kLogger.warn("The desktop could not open the address",
               {{"url", *outcome.not_opened},
                {"reason", opener ? "xdg-open failed or the display offers no opener"
                                  : "no xdg-open in PATH and no browser found"}});
  return outcome;
}

}  // namespace halvolauncher::ui
