// Qt's texts, dates and file dialog types in Brazilian Portuguese in a process that runs in the
// "C.UTF-8" locale, as start-up sets them up; the environment that started programs inherit
// stays the user's.
#include <QApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLocale>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "app/translations.h"
#include "support/temp_dir.h"
#include "support/ui/harness.h"

namespace fs = std::filesystem;
namespace h = halvotest::ui;

int main(int argc, char** argv) {
  ::setenv("LANG", "C.UTF-8", 1);
  ::unsetenv("LC_ALL");
  ::unsetenv("LC_TIME");
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  halvolauncher::main::use_brazilian_locale();
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

namespace {

TEST(Locale, QtsDatesAndFileDialogFollowBrazilianPortuguese) {
  EXPECT_EQ(std::getenv("LC_ALL"), nullptr) << "started programs keep the user's locale";
  EXPECT_STREQ(std::getenv("LANG"), "C.UTF-8");
  EXPECT_EQ(QLocale().name(), QStringLiteral("pt_BR"));
  EXPECT_EQ(QLocale::system().name(), QStringLiteral("pt_BR"));
  ASSERT_TRUE(halvolauncher::main::install_qt_translations(*QCoreApplication::instance()));

  // The model of Qt's file dialog: its "Tipo" column and its dates.
  halvotest::TempDir dir;
  fs::create_directories(dir.path() / "Jogos");
  QFileSystemModel model;
  model.setRootPath(QString::fromStdString(dir.path().string()));
  const QModelIndex folder = model.index(QString::fromStdString((dir.path() / "Jogos").string()));
  ASSERT_TRUE(folder.isValid());
  const auto cell = [&](int column) { return model.index(folder.row(), column, folder.parent()); };
  ASSERT_TRUE(h::wait_until([&] { return !model.data(cell(3)).toString().isEmpty(); }));
  EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Tipo"));
  EXPECT_EQ(model.data(cell(2)).toString(), QStringLiteral("Pasta"));
  const QDateTime modified = model.lastModified(folder);
  EXPECT_EQ(model.data(cell(3)).toString(),
            QLocale(QLocale::Portuguese, QLocale::Brazil).toString(modified, QLocale::ShortFormat));
  EXPECT_NE(model.data(cell(3)).toString(), QLocale::c().toString(modified, QLocale::ShortFormat));
  EXPECT_EQ(QLocale().toString(QDate(2026, 12, 30), QStringLiteral("MMM")), QStringLiteral("dez."));
}

}  // namespace
