// Pages, panels and menus are loaded by type name: every type of the module maps to the file
// the module holds, and a name the module lacks gives no address.
#include "ui/qml_files.h"

#include <QDirIterator>
#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

#include "support/ui/harness.h"

using namespace halvolauncher;

int main(int argc, char** argv) { return halvotest::ui::run_ui_tests(argc, argv); }

TEST(QmlFiles, EveryTypeOfTheModuleHasItsFileAndUnknownNamesNone) {
  // Every .qml file the module holds is named by its type, and the address reaches it.
  QSet<QString> seen;
  QDirIterator it(QStringLiteral(":/qt/qml/Halvo"), {QStringLiteral("*.qml")}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    const QString type = it.fileInfo().completeBaseName();
    const QString rel = file.mid(QStringLiteral(":/qt/qml/Halvo/").size());
    EXPECT_FALSE(seen.contains(type)) << "two files of type " << type.toStdString();
    seen.insert(type);
    EXPECT_EQ(ui::QmlFiles::path(type), rel) << type.toStdString();
    const QUrl url = ui::QmlFiles().url(type);
    EXPECT_EQ(url.toString(), QStringLiteral("qrc:/qt/qml/Halvo/") + rel);
    EXPECT_TRUE(QFile::exists(QLatin1Char(':') + url.path()));
  }
  EXPECT_GT(seen.size(), 200);
  EXPECT_EQ(ui::QmlFiles::path(QStringLiteral("LibraryPage")),
            QStringLiteral("pages/library/LibraryPage.qml"));

  for (const char* unknown :
       {"", "Nope", "librarypage", "LibraryPage.qml", "pages/library/LibraryPage", "LibraryPag",
        "LibraryPageX", "AAA", "zzz"})
    EXPECT_TRUE(ui::QmlFiles().url(QString::fromLatin1(unknown)).isEmpty()) << unknown;
}
