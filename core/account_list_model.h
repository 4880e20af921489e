#pragma once
// The rows of the main window's account list: one per listed session, in the order of
// g_sessions, with the columns "游戏ID" (account key), "状态" (run state) and "时间" (start
// countdown). The rows and the current row live here, outside the widgets, so that the account
// list routines and the timers can work them; the list view shows this model and its selection.
#include <QAbstractTableModel>
#include <QItemSelectionModel>

#include <string>
#include <vector>

class AccountListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  struct Row {
    std::string key;    // GBK texts, as the routines compare them
    std::string state;
    std::string time;
  };
  enum Column { kKeyColumn = 0, kStateColumn = 1, kTimeColumn = 2, kColumnCount = 3 };

  explicit AccountListModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

  // Rows are counted from 0 here.
  int Count() const { return static_cast<int>(rows_.size()); }
  const Row& At(int row) const { return rows_.at(static_cast<size_t>(row)); }
  void Append(Row row);
  void Remove(int row);
  void SetState(int row, std::string state);
  void SetTime(int row, std::string time);
  void Clear();

  // The current row, or -1 for none; setting -1 clears it.
  QItemSelectionModel* Selection() { return &selection_; }
  int CurrentRow() const;
  void SetCurrentRow(int row);

 private:
  std::vector<Row> rows_;
  QItemSelectionModel selection_;
};

// The program's one account list.
AccountListModel& AccountListRows();
