#pragma once

// Receives the addresses the program asks the desktop to open, once installed for a scheme with
// QDesktopServices::setUrlHandler(scheme, &recorder, "open").

#include <QObject>
#include <QUrl>
#include <string>
#include <vector>

namespace halvotest::ui {

class UrlRecorder : public QObject {
  Q_OBJECT
 public:
  std::vector<QUrl> opened;
  std::vector<std::string> urls;  // the same addresses, fully encoded
 public slots:
  void open(const QUrl& url) {
    opened.push_back(url);
    urls.push_back(url.toString(QUrl::FullyEncoded).toStdString());
  }
};

}  // namespace halvotest::ui
