#include "ui/account_list_view.h"

#include <QHeaderView>

#include "core/account_list_model.h"

AccountListView::AccountListView(QWidget* parent) : QTreeView(parent) {
  setObjectName(QStringLiteral(u"帐号_列表框"));
  AccountListModel& rows = AccountListRows();
  setModel(&rows);
  // The shared selection is the list's current row that the account routines move.
  QItemSelectionModel* own = selectionModel();
  setSelectionModel(rows.Selection());
  own->deleteLater();
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setContextMenuPolicy(Qt::CustomContextMenu);
  header()->setSectionsMovable(false);
  header()->resizeSection(AccountListModel::kKeyColumn, kKeyWidth);
  header()->resizeSection(AccountListModel::kStateColumn, kStateWidth);
  header()->resizeSection(AccountListModel::kTimeColumn, kTimeWidth);
  // "时间" runs on to the list's edge, and with it a row's highlight.
  header()->setStretchLastSection(true);
}
