#pragma once

// Counts the closures posted to the UI thread while it lives: each arrives as one meta-call event
// on the application object. UI thread only.

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

namespace halvotest::ui {

class PostCounter : public QObject {
 public:
  PostCounter() { QCoreApplication::instance()->installEventFilter(this); }
  ~PostCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
  int posts() const { return posts_; }

 protected:
  bool eventFilter(QObject* target, QEvent* event) override {
    if (target == QCoreApplication::instance() && event->type() == QEvent::MetaCall) ++posts_;
    return false;
  }

 private:
  int posts_ = 0;
};

}  // namespace halvotest::ui
