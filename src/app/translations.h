#pragma once

// Qt's own texts (the file dialogs' labels and buttons, the standard buttons) in Brazilian
// Portuguese, from the Qt translations the system installs. UI thread, once the application
// exists.

#include <QString>

class QCoreApplication;

namespace halvolauncher::main {

// Installs the translator of Qt's "qt" catalog for pt_BR from Qt's translations folder (or
// `folder` when given), and over it the few texts of Qt's file dialogs that the system's catalog
// lacks (the "Tipo" column's "Folder", "File", "Drive"). False, with a warning in the log, when
// the catalog cannot be loaded: Qt's texts then stay in English.
bool install_qt_translations(QCoreApplication& app, const QString& folder = {});

// Qt's dates and numbers in Brazilian Portuguese whatever the process's locale (a "C.UTF-8" run
// included): the default locale, and the system locale that Qt's file dialogs format their dates
// with. Before the application object exists (Qt reads the system locale once); the environment
// is left as it was, so that started programs keep the user's own locale.
void use_brazilian_locale();

}  // namespace halvolauncher::main
