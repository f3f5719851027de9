#include <QApplication>

#include "ui/post.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  int rc = QApplication::exec();
  halvolauncher::ui::stop_accepting_posts();
  return rc;
}
