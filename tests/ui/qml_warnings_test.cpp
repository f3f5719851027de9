// The UI harness fails a test that writes a QML warning: a planted component with a binding
// loop, an undefined read or a failed lookup, run as a child of this program, makes its test fail
// with the warning named; a clean component, and a broken one loaded inside a
// QmlWarningsExpected, pass. Qt's messages of other categories do not count.
#include <QLoggingCategory>
#include <QString>
#include <QUrl>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "support/child.h"
#include "support/temp_dir.h"
#include "support/ui/harness.h"

namespace fs = std::filesystem;
namespace h = halvotest::ui;
using namespace std::chrono_literals;

int main(int argc, char** argv) { return h::run_ui_tests(argc, argv); }

namespace {

constexpr const char* kPlant = "HALVO_QML_WARNINGS_PLANT";

struct Plant {
  const char* name;
  const char* qml;
  bool expected;        // loaded inside a QmlWarningsExpected
  const char* warning;  // a part of the warning that fails the test, or null when it passes
};

const Plant kPlants[] = {
    {"binding loop", "import QtQuick\nItem {\n  width: height + 1\n  height: width + 1\n}\n", false,
     "Binding loop detected"},
    {"undefined read", "import QtQuick\nItem {\n  property var entry\n  width: entry.size\n}\n",
     false, "TypeError: Cannot read property 'size' of undefined"},
    {"failed lookup", "import QtQuick\nItem {\n  width: missingName * 2\n}\n", false,
     "ReferenceError: missingName is not defined"},
    {"warning from a handler",
     "import QtQuick\nItem {\n  Component.onCompleted: console.warn(\"planted\")\n}\n", false,
     "planted"},
    {"clean component", "import QtQuick\nItem {\n  width: 20\n  height: width\n}\n", false,
     nullptr},
    {"binding loop, expected",
     "import QtQuick\nItem {\n  width: height + 1\n  height: width + 1\n}\n", true, nullptr},
};

const Plant* plant_named(const std::string& name) {
  for (const auto& p : kPlants)
    if (name == p.name) return &p;
  return nullptr;
}

}  // namespace

// The planted component shown in the harness; runs only as a child of QmlWarnings.FailTheTest.
TEST(QmlWarningsPlanted, ShowsTheComponent) {
  const char* which = std::getenv(kPlant);
  if (which == nullptr) GTEST_SKIP() << "runs only as a child of QmlWarnings.FailTheTest";
  const Plant* plant = plant_named(which);
  ASSERT_NE(plant, nullptr) << which;
  halvotest::TempDir dir;
  const fs::path file = dir / "Planted.qml";
  std::ofstream(file) << plant->qml;
  const QString url = QUrl::fromLocalFile(QString::fromStdString(file.string())).toString();
  // Qt's own messages of other categories, as the platform plugins and the scene graph write.
  const QLoggingCategory platform_category("qt.qpa.offscreen");
  qCWarning(platform_category) << "a platform note";
  qWarning() << "a message of no category";
  if (plant->expected) {
    h::QmlWarningsExpected expected;
    h::QmlWarnings seen;
    h::ComponentHost host(url, {}, {40, 40});
    // The test that expects them still sees the warnings it planted.
    EXPECT_NE(seen.text(), "");
  } else {
    h::ComponentHost host(url, {}, {40, 40});
  }
}

TEST(QmlWarnings, FailTheTest) {
  const auto self = fs::read_symlink("/proc/self/exe");
  const halvotest::ChildQmlWarningsExpected planted;
  for (const auto& plant : kPlants) {
    SCOPED_TRACE(plant.name);
    const auto run = halvotest::run_program(self, {"--gtest_filter=QmlWarningsPlanted.*"},
                                            {std::string(kPlant) + "=" + plant.name}, 60s);
    if (plant.warning == nullptr) {
      EXPECT_EQ(run.status, 0) << run.output;
      EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
      continue;
    }
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("[  FAILED  ] QmlWarningsPlanted.ShowsTheComponent"),
              std::string::npos)
        << run.output;
    const auto named = run.output.find("QML warnings written during the test:");
    if (named == std::string::npos) {
      ADD_FAILURE() << "no warnings named in:\n" << run.output;
      continue;
    }
    EXPECT_NE(run.output.find(plant.warning, named), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Planted.qml", named), std::string::npos) << run.output;
    // Only QML's own messages are named.
    EXPECT_EQ(run.output.find("a platform note", named), std::string::npos) << run.output;
  }
}
