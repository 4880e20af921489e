/*
 * Keeps the account rows in a vector and shows them to Qt views as a flat table of three text
 * columns, with its own selection model holding the current row. Each change to the vector is
 * wrapped in Qt's begin/end notifications, so an attached view stays in step with it. A change to
 * one cell emits dataChanged for that cell only. AccountListRows hands out one function-local
 * static instance, which is built on the first call.
 */
#include "core/account_list_model.h"

#include "platform/text_codec.h"

AccountListModel::AccountListModel(QObject* parent)
    : QAbstractTableModel(parent), selection_(this) {}

// Flat table: only the invisible root has children, so any valid parent gets 0 rows.
int AccountListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : Count();
}

int AccountListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant AccountListModel::data(const QModelIndex& index, int role) const {
  // The row check guards At, whose vector::at would throw. Only the display role is answered;
  // every other role gets an empty QVariant.
  if (!index.isValid() || index.row() >= Count() || role != Qt::DisplayRole) return {};
  const Row& row = At(index.row());
  switch (index.column()) {
    case kKeyColumn: return TextToQString(row.key);
    case kStateColumn: return TextToQString(row.state);
    case kTimeColumn: return TextToQString(row.time);
    default: return {};
  }
}

QVariant AccountListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case kKeyColumn: return QStringLiteral(u"游戏ID");
    case kStateColumn: return QStringLiteral(u"状态");
    case kTimeColumn: return QStringLiteral(u"时间");
    default: return {};
  }
}

void AccountListModel::Append(Row row) {
  // First and last are both Count(), so exactly one row is announced at the end. With 3 rows, row
  // 3 is announced and then filled by push_back.
  beginInsertRows(QModelIndex(), Count(), Count());
  rows_.push_back(std::move(row));
  endInsertRows();
}

void AccountListModel::Remove(int row) {
  if (row < 0 || row >= Count()) return;
  // An out-of-range row returns early, so no removal is announced for it.
  beginRemoveRows(QModelIndex(), row, row);
  rows_.erase(rows_.begin() + row);
  endRemoveRows();
}

void AccountListModel::SetState(int row, std::string state) {
  if (row < 0 || row >= Count()) return;
  rows_[static_cast<size_t>(row)].state = std::move(state);
  // Only the state cell is reported, so views repaint just that cell.
  emit dataChanged(index(row, kStateColumn), index(row, kStateColumn));
}

void AccountListModel::SetTime(int row, std::string time) {
  if (row < 0 || row >= Count()) return;
  rows_[static_cast<size_t>(row)].time = std::move(time);
  emit dataChanged(index(row, kTimeColumn), index(row, kTimeColumn));
}

void AccountListModel::Clear() {
  beginResetModel();
  rows_.clear();
  endResetModel();
  // QItemSelectionModel::clear also drops the current index, so CurrentRow gives -1 after a Clear.
  selection_.clear();
}

int AccountListModel::CurrentRow() const {
  QModelIndex current = selection_.currentIndex();
  return current.isValid() ? current.row() : -1;
}

void AccountListModel::SetCurrentRow(int row) {
  // Any out-of-range row, -1 included, clears both the selection and the current row.
  if (row < 0 || row >= Count()) {
    selection_.clear();
    return;
  }
  // Column 0 becomes current and the Rows flag selects the whole row, replacing any earlier
  // selection.
  selection_.setCurrentIndex(index(row, 0),
                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

AccountListModel& AccountListRows() {
  static AccountListModel model;
  return model;
}
