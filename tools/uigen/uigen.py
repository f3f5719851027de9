#!/usr/bin/env python3
"""Window interface generator.

Reads one interface file (ui/windows/<Name>.interface) and writes the C++ state object and
facade of a window, or of one area of a window: <out>/ui/windows/<snake_name>.h and .cpp, and
the file's enumerations alone in <snake_name>_enums.h (which the header includes), so that code
that only names a value need not include the facade.

Interface file, one declaration per line ('#' starts a comment):

  window MainWindow [qml windows/MainWindow.qml]
  area StoreArea of MainWindow
  area <member> <AreaName>
  enum <Name> <Value> <Value> ...
  enum <Name> of <Interface>
  property <name> <type> [<default>] [read] [qml]
  callback <name>(<type> <arg>, ...)
  invoke <callback> [sets <property> <value>]
  signal <name>

A file starts with either a window line or an "area ... of ..." line. An area file describes one
part of a window (its page, panel or dialogs): a state object <AreaName>State and a facade
<AreaName>, without QML or a platform window of their own. A window file lists its areas with
"area <member> <AreaName>": the window's state exposes the area's state as the constant property
<member> (QML reads state.<member>.<name>), and the window's facade hands out the area's facade
as <member>(), which shares ownership of the window (Weak<AreaName> expires with the window).
An area's facade also comes from a handle of its window: <AreaName>::of(Weak<Window>) and
<AreaName>::weak_of(Weak<Window>), so that code holding only the window's handle need not
include the window's header.

Types: int, bool, float, string, image, model, record, and the enumerations the file declares or
takes from another interface. "model of <Item>" is a model of rows of ui::<Item> (a
RowModel<Item>, declared in ui/<item>.h), "filter of <Item>" a filter over such rows (a
RowFilterModel<Item>): QML reads either as a model, and the facade's setter and getter take and
give the typed model, so that handlers reach the rows without a cast. An unset model or filter
is an empty one of its type (a filter without a source). An enumeration's values count from 0 in their order; C++ names it
ui::<Name> (an enum class), QML <Name>.<Value>. Its properties are ints to QML (which may write
any number); the facade writes them as the enumeration (or a plain number), reads them back as
the number and tells whether they hold a value (<name>_is), and a property's default names a
value. A callback's argument of an enumeration is an int to QML and the enumeration to its
handler and invoker (a number that names no value is passed on as it is). "read" gives the facade
a getter (handlers read the value back); "qml" lets QML write the property. Every property
notifies only when its value really changes. Callbacks are raised from QML as
state.raise_<name>(...). A signal is a call from code into the window's QML: the state object
gets the Qt signal <name>(), which the QML connects to, and the facade an invoke_<name>() that
emits it.

"enum <Name> of <Interface>" uses the enumeration that <Interface>.interface (the file beside this
one that describes the window or area <Interface>) declares itself: the same C++ and QML type,
defined and registered for QML by that file alone. This file's enumerations header includes that
file's, and --depfile names both interface files, so that a change there regenerates this file.
"""

import argparse
import os
import re
import sys

TYPES = {
    # name: (state C++ type, facade setter arg, facade getter type, default literal)
    "int": ("int", "int", "int", "0"),
    "bool": ("bool", "bool", "bool", "false"),
    "float": ("float", "float", "float", "0.0f"),
    "string": ("QString", "std::string_view", "std::string", "QString()"),
    "image": ("QImage", "const QImage&", "QImage", "QImage()"),
    "model": ("QAbstractItemModel*", "std::shared_ptr<QAbstractItemModel>", "QAbstractItemModel*", None),
    "record": ("QVariantMap", "const QVariantMap&", "QVariantMap", "QVariantMap()"),
}

ARG_TYPES = {
    # name: (QML-facing parameter, C++ handler parameter, conversion from the QML value); an
    # enumeration the file declares comes as an int from QML and reaches the handler as itself.
    "int": ("int", "int", "{}"),
    "bool": ("bool", "bool", "{}"),
    "float": ("double", "double", "{}"),
    "string": ("const QString&", "std::string", "{}.toStdString()"),
}


def arg_type(t):
    if t in ARG_TYPES:
        return ARG_TYPES[t]
    return ("int", t, f"static_cast<{t}>({{}})")


IDENT = re.compile(r"^[a-z_][a-z0-9_]*$")
CLASS = re.compile(r"^[A-Z][A-Za-z0-9]*$")


class InterfaceError(Exception):
    pass


def snake(name):
    return re.sub(r"(?<!^)(?=[A-Z])", "_", name).lower()


MODEL_KINDS = ("model", "rows", "filter")


def model_type(p):
    """The C++ type of a model property's model."""
    if p["kind"] == "rows":
        return f"RowModel<{p['item']}>"
    if p["kind"] == "filter":
        return f"RowFilterModel<{p['item']}>"
    return "QAbstractItemModel"


def empty_model(p):
    """A new model for an unset model property."""
    if p["kind"] == "filter":
        return f"std::make_shared<{model_type(p)}>(nullptr)"
    if p["kind"] == "rows":
        return f"std::make_shared<{model_type(p)}>()"
    return "std::make_shared<EmptyListModel>()"


def parse_default(kind, text, where):
    if text is None:
        return TYPES[kind][3]
    if kind == "int":
        if not re.fullmatch(r"-?\d+", text):
            raise InterfaceError(f"{where}: bad int default {text}")
        return text
    if kind == "bool":
        if text not in ("true", "false"):
            raise InterfaceError(f"{where}: bad bool default {text}")
        return text
    if kind == "float":
        try:
            float(text)
        except ValueError:
            raise InterfaceError(f"{where}: bad float default {text}")
        return text + ("f" if "." in text else ".0f")
    if kind == "string":
        if not (len(text) >= 2 and text[0] == '"' and text[-1] == '"'):
            raise InterfaceError(f"{where}: string default must be quoted")
        return 'QStringLiteral(' + text + ')' if len(text) > 2 else "QString()"
    raise InterfaceError(f"{where}: type {kind} takes no default")


def parse_enum_default(enum, enums, text, where):
    if text is None:
        return "0"
    if text not in enums[enum]:
        raise InterfaceError(f"{where}: {text} is no value of {enum}")
    return str(enums[enum].index(text))


def parse_enum(tok, where):
    """An "enum <Name> <Value>..." line: its name and values."""
    if len(tok) < 3 or not all(CLASS.match(t) for t in tok[1:]):
        raise InterfaceError(f"{where}: bad enum")
    if len(set(tok[2:])) != len(tok) - 2:
        raise InterfaceError(f"{where}: enum {tok[1]} repeats a value")
    return tok[1], tok[2:]


def is_enum_use(tok, where):
    """Whether an enum line is "enum <Name> of <Interface>" ("of" is no value: values start with
    a capital letter)."""
    if len(tok) < 3 or tok[2] != "of":
        return False
    if len(tok) != 4 or not CLASS.match(tok[1]) or not CLASS.match(tok[3]):
        raise InterfaceError(f"{where}: bad enum of another interface")
    return True


def enum_of(path, name, interface, where):
    """The values of the enumeration <name> that <interface>.interface, beside `path`, declares
    itself, and that file's path."""
    other = os.path.join(os.path.dirname(path), f"{interface}.interface")
    if not os.path.isfile(other):
        raise InterfaceError(f"{where}: enum {name} of {interface}: no {interface}.interface here")
    if os.path.realpath(other) == os.path.realpath(path):
        raise InterfaceError(f"{where}: enum {name} of {interface}: the file's own enumerations "
                             "need no 'of'")
    declared, used, named = {}, set(), None
    with open(other, encoding="utf-8") as f:
        for n, raw in enumerate(f, 1):
            line = strip_comment(raw)
            if not line or line.startswith("callback "):
                continue
            tok = tokenize(line)
            if tok[0] == "window" and len(tok) >= 2 and named is None:
                named = tok[1]
            elif tok[0] == "area" and len(tok) == 4 and tok[2] == "of" and named is None:
                named = tok[1]
            elif tok[0] == "enum":
                if is_enum_use(tok, f"{other}:{n}"):
                    used.add(tok[1])
                else:
                    k, values = parse_enum(tok, f"{other}:{n}")
                    declared[k] = values
    if named != interface:
        raise InterfaceError(f"{where}: enum {name} of {interface}: {other} describes "
                             f"{named or 'no window'}")
    if name in used:
        raise InterfaceError(f"{where}: enum {name} of {interface}: {interface} takes it from "
                             "another interface; name that one")
    if name not in declared:
        raise InterfaceError(f"{where}: {interface} declares no enum {name}")
    return declared[name], other


def tokenize(line):
    tokens = []
    i = 0
    while i < len(line):
        c = line[i]
        if c.isspace():
            i += 1
        elif c == '"':
            j = line.index('"', i + 1)
            tokens.append(line[i:j + 1])
            i = j + 1
        else:
            j = i
            while j < len(line) and not line[j].isspace():
                j += 1
            tokens.append(line[i:j])
            i = j
    return tokens


def parse(path):
    window = None
    qml = None
    owner = None  # the window of an area file
    props, callbacks, invokes, signals, areas, enums = [], [], [], [], [], {}
    used_enums = {}  # an enumeration of another interface: its name, that interface's name
    sources = [path]  # the interface files read
    names = set()
    with open(path, encoding="utf-8") as f:
        for n, raw in enumerate(f, 1):
            where = f"{path}:{n}"
            line = strip_comment(raw)
            if not line:
                continue
            if line.startswith("callback "):
                m = re.fullmatch(r"callback\s+([a-z_][a-z0-9_]*)\s*\((.*)\)", line)
                if not m:
                    raise InterfaceError(f"{where}: bad callback")
                args = []
                for part in filter(None, (p.strip() for p in m.group(2).split(","))):
                    bits = part.split()
                    if (len(bits) != 2 or (bits[0] not in ARG_TYPES and bits[0] not in enums)
                            or not IDENT.match(bits[1])):
                        raise InterfaceError(f"{where}: bad callback argument '{part}'")
                    args.append((bits[0], bits[1]))
                name = m.group(1)
                if ("cb", name) in names:
                    raise InterfaceError(f"{where}: callback {name} declared twice")
                names.add(("cb", name))
                callbacks.append({"name": name, "args": args})
                continue
            tok = tokenize(line)
            if tok[0] == "enum":
                if is_enum_use(tok, where):
                    if tok[1] in enums or tok[1] in TYPES:
                        raise InterfaceError(f"{where}: enum {tok[1]} declared twice")
                    enums[tok[1]], source = enum_of(path, tok[1], tok[3], where)
                    used_enums[tok[1]] = tok[3]
                    sources.append(source)
                    continue
                name, values = parse_enum(tok, where)
                if name in enums or name in TYPES:
                    raise InterfaceError(f"{where}: enum {name} declared twice")
                enums[name] = values
                continue
            if tok[0] == "window":
                if len(tok) not in (2, 4) or (len(tok) == 4 and tok[2] != "qml"):
                    raise InterfaceError(f"{where}: bad window line")
                if window is not None:
                    raise InterfaceError(f"{where}: second window or area line")
                window = tok[1]
                qml = tok[3] if len(tok) == 4 else f"windows/{window}.qml"
            elif tok[0] == "area" and len(tok) == 4 and tok[2] == "of":
                if window is not None:
                    raise InterfaceError(f"{where}: second window or area line")
                if not all(CLASS.match(t) for t in (tok[1], tok[3])):
                    raise InterfaceError(f"{where}: bad area line")
                window, owner = tok[1], tok[3]
            elif tok[0] == "area":
                if len(tok) != 3 or not IDENT.match(tok[1]) or not CLASS.match(tok[2]):
                    raise InterfaceError(f"{where}: bad area")
                if ("area", tok[1]) in names:
                    raise InterfaceError(f"{where}: area {tok[1]} declared twice")
                names.add(("area", tok[1]))
                areas.append({"name": tok[1], "class": tok[2]})
            elif tok[0] == "property":
                if (len(tok) < 3 or not IDENT.match(tok[1])
                        or (tok[2] not in TYPES and tok[2] != "filter" and tok[2] not in enums)):
                    raise InterfaceError(f"{where}: bad property")
                name, kind = tok[1], tok[2]
                rest = tok[3:]
                item = None
                if kind in ("model", "filter") and rest[:1] == ["of"]:
                    if len(rest) < 2 or not CLASS.match(rest[1]):
                        raise InterfaceError(f"{where}: bad item type of {kind} {name}")
                    item, rest = rest[1], rest[2:]
                    kind = "rows" if kind == "model" else "filter"
                elif kind == "filter":
                    raise InterfaceError(f"{where}: a filter names its item type (filter of <Item>)")
                flags = {t for t in rest if t in ("read", "qml")}
                values = [t for t in rest if t not in ("read", "qml")]
                if len(values) > 1:
                    raise InterfaceError(f"{where}: unexpected '{values[1]}'")
                if ("prop", name) in names:
                    raise InterfaceError(f"{where}: property {name} declared twice")
                names.add(("prop", name))
                enum = kind if kind in enums else None
                if enum:
                    kind = "int"
                props.append({
                    "name": name, "kind": kind, "enum": enum, "item": item,
                    "default": parse_enum_default(enum, enums, values[0] if values else None, where)
                    if enum else parse_default("model" if item else kind,
                                               values[0] if values else None, where),
                    "read": "read" in flags, "qml": "qml" in flags,
                })
            elif tok[0] == "signal":
                if len(tok) != 2 or not IDENT.match(tok[1]):
                    raise InterfaceError(f"{where}: bad signal")
                if ("sig", tok[1]) in names:
                    raise InterfaceError(f"{where}: signal {tok[1]} declared twice")
                names.add(("sig", tok[1]))
                signals.append({"name": tok[1]})
            elif tok[0] == "invoke":
                if len(tok) == 2:
                    invokes.append({"name": tok[1], "sets": None})
                elif len(tok) == 5 and tok[2] == "sets":
                    invokes.append({"name": tok[1], "sets": (tok[3], tok[4])})
                else:
                    raise InterfaceError(f"{where}: bad invoke")
            else:
                raise InterfaceError(f"{where}: unknown declaration '{tok[0]}'")
    if window is None:
        raise InterfaceError(f"{path}: no window line")
    if owner is not None and areas:
        raise InterfaceError(f"{path}: an area has no areas of its own")
    by_cb = {c["name"]: c for c in callbacks}
    by_prop = {p["name"]: p for p in props}
    for inv in invokes:
        if inv["name"] not in by_cb:
            raise InterfaceError(f"{path}: invoke of unknown callback {inv['name']}")
        inv["args"] = by_cb[inv["name"]]["args"]
        if inv["sets"]:
            pname, value = inv["sets"]
            if pname not in by_prop:
                raise InterfaceError(f"{path}: invoke {inv['name']} sets unknown property {pname}")
            prop = by_prop[pname]
            if prop["enum"]:
                parse_enum_default(prop["enum"], enums, value, path)  # refuses a foreign value
                inv["sets"] = (pname, f"static_cast<int>({prop['enum']}::{value})")
            else:
                inv["sets"] = (pname, parse_default(prop["kind"], value, path))
    check_clashes(path, props, callbacks, invokes, signals, areas)
    return {"window": window, "qml": qml, "owner": owner, "props": props, "callbacks": callbacks,
            "invokes": invokes, "signals": signals, "areas": areas, "enums": enums,
            "used_enums": used_enums, "sources": sources}


RESERVED = {"show", "hide", "is_hidden", "restore_window", "window", "as_weak", "impl", "state",
            "create", "create_from", "create_without_ui", "qml_url", "parent", "deleteLater",
            "objectName", "destroyed"}


def check_clashes(path, props, callbacks, invokes, signals=(), areas=()):
    """Generated member names of the state object and of the facade must all differ."""
    state, facade = {}, {}

    def add(table, member, owner):
        if member in RESERVED or member in table:
            other = table.get(member, "the generated class")
            raise InterfaceError(f"{path}: {owner} and {other} both generate '{member}'")
        table[member] = owner

    for p in props:
        owner = f"property {p['name']}"
        for m in (p["name"], f"set_{p['name']}", f"{p['name']}_changed"):
            add(state, m, owner)
        if p["kind"] == "image":
            add(state, f"{p['name']}_width", owner)
        if p["kind"] in ("rows", "filter"):
            add(state, f"{p['name']}_model", owner)
        add(facade, f"set_{p['name']}", owner)
        if p["read"]:
            add(facade, f"get_{p['name']}", owner)
            if p.get("enum"):
                add(facade, f"{p['name']}_is", owner)
    for c in callbacks:
        owner = f"callback {c['name']}"
        add(state, f"raise_{c['name']}", owner)
        add(state, f"{c['name']}_callback", owner)
        add(facade, f"on_{c['name']}", owner)
    for i in invokes:
        add(facade, f"invoke_{i['name']}", f"invoke {i['name']}")
    for sg in signals:
        add(state, sg["name"], f"signal {sg['name']}")
        add(facade, f"invoke_{sg['name']}", f"signal {sg['name']}")
    for a in areas:
        add(state, a["name"], f"area {a['name']}")
        add(facade, a["name"], f"area {a['name']}")


def strip_comment(raw):
    out, quoted = [], False
    for c in raw:
        if c == '"':
            quoted = not quoted
        if c == "#" and not quoted:
            break
        out.append(c)
    return "".join(out).strip()


def qml_params(args):
    return ", ".join(f"{arg_type(t)[0]} {n}" for t, n in args)


def handler_sig(args):
    return "void(" + ", ".join(arg_type(t)[1] for t, _ in args) + ")"


def facade_params(args):
    out = []
    for t, n in args:
        out.append(f"std::string_view {n}" if t == "string" else f"{arg_type(t)[1]} {n}")
    return ", ".join(out)


def generate_window_members(w, window, state, impl, qml, areas):
    """The window facade's Impl and its members that an area facade lacks."""
    w(f"struct {impl} {{")
    w(f"  std::unique_ptr<{state}> state;")
    w("  WindowHost host;  // destroyed first: the QML tree binds to the state")
    w("};")
    w("")
    w(f"// The handlers' handle of {window}: a cheap, copyable reference to the window. UI thread only;")
    w("// other threads keep as_weak() and reach the window through ui::post_to.")
    w(f"class {window} {{")
    w(" public:")
    w(f"  using Impl = {impl};")
    w(f"  explicit {window}(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {{}}")
    w("")
    w(f'  static constexpr const char* qml_url = "qrc:/qt/qml/Halvo/{qml}";')
    w("  // Loads the window from QML (not shown). On a QML error nothing is left behind.")
    w(f"  static base::Result<{window}> create();")
    w(f"  static base::Result<{window}> create_from(const QString& url);")
    w("  // The state and callbacks alone, with no QML and no platform window (handler tests).")
    w(f"  static {window} create_without_ui();")
    w("")
    w("  void show() const { impl_->host.show(); }")
    w("  void hide() const { impl_->host.hide(); }")
    w("  bool is_hidden() const { return impl_->host.is_hidden(); }")
    w("  void restore_window() const { impl_->host.restore(); }")
    w("  // The platform window; null for a window made by create_without_ui().")
    w("  QQuickWindow* window() const { return impl_->host.window(); }")
    w(f"  Weak<{window}> as_weak() const {{ return Weak<{window}>(impl_); }}")
    w("  const std::shared_ptr<Impl>& impl() const { return impl_; }")
    w(f"  {state}& state() const {{ return *impl_->state; }}")
    w("")
    if areas:
        w("  // The areas' facades; each shares ownership of the window.")
    for a in areas:
        w(f"  {a['class']} {a['name']}() const;")
    if areas:
        w("")


def generate(iface, header_rel):
    window, qml, owner = iface["window"], iface["qml"], iface["owner"]
    props, callbacks, invokes = iface["props"], iface["callbacks"], iface["invokes"]
    signals, areas = iface["signals"], iface["areas"]
    state = f"{window}State"
    impl = f"{window}Impl"
    # The facade reaches the state through its Impl: a window's holds the state and the host, an
    # area's Impl is the state itself.
    st = "impl_->" if owner else "impl_->state->"
    h = []
    w = h.append
    w("// Generated by tools/uigen from the window's interface file. Do not edit.")
    w("#pragma once")
    w("")
    w("#include <QAbstractItemModel>")
    w("#include <QImage>")
    w("#include <QObject>")
    w("#include <QString>")
    w("#include <QVariantMap>")
    w("#include <QtQml/qqmlregistration.h>")
    w("")
    w("#include <functional>")
    w("#include <memory>")
    w("#include <optional>")
    w("#include <string>")
    w("#include <string_view>")
    w("")
    w('#include "base/error.h"')
    w('#include "ui/callback.h"')
    w('#include "ui/post.h"')
    w(f'#include "ui/windows/{snake(window)}_enums.h"')
    items = sorted({p["item"] for p in props if p.get("item")})
    if items:
        w('#include "ui/row_model.h"')
    for item in items:
        w(f'#include "ui/{snake(item)}.h"')
    if not owner:
        w('#include "ui/window_host.h"')
    # A window's header names its areas without including them, so that a handler that includes
    # one area's header is not rebuilt when another area changes; moc and the window's source
    # include them.
    for header in sorted(snake(a["class"]) for a in areas):
        w(f'Q_MOC_INCLUDE("ui/windows/{header}.h")')
    w("")
    w("namespace halvolauncher::ui {")
    w("")
    for a in areas:
        w(f"class {a['class']}State;")
        w(f"class {a['class']};")
    if areas:
        w("")
    if owner:
        w(f"class {owner};")
        w("")
    if owner:
        w(f"// The state of {window}, a part of {owner}, that its QML binds to. UI thread only.")
    else:
        w(f"// The state of {window} that its QML binds to. UI thread only.")
    w(f"class {state} : public QObject {{")
    w("  Q_OBJECT")
    w("  QML_ELEMENT")
    w(f'  QML_UNCREATABLE("created by the {owner or window} facade")')
    # Qualified: moc writes the type as spelled, and the type registration and qmllint match it
    # against the registered name, which carries the namespace.
    for a in areas:
        w(f"  Q_PROPERTY(halvolauncher::ui::{a['class']}State* {a['name']} READ {a['name']} "
          "CONSTANT)")
    for p in props:
        ctype = TYPES["model" if p["kind"] in MODEL_KINDS else p["kind"]][0]
        write = f" WRITE set_{p['name']}" if p["qml"] else ""
        w(f"  Q_PROPERTY({ctype} {p['name']} READ {p['name']}{write} NOTIFY {p['name']}_changed)")
        if p["kind"] == "image":
            w(f"  Q_PROPERTY(int {p['name']}_width READ {p['name']}_width NOTIFY {p['name']}_changed)")
    w("")
    w(" public:")
    w(f"  explicit {state}(QObject* parent = nullptr);")
    w(f"  ~{state}() override;")
    w("")
    for a in areas:
        w(f"  {a['class']}State* {a['name']}() const {{ return {a['name']}_.get(); }}")
    if areas:
        w("")
    for p in props:
        n = p["name"]
        if p["kind"] in MODEL_KINDS:
            w(f"  QAbstractItemModel* {n}() const {{ return {n}_.get(); }}")
            if p["kind"] != "model":
                w(f"  {model_type(p)}* {n}_model() const {{ return {n}_.get(); }}")
            w(f"  void set_{n}(std::shared_ptr<{model_type(p)}> v);")
        else:
            ctype = TYPES[p["kind"]][0]
            ref = f"const {ctype}&" if ctype in ("QString", "QImage", "QVariantMap") else ctype
            w(f"  {ref} {n}() const {{ return {n}_; }}")
            w(f"  void set_{n}({ref} v);")
        if p["kind"] == "image":
            w(f"  int {n}_width() const {{ return {n}_.width(); }}")
    w("")
    for c in callbacks:
        w(f"  Q_INVOKABLE void raise_{c['name']}({qml_params(c['args'])});")
    w("")
    w("  // Handler slots of the callbacks (the facade's on_<name> and invoke_<name> use them).")
    for c in callbacks:
        targs = ", ".join(arg_type(t)[1] for t, _ in c["args"])
        w(f"  Callback<{targs}>& {c['name']}_callback() {{ return {c['name']}_; }}")
    w("")
    w(" signals:")
    for p in props:
        w(f"  void {p['name']}_changed();")
    for sg in signals:
        w(f"  void {sg['name']}();")
    w("")
    w(" private:")
    for a in areas:
        w(f"  const std::unique_ptr<{a['class']}State> {a['name']}_;")
    for p in props:
        if p["kind"] in MODEL_KINDS:
            w(f"  std::shared_ptr<{model_type(p)}> {p['name']}_;")
        else:
            w(f"  {TYPES[p['kind']][0]} {p['name']}_ = {p['default']};")
    for c in callbacks:
        targs = ", ".join(arg_type(t)[1] for t, _ in c["args"])
        w(f"  Callback<{targs}> {c['name']}_;")
    w("};")
    w("")
    if owner:
        w(f"// The handlers' handle of {window}, a part of {owner}: a cheap, copyable reference that")
        w(f"// keeps the window alive (got from the {owner} facade). UI thread only; other threads keep")
        w("// as_weak() and reach the area through ui::post_to.")
        w(f"class {window} {{")
        w(" public:")
        w(f"  using Impl = {state};")
        w(f"  explicit {window}(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {{}}")
        w("")
        w(f"  Weak<{window}> as_weak() const {{ return Weak<{window}>(impl_); }}")
        w("  const std::shared_ptr<Impl>& impl() const { return impl_; }")
        w(f"  {state}& state() const {{ return *impl_; }}")
        w("")
        w(f"  // The area of the {owner} behind the handle: none once the window is gone (UI thread),")
        w("  // or a handle that expires with the window (UI thread: taking it holds the window for a")
        w("  // moment; other threads post with ui::post_to_area, which takes the area on the UI thread).")
        w(f"  static std::optional<{window}> of(const Weak<{owner}>& window);")
        w(f"  static Weak<{window}> weak_of(const Weak<{owner}>& window);")
        w("")
    else:
        generate_window_members(w, window, state, impl, qml, areas)
    for p in props:
        n, kind = p["name"], p["kind"]
        if kind in ("rows", "filter"):
            w(f"  void set_{n}(std::shared_ptr<{model_type(p)}> v) const {{ {st}set_{n}(std::move(v)); }}")
            if p["read"]:
                w(f"  {model_type(p)}* get_{n}() const {{ return {st}{n}_model(); }}")
            continue
        arg = TYPES[kind][1]
        if p["enum"]:
            e = p["enum"]
            w(f"  void set_{n}({e} v) const {{ {st}set_{n}(static_cast<int>(v)); }}")
            w(f"  void set_{n}(int v) const {{ {st}set_{n}(v); }}  // also a number that names no value")
            if p["read"]:
                w(f"  int get_{n}() const {{ return {st}{n}(); }}")
                w(f"  bool {n}_is({e} v) const {{ return {st}{n}() == static_cast<int>(v); }}")
            continue
        if kind == "string":
            w(f"  void set_{n}({arg} v) const {{ {st}set_{n}(QString::fromUtf8(v.data(), qsizetype(v.size()))); }}")
        elif kind == "model":
            w(f"  void set_{n}({arg} v) const {{ {st}set_{n}(std::move(v)); }}")
        else:
            w(f"  void set_{n}({arg} v) const {{ {st}set_{n}(v); }}")
        if p["read"]:
            if kind == "string":
                w(f"  std::string get_{n}() const {{ return {st}{n}().toStdString(); }}")
            else:
                w(f"  {TYPES[kind][2]} get_{n}() const {{ return {st}{n}(); }}")
    w("")
    for c in callbacks:
        w(f"  void on_{c['name']}(std::function<{handler_sig(c['args'])}> fn) const {{ {st}{c['name']}_callback().set(std::move(fn)); }}")
    w("")
    for inv in invokes:
        n = inv["name"]
        call_args = []
        for t, a in inv["args"]:
            call_args.append(f"std::string({a})" if t == "string" else a)
        body = ""
        if inv["sets"]:
            body += f"{st}set_{inv['sets'][0]}({inv['sets'][1]}); "
        body += f"{st}{n}_callback().raise({', '.join(call_args)});"
        w(f"  void invoke_{n}({facade_params(inv['args'])}) const {{ {body} }}")
    for sg in signals:
        w(f"  void invoke_{sg['name']}() const {{ emit {st}{sg['name']}(); }}")
    w("")
    w(" private:")
    w("  std::shared_ptr<Impl> impl_;")
    w("};")
    w("")
    w("}  // namespace halvolauncher::ui")
    w("")

    c = []
    w = c.append
    w("// Generated by tools/uigen from the window's interface file. Do not edit.")
    w(f'#include "{header_rel}"')
    w("")
    w('#include "ui/row_model.h"')
    for header in sorted(snake(a["class"]) for a in areas):
        w(f'#include "ui/windows/{header}.h"')
    w("")
    w("namespace halvolauncher::ui {")
    w("")
    inits = "".join(f", {a['name']}_(std::make_unique<{a['class']}State>())" for a in areas)
    w(f"{state}::{state}(QObject* parent) : QObject(parent){inits} {{")
    for p in props:
        if p["kind"] in MODEL_KINDS:
            w(f"  {p['name']}_ = {empty_model(p)};")
    w("}")
    w("")
    w(f"{state}::~{state}() = default;")
    w("")
    for p in props:
        n, kind = p["name"], p["kind"]
        if kind in MODEL_KINDS:
            w(f"void {state}::set_{n}(std::shared_ptr<{model_type(p)}> v) {{")
            w(f"  if (!v) v = {empty_model(p)};")
            w(f"  if (v == {n}_) return;")
            w(f"  {n}_ = std::move(v);")
        else:
            ctype = TYPES[kind][0]
            ref = f"const {ctype}&" if ctype in ("QString", "QImage", "QVariantMap") else ctype
            w(f"void {state}::set_{n}({ref} v) {{")
            if kind == "float":
                # Bit-exact comparison: a NaN written twice is no change, 0.0 and -0.0 differ.
                w(f"  if (std::bit_cast<quint32>(v) == std::bit_cast<quint32>({n}_)) return;")
            elif kind == "image":
                w(f"  if (v.cacheKey() == {n}_.cacheKey() || v == {n}_) return;")
            else:
                w(f"  if (v == {n}_) return;")
            w(f"  {n}_ = v;")
        w(f"  emit {n}_changed();")
        w("}")
        w("")
    for cb in callbacks:
        w(f"void {state}::raise_{cb['name']}({qml_params(cb['args'])}) {{")
        conv = ", ".join(arg_type(t)[2].format(a) for t, a in cb["args"])
        w(f"  {cb['name']}_.raise({conv});")
        w("}")
        w("")
    if owner:
        w("}  // namespace halvolauncher::ui")
        w("")
        return "\n".join(h), "\n".join(c)
    w(f"base::Result<{window}> {window}::create() {{ return create_from(QString::fromLatin1(qml_url)); }}")
    w("")
    w(f"base::Result<{window}> {window}::create_from(const QString& url) {{")
    w("  auto impl = std::make_shared<Impl>();")
    w(f"  impl->state = std::make_unique<{state}>();")
    w("  if (auto loaded = impl->host.load(url, impl->state.get()); !loaded)")
    w("    return std::unexpected(std::move(loaded.error()));")
    w(f"  return {window}(std::move(impl));")
    w("}")
    w("")
    w(f"{window} {window}::create_without_ui() {{")
    w("  auto impl = std::make_shared<Impl>();")
    w(f"  impl->state = std::make_unique<{state}>();")
    w(f"  return {window}(std::move(impl));")
    w("}")
    w("")
    for a in areas:
        cls, n = a["class"], a["name"]
        w(f"{cls} {window}::{n}() const {{ return {cls}(std::shared_ptr<{cls}State>(impl_, impl_->state->{n}())); }}")
        w("")
        w(f"std::optional<{cls}> {cls}::of(const Weak<{window}>& window) {{")
        w("  if (auto w = window.upgrade()) return w->" + n + "();")
        w("  return std::nullopt;")
        w("}")
        w("")
        w(f"Weak<{cls}> {cls}::weak_of(const Weak<{window}>& window) {{")
        w("  if (auto w = window.upgrade()) return w->" + n + "().as_weak();")
        w("  return {};")
        w("}")
        w("")
    w("}  // namespace halvolauncher::ui")
    w("")
    return "\n".join(h), "\n".join(c)


def generate_enums(iface):
    e = []
    w = e.append
    w("// Generated by tools/uigen from the window's interface file. Do not edit.")
    w("#pragma once")
    w("")
    used = iface["used_enums"]
    own = {name: values for name, values in iface["enums"].items() if name not in used}
    if used:
        w("// The enumerations of other interfaces that this file uses.")
        for header in sorted({snake(owner) for owner in used.values()}):
            w(f'#include "ui/windows/{header}_enums.h"')
        w("")
    if own:
        w("#include <QObject>")
        w("#include <QtQml/qqmlregistration.h>")
        w("")
        w("namespace halvolauncher::ui {")
        w("")
        for name, values in own.items():
            ns = f"{snake(name)}_values"
            w(f"// {name}: QML reads the values as {name}.<Value>; the window's state carries them as ints.")
            w(f"namespace {ns} {{")
            w("Q_NAMESPACE")
            w(f"QML_NAMED_ELEMENT({name})")
            w(f"enum class {name} {{ {', '.join(values)} }};")
            w(f"Q_ENUM_NS({name})")
            w(f"}}  // namespace {ns}")
            w(f"using {name} = {ns}::{name};")
            w("")
        w("}  // namespace halvolauncher::ui")
    elif not used:
        w(f"// {iface['window']} declares no enumeration.")
    w("")
    return "\n".join(e)


def write_if_changed(path, text):
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("interface")
    ap.add_argument("--out", required=True, help="root of the generated include tree")
    ap.add_argument("--depfile", help="write the interface files read, as a Makefile rule")
    args = ap.parse_args()
    try:
        iface = parse(args.interface)
    except (InterfaceError, OSError, ValueError) as e:
        print(f"uigen: {e}", file=sys.stderr)
        return 1
    name = snake(iface["window"])
    rel = f"ui/windows/{name}.h"
    header, source = generate(iface, rel)
    source = source.replace(f'#include "{rel}"\n', f'#include "{rel}"\n\n#include <bit>\n', 1)
    write_if_changed(os.path.join(args.out, rel), header)
    write_if_changed(os.path.join(args.out, f"ui/windows/{name}.cpp"), source)
    write_if_changed(os.path.join(args.out, f"ui/windows/{name}_enums.h"), generate_enums(iface))
    if args.depfile:
        def escaped(p):
            return os.path.abspath(p).replace(" ", "\\ ")
        rule = f"{escaped(os.path.join(args.out, rel))}: " + " ".join(map(escaped, iface["sources"]))
        write_if_changed(args.depfile, rule + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
