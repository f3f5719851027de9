#pragma once

// AcceptedFriendsModel: the accepted friends of a friends model, for the views that list and
// count friends only (the community page). `source` is the window's `friends` model, which holds
// every relation; `rows` shows its rows whose friendship_status role reads "accepted", in source
// order, and follows the source's changes. A source without that role (an unset list) gives no
// rows. UI thread only.

#include <QAbstractItemModel>
#include <QObject>
#include <QPointer>
#include <memory>

#include <QtQml/qqmlregistration.h>

#include "ui/row_model.h"

namespace halvolauncher::ui {

class AcceptedFriendsModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QAbstractItemModel* source READ source WRITE set_source NOTIFY source_changed)
  Q_PROPERTY(QAbstractItemModel* rows READ rows NOTIFY rows_changed)
  Q_PROPERTY(int count READ count NOTIFY count_changed)

 public:
  explicit AcceptedFriendsModel(QObject* parent = nullptr);
  ~AcceptedFriendsModel() override;

  QAbstractItemModel* source() const { return source_; }
  void set_source(QAbstractItemModel* source);
  QAbstractItemModel* rows() const;
  int count() const;

 signals:
  void source_changed();
  void rows_changed();
  void count_changed();

 private:
  void rebuild();

  QPointer<QAbstractItemModel> source_;
  std::unique_ptr<FilterModelBase> filter_;
  EmptyListModel empty_;
};

}  // namespace halvolauncher::ui
