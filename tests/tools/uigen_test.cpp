// tools/uigen: interface files that are wrong are refused with a message naming the line; a
// valid one yields a state object whose QML-writable properties alone have a WRITE accessor.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

// Result of one generator run. The status is what pclose returns, a wait status and not a plain
// exit code, so only the comparison with zero is meaningful here: on Linux an exit code of 1 reads
// as 256. The output holds stdout and stderr together.
struct Run {
  int status;
  std::string output;
};

// Writes the text under the fixed name Test.interface, runs the generator on it and waits for it
// to end. The fixed name is why expected messages start with "Test.interface:2:". A second call
// with the same directory overwrites the interface but keeps the out directory and any other files
// there, which the tests with two runs or neighbouring interfaces rely on. The options go into the
// command as they are, so the caller quotes any path in them.
Run uigen(const halvotest::TempDir& dir, const std::string& interface_text,
          const std::string& options = "") {
  halvotest::write_file(dir / "Test.interface", interface_text);
  // HALVO_SOURCE_DIR must be a macro for a string literal, as it is joined to its neighbours at
  // compile time. The single quotes keep a path with spaces one argument. popen in "r" mode
  // captures stdout alone, so without 2>&1 a message written to stderr would not reach the output.
  std::string cmd = "python3 '" HALVO_SOURCE_DIR "/tools/uigen/uigen.py' '" +
                    (dir / "Test.interface").string() + "' --out '" + (dir / "out").string() +
                    "' " + options + " 2>&1";
  Run run{0, {}};
  FILE* pipe = ::popen(cmd.c_str(), "r");
  // The status -1 counts as a failed run, but the text matches no expected message, so a refusal
  // test cannot pass just because the shell did not start.
  if (pipe == nullptr) return {-1, "popen failed"};
  // The size limits one read and not a line: fgets takes up to 511 characters and the appends join
  // the pieces, so a longer line still arrives whole.
  char buf[512];
  while (std::fgets(buf, sizeof buf, pipe)) run.output += buf;
  // Called once the loop has read to end of file; pclose then waits for the command to finish and
  // reaps it. The generated files are therefore complete when the caller reads them.
  run.status = ::pclose(pipe);
  return run;
}

// Each case has to fail and also give its own message. The status alone would prove little, since
// a Python traceback exits non-zero too.
TEST(Uigen, RefusesBadInterfaces) {
  // The text is a whole interface file and the message a part of the expected output. Only some
  // entries pin the file and line: in "window W\nproperty a integer 1\n" the bad property stands
  // on the second line, hence "Test.interface:2:".
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"property a int 1\n", "no window line"},
      {"window W\nproperty a integer 1\n", "Test.interface:2: bad property"},
      {"window W\nproperty a int one\n", "bad int default"},
      {"window W\nproperty a string hello\n", "must be quoted"},
      {"window W\nproperty a model \"x\"\n", "takes no default"},
      {"window W\nproperty a model of Row \"x\"\n", "takes no default"},
      {"window W\nproperty a model of row\n", "bad item type of model a"},
      {"window W\nproperty a filter read\n", "names its item type"},
      {"window W\nproperty a model of Row\nproperty a_model int\n", "both generate 'a_model'"},
      {"window W\nproperty a int\nproperty a bool\n", "declared twice"},
      {"window W\ncallback go(int)\n", "bad callback argument"},
      {"window W\ncallback go(image i)\n", "bad callback argument"},
      {"window W\ninvoke go\n", "unknown callback go"},
      {"window W\ncallback go()\ninvoke go sets page 3\n", "unknown property page"},
      // Generated member names must not collide.
      {"window W\nproperty x image\nproperty x_width int\n", "both generate 'x_width'"},
      {"window W\nproperty state int\n", "generate 'state'"},
      {"window W\nfrobnicate\n", "unknown declaration"},
      {"window W\nsignal\n", "Test.interface:2: bad signal"},
      {"window W\nsignal Go\n", "bad signal"},
      {"window W\nsignal go\nsignal go\n", "signal go declared twice"},
      {"window W\nproperty go int\nsignal go\n", "both generate 'go'"},
      {"window W\ncallback go()\ninvoke go\nsignal go\n", "both generate 'invoke_go'"},
  };
  // One directory serves all cases, as each run replaces Test.interface before the generator
  // starts.
  halvotest::TempDir dir;
  for (const auto& c : cases) {
    auto run = uigen(dir, c.text);
    // EXPECT and not ASSERT, so one failing case does not hide the results of those after it; the
    // interface text is printed to tell which case it was.
    EXPECT_NE(run.status, 0) << c.text;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.text << " -> " << run.output;
  }
}

TEST(Uigen, GeneratesStateAndFacade) {
  halvotest::TempDir dir;
  // The three properties differ in their marks: title has "read", page has "qml" and mode has
  // neither. The callback set_mode is chosen to share its name with the setter of mode.
  auto run = uigen(dir,
                   "# comment\nwindow TestWindow\n"
                   "property title string \"a # b\" read\n"
                   "property page int 2 qml\n"
                   "property mode int 0\n"
                   "callback set_mode(int mode)\n"
                   "callback open(string id)\n"
                   "invoke open sets page 3\n");
  // A failed run ends the test here with the generator's message, as the checks below would have
  // no fresh output to judge.
  ASSERT_EQ(run.status, 0) << run.output;
  // The file name comes from the window's name in snake case, TestWindow giving test_window, and
  // not from the name of the interface file.
  auto h = halvotest::read_file(dir / "out/ui/windows/test_window.h");
  auto cpp = halvotest::read_file(dir / "out/ui/windows/test_window.cpp");
  EXPECT_NE(h.find("Q_PROPERTY(int page READ page WRITE set_page NOTIFY page_changed)"),
            std::string::npos);
  // READ is followed directly by NOTIFY in the expected text, so this one match also proves that
  // title has no WRITE accessor.
  EXPECT_NE(h.find("Q_PROPERTY(QString title READ title NOTIFY title_changed)"), std::string::npos);
  EXPECT_NE(h.find("std::string get_title() const"), std::string::npos);
  EXPECT_EQ(h.find("get_page()"), std::string::npos);  // not read back
  // The callback set_mode becomes raise_set_mode for QML and on_set_mode for the handler, which
  // leaves the plain name set_mode to the property's setter checked below. Both can therefore be
  // declared in one interface.
  EXPECT_NE(h.find("Q_INVOKABLE void raise_set_mode(int mode);"), std::string::npos);
  EXPECT_NE(h.find("void set_mode(int v) const"), std::string::npos);
  EXPECT_NE(h.find("void on_set_mode("), std::string::npos);
  // The match runs from the signature through the opening brace to the assignment, so it fixes the
  // order: page is set to 3 before anything else the invoker does.
  EXPECT_NE(h.find("void invoke_open(std::string_view id) const { impl_->state->set_page(3); "),
            std::string::npos);
  // A # inside a quoted default belongs to the value, while the interface's first line, which
  // starts with #, is skipped as a comment.
  EXPECT_NE(h.find("QStringLiteral(\"a # b\")"), std::string::npos);
  // Setting the value a property already holds returns at once, before the rest of the setter
  // runs.
  EXPECT_NE(cpp.find("if (v == title_) return;"), std::string::npos);
}

// "model of <Item>" and "filter of <Item>": QML reads a model; the facade sets and gets the typed
// one, and an unset one is an empty model of its type.
TEST(Uigen, TypedModelsReachTheFacadeAsTheirType) {
  halvotest::TempDir dir;
  auto run = uigen(dir,
                   "window TestWindow\n"
                   "property games model of GameItem read\n"
                   "property shown filter of GameItem read\n"
                   "property other model read\n");
  ASSERT_EQ(run.status, 0) << run.output;
  auto h = halvotest::read_file(dir / "out/ui/windows/test_window.h");
  auto cpp = halvotest::read_file(dir / "out/ui/windows/test_window.cpp");
  // GameItem leads to the include ui/game_item.h by the same snake case rule as window names. The
  // untyped model keeps the base class QAbstractItemModel in its getter, while the typed ones
  // return their row type.
  for (const char* expected : {
           "#include \"ui/game_item.h\"",
           "Q_PROPERTY(QAbstractItemModel* games READ games NOTIFY games_changed)",
           "Q_PROPERTY(QAbstractItemModel* shown READ shown NOTIFY shown_changed)",
           "RowModel<GameItem>* get_games() const",
           "void set_games(std::shared_ptr<RowModel<GameItem>> v) const",
           "RowFilterModel<GameItem>* get_shown() const",
           "QAbstractItemModel* get_other() const",
       })
    EXPECT_NE(h.find(expected), std::string::npos) << expected;
  EXPECT_NE(cpp.find("games_ = std::make_shared<RowModel<GameItem>>();"), std::string::npos);
  // A null model given to the setter is replaced by an empty one of the same type, so the member
  // does not become null this way.
  EXPECT_NE(cpp.find("if (!v) v = std::make_shared<RowFilterModel<GameItem>>(nullptr);"),
            std::string::npos);
  // Without an item type there is no RowModel to instantiate, so the untyped model starts as an
  // EmptyListModel.
  EXPECT_NE(cpp.find("other_ = std::make_shared<EmptyListModel>();"), std::string::npos);
}

}  // namespace

namespace {

// "signal <name>": a Qt signal of the state object and a facade invoker that emits it.
TEST(Uigen, SignalLineGivesStateSignalAndInvoker) {
  halvotest::TempDir dir;
  auto run = uigen(dir, "window TestWindow\nproperty a int\nsignal scroll_to_bottom\n");
  ASSERT_EQ(run.status, 0) << run.output;
  auto h = halvotest::read_file(dir / "out/ui/windows/test_window.h");
  const auto signals_at = h.find(" signals:");
  // The search starts at the signals section, so a private section before it is not taken for its
  // end. If no signals section was found, the start is npos and find returns npos as well; the
  // assertion below then reports it.
  const auto private_at = h.find(" private:", signals_at);
  const auto decl = h.find("  void scroll_to_bottom();", signals_at);
  ASSERT_NE(signals_at, std::string::npos);
  // moc makes signals only of declarations in a signals section, so the position matters as much
  // as the text: the declaration has to come after "signals:" and before the next "private:".
  EXPECT_TRUE(decl != std::string::npos && decl < private_at) << h;
  EXPECT_NE(
      h.find("void invoke_scroll_to_bottom() const { emit impl_->state->scroll_to_bottom(); }"),
      std::string::npos)
      << h;
}

}  // namespace

namespace {

// An area file yields a state object and a facade whose Impl is that state (no QML of its own);
// the window that lists it exposes the area's state as a constant property and hands out the
// area's facade, which shares ownership of the window.
TEST(Uigen, AreasOfAWindow) {
  halvotest::TempDir dir;
  // The area is generated first and its header and source are read into strings. The second run
  // reuses Test.interface for the window but adds to the same out directory.
  auto area = uigen(dir,
                    "area ShopArea of TestWindow\n"
                    "property price int 0 read\n"
                    "callback buy(string id)\n"
                    "invoke buy\n");
  ASSERT_EQ(area.status, 0) << area.output;
  auto ah = halvotest::read_file(dir / "out/ui/windows/shop_area.h");
  auto acpp = halvotest::read_file(dir / "out/ui/windows/shop_area.cpp");
  EXPECT_NE(ah.find("class ShopAreaState : public QObject {"), std::string::npos) << ah;
  EXPECT_NE(ah.find("QML_UNCREATABLE(\"created by the TestWindow facade\")"), std::string::npos);
  // With the state itself as Impl, the area's accessors go straight through impl_, as in
  // impl_->price(), where a window's go through impl_->state.
  EXPECT_NE(ah.find("using Impl = ShopAreaState;"), std::string::npos);
  EXPECT_NE(ah.find("int get_price() const { return impl_->price(); }"), std::string::npos) << ah;
  EXPECT_NE(ah.find("void invoke_buy(std::string_view id) const { impl_->buy_callback().raise("),
            std::string::npos)
      << ah;
  // An area is not created on its own: neither its header nor its source may mention
  // create_without_ui. It is reached through a window, by shop(), of() or weak_of().
  EXPECT_EQ(ah.find("create_without_ui"), std::string::npos);
  EXPECT_EQ(acpp.find("create_without_ui"), std::string::npos);

  auto window = uigen(dir, "window TestWindow\narea shop ShopArea\nproperty page int 1\n");
  ASSERT_EQ(window.status, 0) << window.output;
  auto wh = halvotest::read_file(dir / "out/ui/windows/test_window.h");
  auto wcpp = halvotest::read_file(dir / "out/ui/windows/test_window.cpp");
  // The window's header only names its areas; moc and the window's source include them.
  EXPECT_EQ(wh.find("#include \"ui/windows/shop_area.h\""), std::string::npos) << wh;
  EXPECT_NE(wh.find("Q_MOC_INCLUDE(\"ui/windows/shop_area.h\")"), std::string::npos) << wh;
  // A forward declaration is enough for a function that returns ShopArea by value to be declared.
  // Its definition needs the complete type and so stands in the window's source.
  EXPECT_NE(wh.find("class ShopArea;"), std::string::npos) << wh;
  EXPECT_NE(wcpp.find("#include \"ui/windows/shop_area.h\""), std::string::npos) << wcpp;
  // Qualified, as the type is registered: QML tools resolve the property's type by that name.
  EXPECT_NE(wh.find("Q_PROPERTY(halvolauncher::ui::ShopAreaState* shop READ shop CONSTANT)"),
            std::string::npos)
      << wh;
  // This is the aliasing constructor of shared_ptr: the result points to the area's state but
  // shares the reference count of impl_. An area handle thus keeps the whole window implementation
  // alive, even after the last window handle is gone, and the state is not deleted separately.
  EXPECT_NE(
      wcpp.find(
          "ShopArea TestWindow::shop() const { return ShopArea(std::shared_ptr<ShopAreaState>("
          "impl_, impl_->state->shop())); }"),
      std::string::npos)
      << wcpp;
  // The area also comes from a handle of its window, without the window's header.
  EXPECT_NE(ah.find("class TestWindow;"), std::string::npos) << ah;
  // The optional covers a window that no longer exists, since a weak handle may fail to upgrade.
  EXPECT_NE(ah.find("static std::optional<ShopArea> of(const Weak<TestWindow>& window);"),
            std::string::npos)
      << ah;
  EXPECT_NE(ah.find("static Weak<ShopArea> weak_of(const Weak<TestWindow>& window);"),
            std::string::npos)
      << ah;
  // The definition is in the window's source because it calls shop() on the window and so needs
  // the complete TestWindow, which the area's header only declares.
  EXPECT_NE(wcpp.find("std::optional<ShopArea> ShopArea::of(const Weak<TestWindow>& window) {\n"
                      "  if (auto w = window.upgrade()) return w->shop();"),
            std::string::npos)
      << wcpp;
  // The weak area handle is made from a strong one that lives only for this statement, so holding
  // the result does not keep the window alive.
  EXPECT_NE(wcpp.find("if (auto w = window.upgrade()) return w->shop().as_weak();"),
            std::string::npos)
      << wcpp;
  // A file without enumerations still gets its (empty) enumerations header.
  EXPECT_NE(halvotest::read_file(dir / "out/ui/windows/shop_area_enums.h").find("#pragma once"),
            std::string::npos);
}

TEST(Uigen, RefusesBadAreas) {
  // Case decides which name is which: "Shop ShopArea" and "shop shop_area" are both refused, the
  // first for its property name and the second for its type. An area's name also shares the
  // members of the state with the properties, so area page and property page collide.
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"window W\narea shop\n", "Test.interface:2: bad area"},
      {"window W\narea Shop ShopArea\n", "bad area"},
      {"window W\narea shop shop_area\n", "bad area"},
      {"window W\narea shop ShopArea\narea shop OtherArea\n", "area shop declared twice"},
      {"window W\narea page ShopArea\nproperty page int\n", "both generate 'page'"},
      {"area ShopArea of W\narea x XArea\n", "an area has no areas of its own"},
      {"area shopArea of W\n", "bad area line"},
      {"window W\narea ShopArea of W\n", "second window or area line"},
  };
  halvotest::TempDir dir;
  for (const auto& c : cases) {
    auto run = uigen(dir, c.text);
    EXPECT_NE(run.status, 0) << c.text;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.text << " -> " << run.output;
  }
}

}  // namespace

namespace {

// "enum <Name> <Value>...": a namespace enumeration QML reads as <Name>.<Value>; its properties
// stay ints to QML while the facade writes the enumeration and tells whether one holds a value.
TEST(Uigen, EnumsNameTheValuesOfIntProperties) {
  halvotest::TempDir dir;
  // The values count from 0 in the order written: Home is 0, Game 1 and Wishlist 2. The default
  // Game of the property tab therefore has to appear as "int tab_ = 1;" in the header.
  auto run = uigen(dir,
                   "window TestWindow\n"
                   "enum Tab Home Game Wishlist\n"
                   "property tab Tab Game read qml\n"
                   "callback go(string id)\n"
                   "invoke go sets tab Wishlist\n"
                   "callback pick(Tab tab, int n)\n"
                   "invoke pick\n");
  ASSERT_EQ(run.status, 0) << run.output;
  auto h = halvotest::read_file(dir / "out/ui/windows/test_window.h");
  // The enumerations stand alone in their own header, which the facade's header includes: code
  // that only names a value does not depend on the window's facade.
  auto e = halvotest::read_file(dir / "out/ui/windows/test_window_enums.h");
  // The enumeration lives in a namespace of its own, tab_values, because Q_ENUM_NS and the QML
  // name apply to a namespace. The alias then lets C++ code write plain Tab.
  for (const char* part : {
           "QML_NAMED_ELEMENT(Tab)",
           "enum class Tab { Home, Game, Wishlist };",
           "Q_ENUM_NS(Tab)",
           "using Tab = tab_values::Tab;",
       })
    EXPECT_NE(e.find(part), std::string::npos) << part << "\n" << e;
  // The definition may not be repeated in the facade's header, which includes the enumerations
  // header and would then define Tab twice.
  EXPECT_EQ(h.find("enum class Tab"), std::string::npos) << h;
  EXPECT_EQ(e.find("TestWindowState"), std::string::npos) << e;
  // The setter has two overloads, for Tab and for int. They cannot be confused, because a scoped
  // enumeration does not convert to int by itself; this is also why each expected body has a
  // static_cast.
  for (const char* part : {
           "#include \"ui/windows/test_window_enums.h\"",
           "Q_PROPERTY(int tab READ tab WRITE set_tab NOTIFY tab_changed)",
           "int tab_ = 1;",
           "void set_tab(Tab v) const { impl_->state->set_tab(static_cast<int>(v)); }",
           "void set_tab(int v) const",
           "int get_tab() const",
           "bool tab_is(Tab v) const { return impl_->state->tab() == static_cast<int>(v); }",
           "impl_->state->set_tab(static_cast<int>(Tab::Wishlist));",
           // A callback's enumeration is an int to QML and the enumeration to the handler.
           "Q_INVOKABLE void raise_pick(int tab, int n);",
           "Callback<Tab, int>& pick_callback()",
           "void on_pick(std::function<void(Tab, int)> fn) const",
           "void invoke_pick(Tab tab, int n) const { impl_->state->pick_callback().raise(tab, n); "
           "}",
       })
    EXPECT_NE(h.find(part), std::string::npos) << part << "\n" << h;
  auto cpp = halvotest::read_file(dir / "out/ui/windows/test_window.cpp");
  // QML passes an int, so the state casts it to Tab before raising the callback. invoke_pick needs
  // no cast, as its caller already gives a Tab.
  EXPECT_NE(cpp.find("pick_.raise(static_cast<Tab>(tab), n);"), std::string::npos) << cpp;
}

TEST(Uigen, RefusesBadEnums) {
  // A default and the value after "sets" go through the same rule: on an enumeration property each
  // must name one of its values, or "is no value of Tab" is reported. The order of lines counts
  // too, as a callback that uses Tab above its enum line is refused even though the enum follows.
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"window W\nenum Tab\n", "Test.interface:2: bad enum"},
      {"window W\nenum tab Home\n", "bad enum"},
      {"window W\nenum Tab home\n", "bad enum"},
      {"window W\nenum Tab Home Home\n", "enum Tab repeats a value"},
      {"window W\nenum Tab Home\nenum Tab Game\n", "enum Tab declared twice"},
      {"window W\nenum Tab Home\nproperty tab Tab Game\n", "Game is no value of Tab"},
      {"window W\nenum Tab Home\nproperty tab Tab\ncallback go()\ninvoke go sets tab 1\n",
       "1 is no value of Tab"},
      {"window W\nproperty tab Tab\n", "bad property"},
      // A callback names an enumeration declared above it.
      {"window W\ncallback go(Tab tab)\n", "Test.interface:2: bad callback argument 'Tab tab'"},
      {"window W\ncallback go(Tab tab)\nenum Tab Home\n", "bad callback argument"},
      {"window W\nenum Tab Home\nproperty tab Tab read\narea tab_is XArea\n",
       "both generate 'tab_is'"},
  };
  halvotest::TempDir dir;
  for (const auto& c : cases) {
    auto run = uigen(dir, c.text);
    EXPECT_NE(run.status, 0) << c.text;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.text << " -> " << run.output;
  }
}

}  // namespace

namespace {

// "enum <Name> of <Interface>": the enumeration another interface file beside this one declares,
// with its values from that file; it is defined (and registered for QML) there alone, and the
// depfile names both files.
TEST(Uigen, AnEnumerationOfAnotherInterface) {
  halvotest::TempDir dir;
  // The other interface is found by its name, OtherWindow giving OtherWindow.interface in the same
  // directory. It is only read here; the generator is not run on it, so all checked output comes
  // from Test.interface.
  halvotest::write_file(dir / "OtherWindow.interface",
                        "window OtherWindow\nenum Tab Home Game Wishlist\nproperty tab Tab\n");
  // Kept in a variable because the same text is run twice, the second time against a changed
  // OtherWindow.interface.
  const std::string text =
      "window TestWindow\n"
      "enum Tab of OtherWindow\n"
      "property tab Tab Game read\n"
      "callback pick(Tab tab)\n";
  auto run = uigen(dir, text, "--depfile '" + (dir / "test.d").string() + "'");
  ASSERT_EQ(run.status, 0) << run.output;
  auto e = halvotest::read_file(dir / "out/ui/windows/test_window_enums.h");
  EXPECT_NE(e.find("#include \"ui/windows/other_window_enums.h\""), std::string::npos) << e;
  // A second definition would clash with the one from the included header, so the borrowing file
  // has only the include.
  for (const char* part : {"enum class Tab", "QML_NAMED_ELEMENT(Tab)", "Q_NAMESPACE"})
    EXPECT_EQ(e.find(part), std::string::npos) << part << "\n" << e;
  auto h = halvotest::read_file(dir / "out/ui/windows/test_window.h");
  // The facade is the same as for an enumeration of the file's own. Game is the second value in
  // OtherWindow.interface, so the default is 1.
  for (const char* part : {
           "Q_PROPERTY(int tab READ tab NOTIFY tab_changed)",
           "int tab_ = 1;",
           "void set_tab(Tab v) const { impl_->state->set_tab(static_cast<int>(v)); }",
           "bool tab_is(Tab v) const { return impl_->state->tab() == static_cast<int>(v); }",
           "void on_pick(std::function<void(Tab)> fn) const",
       })
    EXPECT_NE(h.find(part), std::string::npos) << part << "\n" << h;
  const auto deps = halvotest::read_file(dir / "test.d");
  // rfind with position 0 can match only at the very start, so this tests that the depfile begins
  // with the generated header as the target of its rule.
  EXPECT_EQ(deps.rfind((dir / "out/ui/windows/test_window.h").string() + ": ", 0), 0u) << deps;
  // Both inputs must be listed, or a build using the depfile would not run the generator again
  // after an edit to OtherWindow.interface, and the numbers of the values could go stale.
  for (const char* file : {"Test.interface", "OtherWindow.interface"})
    EXPECT_NE(deps.find((dir / file).string()), std::string::npos) << file << "\n" << deps;

  // The values are the other file's: reordered there, the default follows.
  halvotest::write_file(dir / "OtherWindow.interface", "window OtherWindow\nenum Tab Game Home\n");
  // Now that Game comes first its number is 0, so the unchanged text must give "int tab_ = 0;"
  // where the first run gave 1.
  ASSERT_EQ(uigen(dir, text).status, 0);
  EXPECT_NE(halvotest::read_file(dir / "out/ui/windows/test_window.h").find("int tab_ = 0;"),
            std::string::npos);
}

TEST(Uigen, RefusesBadUsesOfAnotherInterfacesEnumeration) {
  halvotest::TempDir dir;
  // The leading comment moves the window line to the second line, so the reader of another
  // interface has to skip comments as well.
  halvotest::write_file(dir / "OtherWindow.interface",
                        "# its enumeration\nwindow OtherWindow\nenum Tab Home Game\n");
  // The file name and the window it declares differ on purpose: a lookup by file name must still
  // check the name inside.
  halvotest::write_file(dir / "Misnamed.interface", "window OtherWindow\nenum Tab Home\n");
  // This file borrows Tab itself. Borrowing from it is refused, so an "of" line has to name the
  // interface that declares the enumeration, and chains cannot form.
  halvotest::write_file(dir / "Borrower.interface", "window Borrower\nenum Tab of OtherWindow\n");
  // The error lies in the borrowed file, so the message must name Broken.interface:2 and not the
  // line of Test.interface that refers to it.
  halvotest::write_file(dir / "Broken.interface", "window Broken\nenum Tab Home Home\n");
  // "enum Tab of Test" counts as the file's own because the helper writes Test.interface, although
  // the window inside is called W. The two "declared twice" entries show that a borrowed and an
  // own enumeration share one set of names, whichever comes first.
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"window W\nenum Tab of Nowhere\n",
       "Test.interface:2: enum Tab of Nowhere: no "
       "Nowhere.interface here"},
      {"window W\nenum Mode of OtherWindow\n", "OtherWindow declares no enum Mode"},
      {"window W\nenum Tab of OtherWindow\nenum Tab Home\n", "enum Tab declared twice"},
      {"window W\nenum Tab Home\nenum Tab of OtherWindow\n", "enum Tab declared twice"},
      {"window W\nenum Tab of OtherWindow\nproperty tab Tab Away\n", "Away is no value of Tab"},
      {"window W\nenum Tab of\n", "Test.interface:2: bad enum of another interface"},
      {"window W\nenum Tab of OtherWindow Home\n", "bad enum of another interface"},
      {"window W\nenum Tab of otherWindow\n", "bad enum of another interface"},
      {"window W\nenum Tab of Test\n", "the file's own enumerations need no 'of'"},
      {"window W\nenum Tab of Misnamed\n", "Misnamed.interface describes OtherWindow"},
      {"window W\nenum Tab of Borrower\n", "Borrower takes it from another interface"},
      {"window W\nenum Tab of Broken\n", "Broken.interface:2: enum Tab repeats a value"},
  };
  // Only Test.interface changes from case to case; the four neighbouring files written above stay
  // in place for all of them.
  for (const auto& c : cases) {
    auto run = uigen(dir, c.text);
    EXPECT_NE(run.status, 0) << c.text;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.text << " -> " << run.output;
  }
}

}  // namespace
