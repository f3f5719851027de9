#pragma once

// Qt's own texts (the file dialogs' labels and buttons, the standard buttons) in Brazilian
// Portuguese, from the Qt translations the system installs. UI thread, once the application
// exists.

#include <QString>

class QCoreApplication;

namespace halvolauncher::main {

// Installs the translator of Qt's "qt" catalog for pt_BR from Qt's translations folder (or
// `folder` when given). False, with a warning in the log, when the catalog cannot be loaded: Qt's
// texts then stay in English.
bool install_qt_translations(QCoreApplication& app, const QString& folder = {});

}  // namespace halvolauncher::main
