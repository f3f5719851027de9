/*
 * Builds a Qt file dialog for each pick and hands it to one shared routine that wires its signals,
 * records it and opens it. Control returns to the caller at once; the choice or the cancel arrives
 * later through `done`. A single weak pointer remembers the newest dialog.
 */
#include "ui/pickers.h"

#include <QFileDialog>
#include <QPointer>
#include <QStringList>
#include <memory>
#include <utility>

namespace halvolauncher::ui::pickers {

namespace {

// Turns null by itself once the dialog is deleted; a second picker replaces the first here without
// closing it.
QPointer<QFileDialog>& current() {
  static QPointer<QFileDialog> dialog;
  return dialog;
}

// {"Imagens", {"png", "jpg"}} becomes "Imagens (*.png *.jpg)", the form Qt parses its patterns
// from.
QString name_filter(const Filter& f) {
  QStringList patterns;
  for (const auto& ext : f.extensions)
    patterns << QStringLiteral("*.") + QString::fromStdString(ext);
  return QString::fromStdString(f.name) + QStringLiteral(" (") + patterns.join(' ') +
         QStringLiteral(")");
}

void show(QFileDialog* dialog, Done done) {
  // The dialog has no parent to free it, so closing it must.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setModal(true);
  // Exactly one of the two signals ends the pick; the shared flag keeps `done` to one call.
  auto once = std::make_shared<Done>(std::move(done));
  // The exchange empties the shared slot before the call, and an empty `done` is skipped.
  QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [once](const QString& file) {
    if (auto d = std::exchange(*once, nullptr)) d(std::filesystem::path(file.toStdString()));
  });
  QObject::connect(dialog, &QDialog::rejected, dialog, [once] {
    if (auto d = std::exchange(*once, nullptr)) d(std::nullopt);
  });
  current() = dialog;
  dialog->open();
}

}  // namespace

void open_file(const std::string& title, const std::vector<Filter>& filters, Done done) {
  auto* dialog = new QFileDialog(nullptr, QString::fromStdString(title));
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  QStringList names;
  for (const auto& f : filters) names << name_filter(f);
  dialog->setNameFilters(names);
  show(dialog, std::move(done));
}

void open_folder(const std::string& title, Done done, const std::filesystem::path& start) {
  auto* dialog = new QFileDialog(nullptr, QString::fromStdString(title));
  dialog->setFileMode(QFileDialog::Directory);
  dialog->setOption(QFileDialog::ShowDirsOnly, true);
  if (!start.empty()) dialog->setDirectory(QString::fromStdString(start.string()));
  show(dialog, std::move(done));
}

QFileDialog* current_dialog() { return current().data(); }

}  // namespace halvolauncher::ui::pickers
