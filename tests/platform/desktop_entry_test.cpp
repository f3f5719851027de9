// Desktop Entry files: Exec quoting, exact file contents of the autostart entry and the
// shortcuts, refused texts, all in a temporary HOME.
#include "platform/desktop_entry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/autostart.h"
#include "platform/shortcuts.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
namespace de = halvolauncher::platform::desktop_entry;
namespace autostart = halvolauncher::platform::autostart;
namespace shortcuts = halvolauncher::platform::shortcuts;

namespace {

// The quoting escapes (a backslash before the double quote, backtick, dollar and backslash) are
// themselves string-escaped in the file, so a reader that unescapes the value and then unquotes
// the argument gets the path back.
TEST(DesktopEntry, ExecQuoting) {
  struct Case {
    const char* program;
    const char* exec;  // as written in the file
  };
  const Case cases[] = {
      {"/opt/halvo/halvolauncher", R"("/opt/halvo/halvolauncher")"},
      {"/home/a b/Jogos/halvolauncher", R"("/home/a b/Jogos/halvolauncher")"},
      {"/home/o'neil/halvolauncher", R"("/home/o'neil/halvolauncher")"},
      {"/x/\"q\"/h", R"("/x/\\"q\\"/h")"},
      {"/x/$HOME/`id`/h", R"("/x/\\$HOME/\\`id\\`/h")"},
      {"/x/100%/h", R"("/x/100%%/h")"},
      {"/x/back\\slash/h", R"("/x/back\\\\slash/h")"},
      {"/x/;|&<>*?#()~/h", R"("/x/;|&<>*?#()~/h")"},
      {"/usuário/Área de Trabalho/h", R"("/usuário/Área de Trabalho/h")"},
  };
  for (const auto& c : cases) {
    auto v = de::exec_value(c.program, {});
    ASSERT_TRUE(v) << c.program;
    EXPECT_EQ(*v, c.exec) << c.program;
  }
  std::vector<std::string> args{"--silent", "two words"};
  EXPECT_EQ(de::exec_value("/a/h", args).value(), R"("/a/h" "--silent" "two words")");

  for (const char* bad : {"/x/new\nline", "/x/tab\t", "/x/\x7f", "/x/\r", "relative/h"})
    EXPECT_FALSE(de::exec_value(bad, {})) << bad;
  EXPECT_FALSE(de::exec_value("/x/\xff\xfe", {}));  // not UTF-8
  std::vector<std::string> bad_args{"--x\n[Desktop Entry]"};
  EXPECT_FALSE(de::exec_value("/a/h", bad_args));
}

class XdgHome : public ::testing::Test {
 protected:
  halvotest::TempDir home_;
  halvotest::ScopedEnv h_{"HOME", home_.path().c_str()};
  halvotest::ScopedEnv c_{"XDG_CONFIG_HOME", nullptr};
  halvotest::ScopedEnv d_{"XDG_DATA_HOME", nullptr};
};

unsigned mode_of(const fs::path& p) {
  struct stat st {};
  stat(p.c_str(), &st);
  return st.st_mode & 0777;
}

TEST_F(XdgHome, AutostartEntry) {
  const fs::path entry = home_ / ".config/autostart/HalvoLauncher.desktop";
  EXPECT_EQ(autostart::entry_path().value(), entry);
  ASSERT_TRUE(autostart::enable("/home/u/Meus Jogos/halvolauncher"));
  EXPECT_EQ(halvotest::read_file(entry),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Version=1.5\n"
            "Name=HalvoLauncher\n"
            "Comment=HalvoLauncher - Halvo Studios\n"
            "Exec=\"/home/u/Meus Jogos/halvolauncher\" \"--silent\"\n"
            "Terminal=false\n"
            "X-GNOME-Autostart-enabled=true\n");
  EXPECT_EQ(mode_of(entry), 0644u);
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(entry.parent_path()), fs::directory_iterator()),
            1);

  // A refused path leaves the previous entry as it was.
  EXPECT_FALSE(autostart::enable("/x/a\nb"));
  EXPECT_NE(halvotest::read_file(entry).find("Meus Jogos"), std::string::npos);

  ASSERT_TRUE(autostart::disable());
  EXPECT_FALSE(fs::exists(entry));
  EXPECT_TRUE(autostart::disable());  // already gone
}

TEST_F(XdgHome, ShortcutsOnTheDesktopAndInTheMenu) {
  EXPECT_EQ(shortcuts::desktop_folder().value(), home_ / "Desktop");
  EXPECT_EQ(shortcuts::menu_folder().value(), home_ / ".local/share/applications");
  halvotest::write_file(home_ / ".config/user-dirs.dirs",
                        "XDG_DESKTOP_DIR=\"$HOME/Área de trabalho\"\n");
  EXPECT_EQ(shortcuts::desktop_folder().value(), home_ / "Área de trabalho");

  fs::create_directories(home_ / "Área de trabalho");
  auto file = home_ / "Área de trabalho" / shortcuts::kShortcutFileName;
  ASSERT_TRUE(shortcuts::create(file, "/opt/h/halvolauncher", true));
  EXPECT_EQ(halvotest::read_file(file),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Version=1.5\n"
            "Name=HalvoLauncher\n"
            "Comment=HalvoLauncher - Halvo Studios\n"
            "Exec=\"/opt/h/halvolauncher\"\n"
            "Terminal=false\n"
            "Categories=Game;\n");
  EXPECT_EQ(mode_of(file), 0755u);
  EXPECT_FALSE(
      shortcuts::create(home_ / "missing-folder/x.desktop", "/opt/h/halvolauncher", false));
}

}  // namespace
