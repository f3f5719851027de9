#pragma once

// TextInputNode: the accessible node of a single-line text input.
//
// Qt Quick's own accessible text inputs answer the value with the item's `text` (a password
// field's too), and their select-range request does nothing. So the launcher's inputs hide their
// toolkit input from accessibility and place this item over it: an editable-text node named
// `name` whose value is the input's text (never, for a `password` node), and which supports
// exactly two accessibility actions, both passed on to the component's handlers:
//  - setting the value (a text): set_text_requested(text);
//  - selecting a range (start and end character offsets of the accessibility interface):
//    select_range_requested(start, end), the offsets converted to UTF-8 byte offsets.
// Its accessible parent is the window, like that of every other element of the launcher's
// components (their containers are not flagged). UI thread only.

#include <QPointer>
#include <QQuickItem>
#include <QString>

#include <QtQml/qqmlregistration.h>

namespace halvolauncher::ui {

class TextInputNode : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString name READ name WRITE set_name NOTIFY name_changed)
  Q_PROPERTY(QQuickItem* input READ input WRITE set_input NOTIFY input_changed)
  Q_PROPERTY(bool password READ password WRITE set_password NOTIFY password_changed)

 public:
  explicit TextInputNode(QQuickItem* parent = nullptr);

  QString name() const { return name_; }
  void set_name(const QString& name);
  // The toolkit input this node stands for (its text, selection, cursor and focus).
  QQuickItem* input() const { return input_; }
  void set_input(QQuickItem* input);
  bool password() const { return password_; }
  void set_password(bool password);

  // What accessibility reads; empty for a password node.
  QString value() const;
  // UTF-8 byte offset of a character (UTF-16) offset into the input's text, clamped to it.
  int byte_offset(int character_offset) const;
  // The character offset of a UTF-8 byte offset into the input's text: offsets below 1 give 0,
  // others move forward to the next character boundary and are limited to the text's length.
  Q_INVOKABLE int character_index(int byte_offset) const;

  // Installs the accessibility factory for this type (once per process; later factories win).
  static void install_accessibility();

 signals:
  void name_changed();
  void input_changed();
  void password_changed();
  void set_text_requested(const QString& text);
  void select_range_requested(int start, int end);

 private:
  QString input_text() const;

  QString name_;
  QPointer<QQuickItem> input_;
  bool password_ = false;
};

}  // namespace halvolauncher::ui
