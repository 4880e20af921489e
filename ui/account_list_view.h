#pragma once
// The main window's account list "帐号_列表框": the rows of AccountListRows() with its current
// row, in the columns "游戏ID" (90 px), "状态" (90 px) and "时间" (40 px).
#include <QTreeView>

class AccountListView : public QTreeView {
  Q_OBJECT

 public:
  static constexpr int kKeyWidth = 90;
  static constexpr int kStateWidth = 90;
  static constexpr int kTimeWidth = 40;

  explicit AccountListView(QWidget* parent = nullptr);
};
