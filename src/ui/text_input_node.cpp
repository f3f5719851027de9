#include "ui/text_input_node.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QQuickWindow>
#include <algorithm>

namespace halvolauncher::ui {
namespace {

class TextInputNodeAccessible : public QAccessibleObject, public QAccessibleTextInterface {
 public:
  explicit TextInputNodeAccessible(TextInputNode* node) : QAccessibleObject(node) {}

  TextInputNode* node() const { return static_cast<TextInputNode*>(object()); }

  // QAccessibleInterface
  QWindow* window() const override { return node()->window(); }
  QAccessibleInterface* parent() const override {
    QQuickWindow* w = node()->window();
    return w != nullptr ? QAccessible::queryAccessibleInterface(w) : nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessible::Role role() const override { return QAccessible::EditableText; }

  QAccessible::State state() const override {
    QAccessible::State s;
    QQuickItem* input = node()->input();
    s.focusable = true;
    s.focused = input != nullptr && input->hasActiveFocus();
    s.disabled = input != nullptr && !input->isEnabled();
    s.readOnly = input != nullptr && input->property("readOnly").toBool();
    s.editable = !s.readOnly;
    s.passwordEdit = node()->password();
    s.invisible = !node()->isVisible();
    return s;
  }

  QRect rect() const override {
    TextInputNode* n = node();
    QQuickWindow* w = n->window();
    if (w == nullptr || !n->isVisible()) return {};
    const QPointF scene = n->mapToScene(QPointF(0, 0));
    return {w->mapToGlobal(scene.toPoint()), QSize(int(n->width()), int(n->height()))};
  }

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name) return node()->name();
    if (kind == QAccessible::Value) return node()->value();
    return {};
  }

  // Setting the value is one of the node's two actions.
  void setText(QAccessible::Text kind, const QString& text) override {
    if (kind == QAccessible::Value) emit node()->set_text_requested(text);
  }

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return nullptr;
  }

  // QAccessibleTextInterface: reading, and the select-range action.
  void selection(int index, int* start, int* end) const override {
    *start = *end = 0;
    if (index != 0) return;
    if (QQuickItem* input = node()->input()) {
      *start = input->property("selectionStart").toInt();
      *end = input->property("selectionEnd").toInt();
    }
  }
  int selectionCount() const override {
    int start = 0, end = 0;
    selection(0, &start, &end);
    return start != end ? 1 : 0;
  }
  void addSelection(int start, int end) override { setSelection(0, start, end); }
  void removeSelection(int) override {}
  void setSelection(int index, int start, int end) override {
    if (index != 0) return;
    emit node()->select_range_requested(node()->byte_offset(start), node()->byte_offset(end));
  }
  int cursorPosition() const override {
    QQuickItem* input = node()->input();
    return input != nullptr ? input->property("cursorPosition").toInt() : 0;
  }
  void setCursorPosition(int) override {}
  QString text(int start, int end) const override {
    return node()->value().mid(start, std::max(0, end - start));
  }
  int characterCount() const override { return int(node()->value().size()); }
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int offset, int* start, int* end) const override {
    *start = *end = offset;
    return {};
  }
};

QAccessibleInterface* make_node_accessible(const QString&, QObject* object) {
  if (auto* node = qobject_cast<TextInputNode*>(object)) return new TextInputNodeAccessible(node);
  return nullptr;
}

}  // namespace

TextInputNode::TextInputNode(QQuickItem* parent) : QQuickItem(parent) { install_accessibility(); }

void TextInputNode::install_accessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(&make_node_accessible);
    return true;
  }();
  (void)installed;
}

void TextInputNode::set_name(const QString& name) {
  if (name == name_) return;
  name_ = name;
  emit name_changed();
  QAccessibleEvent event(this, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&event);
}

void TextInputNode::set_input(QQuickItem* input) {
  if (input == input_) return;
  input_ = input;
  emit input_changed();
}

void TextInputNode::set_password(bool password) {
  if (password == password_) return;
  password_ = password;
  emit password_changed();
}

QString TextInputNode::value() const { return password_ ? QString() : input_text(); }

QString TextInputNode::input_text() const {
  return input_ != nullptr ? input_->property("text").toString() : QString();
}

int TextInputNode::byte_offset(int character_offset) const {
  const QString text = input_text();
  const auto n = std::clamp<qsizetype>(character_offset, 0, text.size());
  return int(text.left(n).toUtf8().size());
}

int TextInputNode::character_index(int byte_offset) const {
  if (byte_offset < 1) return 0;
  const QString text = input_text();
  qsizetype i = 0;
  int bytes = 0;
  while (i < text.size() && bytes < byte_offset) {
    const bool pair =
        text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
    const char32_t cp = pair ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
    bytes += cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    i += pair ? 2 : 1;
  }
  return int(i);
}

}  // namespace halvolauncher::ui
