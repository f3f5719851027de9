#include "ui/accepted_friends.h"

namespace halvolauncher::ui {

namespace {

// The rows of any model whose status role reads "accepted".
class StatusFilter final : public FilterModelBase {
 public:
  StatusFilter(QAbstractItemModel* source, int status_role) : status_role_(status_role) {
    setSourceModel(source);
  }

 protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    return sourceModel()->index(row, 0, parent).data(status_role_).toString() == u"accepted";
  }

 private:
  int status_role_;
};

}  // namespace

AcceptedFriendsModel::AcceptedFriendsModel(QObject* parent) : QObject(parent) {}

AcceptedFriendsModel::~AcceptedFriendsModel() = default;

void AcceptedFriendsModel::set_source(QAbstractItemModel* source) {
  if (source_ == source) return;
  if (source_) disconnect(source_, nullptr, this, nullptr);
  source_ = source;
  // A source that goes away leaves no rows behind (the filter must not outlive it).
  if (source_)
    connect(source_, &QObject::destroyed, this, [this] {
      source_ = nullptr;
      rebuild();
    });
  rebuild();
  emit source_changed();
}

QAbstractItemModel* AcceptedFriendsModel::rows() const {
  return filter_ ? static_cast<QAbstractItemModel*>(filter_.get())
                 : static_cast<QAbstractItemModel*>(const_cast<EmptyListModel*>(&empty_));
}

int AcceptedFriendsModel::count() const { return filter_ ? filter_->count() : 0; }

void AcceptedFriendsModel::rebuild() {
  auto old = std::move(filter_);
  const int status_role = source_ ? source_->roleNames().key("friendship_status", -1) : -1;
  if (status_role >= 0) {
    filter_ = std::make_unique<StatusFilter>(source_.data(), status_role);
    connect(filter_.get(), &FilterModelBase::count_changed, this,
            &AcceptedFriendsModel::count_changed);
  }
  emit rows_changed();
  emit count_changed();
  // The views have moved to the new rows; the old filter can go now.
  old.reset();
}

}  // namespace halvolauncher::ui
