/*
 * Builds QML's map of one row and keeps the filter's count notified.
 */
#include "ui/row_model.h"

namespace halvolauncher::ui {

QVariantMap RowModelBase::get(int row) const {
  QVariantMap out;
  if (row < 0 || row >= rowCount()) return out;
  const auto idx = index(row);
  const auto names = roleNames();
  // Reads go through data(), so a RowModel's read observer hears of every field here.
  for (auto it = names.begin(); it != names.end(); ++it)
    out.insert(QString::fromUtf8(it.value()), data(idx, it.key()));
  return out;
}

// `count` has no stored value, so the proxy's own structural signals announce it, even when the
// number stays the same.
FilterModelBase::FilterModelBase(QObject* parent) : QSortFilterProxyModel(parent) {
  connect(this, &QAbstractItemModel::rowsInserted, this, &FilterModelBase::count_changed);
  connect(this, &QAbstractItemModel::rowsRemoved, this, &FilterModelBase::count_changed);
  connect(this, &QAbstractItemModel::modelReset, this, &FilterModelBase::count_changed);
  connect(this, &QAbstractItemModel::layoutChanged, this, &FilterModelBase::count_changed);
}

}  // namespace halvolauncher::ui
