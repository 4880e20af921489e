#pragma once
// The character pages of the main window's tab control: 装备, 背包, 伙伴, 奇术 and 药园. Each
// shows one list of the account last drawn into it; its buttons work on the selected account
// (g_selected_account) and redraw the page from what the replies stored.
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

#include "core/panel_texts.h"

class GaugeBoard;
class QComboBox;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QWidget;
class SessionRef;
struct AccountSession;

class CharacterPages : public QObject {
  Q_OBJECT

 public:
  enum Page { kEquipment, kBackpack, kPartners, kResearch, kHerbGarden, kPageCount };

  // The pages are built for `tabs`, which places them; the caller adds them in its order.
  explicit CharacterPages(QTabWidget& tabs, QObject* parent = nullptr);
  QWidget* page(Page p) const { return pages_[p]; }

  void ShowResearchList(AccountSession& session);
  void ShowEquipmentList(AccountSession& session);
  void ShowBackpack(AccountSession& session);
  void ShowPartnerList(AccountSession& session);
  void ShowHerbGarden(AccountSession& session);

  // The buttons' commands.
  void OnResearchRefreshButton();
  void OnResearchUpgradeButton();
  void OnEquipmentViewButton();
  void OnEquipmentUpgradeButton();
  void OnBackpackViewButton();
  void OnBackpackSortButton();
  void OnBackpackSellButton();
  void OnPartnerRefreshButton();
  void OnHerbGardenViewButton();
  void OnPlantButton();

 private:
  QWidget* BuildEquipmentPage();
  QWidget* BuildBackpackPage();
  QWidget* BuildPartnerPage();
  QWidget* BuildResearchPage();
  QWidget* BuildHerbGardenPage();
  QTreeWidget* AddList(QWidget* page, const char16_t* name,
                       std::initializer_list<std::pair<const char16_t*, int>> columns);
  QPushButton* AddButton(QWidget* page, const char16_t* name, const char16_t* caption, QRect place,
                         void (CharacterPages::*command)());
  QComboBox* AddCombo(QWidget* page, const char16_t* name, QRect place);

  // Runs `body` on the selected account with the page buttons disabled until it returns; nothing
  // without a selected account or while another button's routine waits.
  void RunOnSelected(std::function<void(AccountSession&, const SessionRef&)> body);
  // Whether `page` was drawn from the selected account; logs why not.
  bool DrawnFromSelected(Page page, AccountSession& selected);
  void Drawn(Page page, AccountSession& session);

  QTabWidget& tabs_;
  QWidget* pages_[kPageCount] = {};
  std::weak_ptr<AccountSession> drawn_from_[kPageCount];
  std::vector<QPushButton*> buttons_;
  bool busy_ = false;

  QComboBox* role_box_ = nullptr;          // 伙伴框
  QTreeWidget* equipment_list_ = nullptr;  // 装备_列表框
  GaugeBoard* backpack_board_ = nullptr;   // 背包画板
  QTreeWidget* backpack_list_ = nullptr;   // 背包_列表框
  QTreeWidget* partner_list_ = nullptr;    // 伙伴_列表框
  QTreeWidget* research_list_ = nullptr;   // 奇术_列表框
  QComboBox* herb_partner_box_ = nullptr;  // 药园伙伴框
  QTreeWidget* herb_list_ = nullptr;       // 药园_列表框
};
