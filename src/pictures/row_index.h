#pragma once

// An index of a row model's rows by game id. UI thread.

#include <QAbstractItemModel>
#include <QObject>
#include <QPointer>
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "ui/row_model.h"

namespace halvolauncher::pictures {

// The rows of each game id in a row model, rebuilt only after the model's rows or ids change
// (picture writes keep it), so that applying one picture never rescans a whole list.
class RowIndex {
 public:
  RowIndex() = default;
  RowIndex(const RowIndex&) = delete;
  RowIndex& operator=(const RowIndex&) = delete;
  // The model may outlive the index: its connections go with it.
  ~RowIndex() {
    for (auto& c : connections_) QObject::disconnect(c);
  }

  template <class T>
  const std::vector<std::size_t>* rows_of(const ui::RowModel<T>& model, const std::string& id) {
    if (&model != model_.data()) watch(model);
    if (dirty_) {
      rows_.clear();
      for (std::size_t i = 0; i < model.size(); ++i) rows_[model.at(i).id].push_back(i);
      dirty_ = false;
    }
    auto it = rows_.find(id);
    return it == rows_.end() ? nullptr : &it->second;
  }

 private:
  template <class T>
  void watch(const ui::RowModel<T>& model) {
    for (auto& c : connections_) QObject::disconnect(c);
    connections_.clear();
    auto* m = const_cast<ui::RowModel<T>*>(&model);
    model_ = m;
    dirty_ = true;
    const int id_role = ui::RowModel<T>::first_role;  // "id" is the first field of both rows
    auto mark = [this] { dirty_ = true; };
    connections_.push_back(QObject::connect(m, &QAbstractItemModel::rowsInserted, mark));
    connections_.push_back(QObject::connect(m, &QAbstractItemModel::rowsRemoved, mark));
    connections_.push_back(QObject::connect(m, &QAbstractItemModel::rowsMoved, mark));
    connections_.push_back(QObject::connect(m, &QAbstractItemModel::modelReset, mark));
    connections_.push_back(QObject::connect(m, &QAbstractItemModel::layoutChanged, mark));
    connections_.push_back(QObject::connect(
        m, &QAbstractItemModel::dataChanged,
        [this, id_role](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
          if (roles.isEmpty() || roles.contains(id_role)) dirty_ = true;
        }));
  }

  QPointer<QAbstractItemModel> model_;
  std::vector<QMetaObject::Connection> connections_;
  std::unordered_map<std::string, std::vector<std::size_t>> rows_;
  bool dirty_ = true;
};

}  // namespace halvolauncher::pictures
