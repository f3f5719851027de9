#pragma once

// List models over row structs.
//
// A row struct declares its fields once, through an ADL-found function:
//
//   struct FriendItem { std::string id; std::string name; int unread = 0; };
//   constexpr auto row_fields(std::type_identity<FriendItem>) {
//     return std::tuple{ui::row_field("id", &FriendItem::id), ui::row_field("name",
//     &FriendItem::name),
//                       ui::row_field("unread", &FriendItem::unread)};
//   }
//
// RowModel<T> exposes each field as a role of that name (Qt::UserRole + 1 + field index), so QML
// delegates declare `required property string name`. set_rows() keeps rows that did not change,
// reports changed rows with dataChanged (only the changed roles) and inserts or removes only the
// tail, so views keep their delegates, scroll position and current item. RowFilterModel<T> shows
// the rows of a RowModel<T> that pass a predicate. UI thread only.

#include <QAbstractListModel>
#include <QImage>
#include <QSortFilterProxyModel>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>
#include <algorithm>
#include <cstddef>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace halvolauncher::ui {

template <class T, class M>
struct RowField {
  const char* name;
  M T::*member;
};

template <class T, class M>
constexpr RowField<T, M> row_field(const char* name, M T::*member) {
  return {name, member};
}

template <class T>
concept RowStruct = requires {
  row_fields(std::type_identity<T>{});
};

template <class M>
QVariant row_value(const M& v);

// A row struct as a map from its field names to their values.
template <RowStruct T>
QVariantMap row_map(const T& row) {
  QVariantMap map;
  std::apply([&](const auto&... f) { ((map.insert(f.name, row_value(row.*(f.member)))), ...); },
             row_fields(std::type_identity<T>{}));
  return map;
}

template <class M>
struct is_row_list : std::false_type {};
template <RowStruct R>
struct is_row_list<std::vector<R>> : std::true_type {};

template <class M>
QVariant row_value(const M& v) {
  if constexpr (is_row_list<M>::value) {
    QVariantList list;
    list.reserve(static_cast<qsizetype>(v.size()));
    for (const auto& r : v) list.push_back(row_map(r));
    return list;
  } else if constexpr (std::is_same_v<M, std::string>) {
    return QString::fromStdString(v);
  } else if constexpr (std::is_same_v<M, std::vector<std::string>>) {
    QStringList list;
    for (const auto& s : v) list.push_back(QString::fromStdString(s));
    return list;
  } else if constexpr (std::is_enum_v<M>) {
    return static_cast<int>(v);
  } else {
    return QVariant::fromValue(v);
  }
}

// Shared, non-template part: the count and the row-as-map accessor that QML uses.
class RowModelBase : public QAbstractListModel {
  Q_OBJECT
  Q_PROPERTY(int count READ count NOTIFY count_changed)

 public:
  using QAbstractListModel::QAbstractListModel;
  int count() const { return rowCount(); }
  // The row as a map from role names to values; empty outside the rows.
  Q_INVOKABLE QVariantMap get(int row) const;

 signals:
  void count_changed();
};

// The model of a list that has no rows yet (a window's list properties start with one).
class EmptyListModel final : public RowModelBase {
  Q_OBJECT
 public:
  using RowModelBase::RowModelBase;
  int rowCount(const QModelIndex& = QModelIndex()) const override { return 0; }
  QVariant data(const QModelIndex&, int) const override { return {}; }
};

template <class T>
class RowModel final : public RowModelBase {
 public:
  using Row = T;
  static constexpr auto fields = row_fields(std::type_identity<T>{});
  static constexpr int field_count = static_cast<int>(std::tuple_size_v<decltype(fields)>);
  static constexpr int first_role = Qt::UserRole + 1;

  explicit RowModel(QObject* parent = nullptr) : RowModelBase(parent) {}

  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    const auto row = static_cast<std::size_t>(index.row());
    QVariant value = field_value(rows_[row], role - first_role);
    if (read_observer_) read_observer_(row, role - first_role);
    return value;
  }

  // Told of every read of a row's field through data() (the row and the field's index), so that
  // the owner of a value the model let go of can bring it back when a view shows it again. The
  // observer must not change the model during the call.
  void set_read_observer(std::function<void(std::size_t row, int field)> observer) {
    read_observer_ = std::move(observer);
  }

  // The index of the field `name`, or -1.
  static int field_index(const char* name) {
    int i = 0, found = -1;
    std::apply(
        [&](const auto&... f) { ((std::string_view(f.name) == name ? found = i : 0, ++i), ...); },
        fields);
    return found;
  }

  // Changes one row without telling the views, for a value the model only stops holding while the
  // views keep what they already show (a picture the memory bound let go of). Out of range:
  // nothing.
  template <class F>
  void update_quietly(std::size_t i, F&& change) {
    if (i < rows_.size()) change(rows_[i]);
  }

  QHash<int, QByteArray> roleNames() const override {
    QHash<int, QByteArray> names;
    int i = 0;
    std::apply(
        [&](const auto&... f) { ((names.insert(first_role + i++, QByteArray(f.name))), ...); },
        fields);
    return names;
  }

  const std::vector<T>& rows() const { return rows_; }
  std::size_t size() const { return rows_.size(); }
  const T& at(std::size_t i) const { return rows_.at(i); }

  // Replaces the rows: unchanged rows stay, changed rows are updated in place, only the tail is
  // inserted or removed.
  void set_rows(std::vector<T> rows) {
    const std::size_t common = std::min(rows.size(), rows_.size());
    for (std::size_t i = 0; i < common; ++i) set_row(i, std::move(rows[i]));
    if (rows.size() > rows_.size()) {
      beginInsertRows({}, static_cast<int>(rows_.size()), static_cast<int>(rows.size()) - 1);
      for (std::size_t i = common; i < rows.size(); ++i) rows_.push_back(std::move(rows[i]));
      endInsertRows();
      emit count_changed();
    } else if (rows.size() < rows_.size()) {
      beginRemoveRows({}, static_cast<int>(rows.size()), static_cast<int>(rows_.size()) - 1);
      rows_.resize(rows.size());
      endRemoveRows();
      emit count_changed();
    }
  }

  // Updates one row in place; reports only the roles whose value changed. Out of range: nothing.
  void set_row(std::size_t i, T row) {
    if (i >= rows_.size()) return;
    QList<int> changed;
    int k = 0;
    std::apply(
        [&](const auto&... f) {
          ((rows_[i].*(f.member) == row.*(f.member) ? void() : changed.push_back(first_role + k),
            ++k),
           ...);
        },
        fields);
    if (changed.isEmpty()) return;
    rows_[i] = std::move(row);
    const auto idx = index(static_cast<int>(i));
    emit dataChanged(idx, idx, changed);
  }

  void append(T row) {
    const int at = static_cast<int>(rows_.size());
    beginInsertRows({}, at, at);
    rows_.push_back(std::move(row));
    endInsertRows();
    emit count_changed();
  }

  // Whether every field of `a` equals that of `b` (any thread).
  static bool same_row(const T& a, const T& b) {
    return std::apply([&](const auto&... f) { return ((a.*(f.member) == b.*(f.member)) && ...); },
                      fields);
  }

  // Inserts `rows` before row `at` (at most the end).
  void insert_rows(std::size_t at, std::vector<T> rows) {
    if (rows.empty()) return;
    at = std::min(at, rows_.size());
    beginInsertRows({}, static_cast<int>(at), static_cast<int>(at + rows.size()) - 1);
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(at),
                 std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    endInsertRows();
    emit count_changed();
  }

  // Removes the rows [first, last) (cut to the rows).
  void remove_rows(std::size_t first, std::size_t last) {
    last = std::min(last, rows_.size());
    if (first >= last) return;
    beginRemoveRows({}, static_cast<int>(first), static_cast<int>(last) - 1);
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(first),
                rows_.begin() + static_cast<std::ptrdiff_t>(last));
    endRemoveRows();
    emit count_changed();
  }

  void remove(std::size_t i) {
    if (i >= rows_.size()) return;
    beginRemoveRows({}, static_cast<int>(i), static_cast<int>(i));
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(i));
    endRemoveRows();
    emit count_changed();
  }

  void clear() { set_rows({}); }

  // Removes every row and hands them over (for the caller to free them where it likes).
  std::vector<T> take_rows() {
    std::vector<T> taken;
    if (rows_.empty()) return taken;
    beginRemoveRows({}, 0, static_cast<int>(rows_.size()) - 1);
    taken.swap(rows_);
    endRemoveRows();
    emit count_changed();
    return taken;
  }

 private:
  static QVariant field_value(const T& row, int field) {
    QVariant out;
    int k = 0;
    std::apply(
        [&](const auto&... f) {
          ((k++ == field ? void(out = row_value(row.*(f.member))) : void()), ...);
        },
        fields);
    return out;
  }

  std::vector<T> rows_;
  std::function<void(std::size_t, int)> read_observer_;
};

// The non-template part of the filter proxy.
class FilterModelBase : public QSortFilterProxyModel {
  Q_OBJECT
  Q_PROPERTY(int count READ count NOTIFY count_changed)

 public:
  explicit FilterModelBase(QObject* parent = nullptr);
  int count() const { return rowCount(); }
  // Applies the predicate again (after the criteria it reads changed).
  void refilter() { invalidateFilter(); }

 signals:
  void count_changed();
};

// The rows of a RowModel<T> that pass a predicate, in source order; follows the source's changes.
// The source must outlive the filter.
template <class T>
class RowFilterModel final : public FilterModelBase {
 public:
  explicit RowFilterModel(RowModel<T>* source, std::function<bool(const T&)> accept = {},
                          QObject* parent = nullptr)
      : FilterModelBase(parent), source_(source), accept_(std::move(accept)) {
    setSourceModel(source);
  }

  void set_predicate(std::function<bool(const T&)> accept) {
    accept_ = std::move(accept);
    refilter();
  }

 protected:
  bool filterAcceptsRow(int row, const QModelIndex&) const override {
    if (!accept_) return true;
    if (row < 0 || static_cast<std::size_t>(row) >= source_->size()) return false;
    return accept_(source_->at(static_cast<std::size_t>(row)));
  }

 private:
  RowModel<T>* source_;
  std::function<bool(const T&)> accept_;
};

}  // namespace halvolauncher::ui
