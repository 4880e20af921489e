#include "ui/character_pages.h"

#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include <string>

#include "core/account_list.h"
#include "core/account_log.h"
#include "core/account_session.h"
#include "core/session_ref.h"
#include "platform/fiber.h"
#include "platform/text_codec.h"
#include "requests/farm_requests.h"
#include "requests/item_requests.h"
#include "requests/research_requests.h"
#include "requests/role_requests.h"
#include "ui/design_page.h"
#include "ui/gauge_board.h"

namespace {

constexpr int kValueRole = Qt::UserRole;
// A backpack row whose item was sold already: it stays on the page until the next redraw.
constexpr int kSoldRole = Qt::UserRole + 1;
constexpr int kExperienceTree = 2;
constexpr int kBackpackPicture = 0;
const QRect kListPlace(8, 56, 440, 152);

std::shared_ptr<AccountSession> ListedShare(const AccountSession& session) {
  for (const auto& s : g_sessions) {
    if (s.get() == &session) return s;
  }
  return nullptr;
}

void FillList(QTreeWidget& list, const std::vector<PageRow>& rows) {
  list.clear();
  QList<QTreeWidgetItem*> items;
  items.reserve(static_cast<qsizetype>(rows.size()));
  for (const PageRow& row : rows) {
    auto* item = new QTreeWidgetItem;
    for (int c = 0; c < static_cast<int>(row.texts.size()); ++c) {
      item->setText(c, TextToQString(row.texts[static_cast<size_t>(c)]));
    }
    item->setData(0, kValueRole, row.value);
    items.append(item);
  }
  list.addTopLevelItems(items);
}

void FillCombo(QComboBox& box, const std::vector<ComboItem>& items) {
  box.clear();
  for (const ComboItem& item : items) box.addItem(TextToQString(item.text), item.value);
  box.setCurrentIndex(box.count() > 0 ? 0 : -1);
}

int32_t ComboValue(const QComboBox& box) {
  return box.currentIndex() < 0 ? -1 : box.currentData().toInt();
}

int SelectedIndex(const QTreeWidget& list) {
  QTreeWidgetItem* item = list.currentItem();
  return item && item->isSelected() ? list.indexOfTopLevelItem(item) : -1;
}

void SelectIndex(QTreeWidget& list, int index) {
  if (index < 0 || index >= list.topLevelItemCount()) return;
  list.setCurrentItem(list.topLevelItem(index));
}

// Text to integer as the windows read it: leading blanks, a sign, the leading digits.
int32_t LeadingInteger(const QString& text) {
  bool ok = false;
  QString digits;
  qsizetype i = 0;
  while (i < text.size() && text[i].isSpace()) ++i;
  if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
    digits += text[i++];
  }
  while (i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9')) {
    digits += text[i++];
  }
  const int value = digits.toInt(&ok);
  return ok ? value : 0;
}

}  // namespace

CharacterPages::CharacterPages(QTabWidget& tabs, QObject* parent) : QObject(parent), tabs_(tabs) {
  pages_[kEquipment] = BuildEquipmentPage();
  pages_[kBackpack] = BuildBackpackPage();
  pages_[kPartners] = BuildPartnerPage();
  pages_[kResearch] = BuildResearchPage();
  pages_[kHerbGarden] = BuildHerbGardenPage();
}

QTreeWidget* CharacterPages::AddList(
    QWidget* page, const char16_t* name,
    std::initializer_list<std::pair<const char16_t*, int>> columns) {
  auto* list = new QTreeWidget;
  list->setObjectName(QString::fromUtf16(name));
  list->setRootIsDecorated(false);
  list->setUniformRowHeights(true);
  list->setAllColumnsShowFocus(true);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->header()->setSectionsMovable(false);
  // The last column runs on to the list's edge: no blank strip beside the header.
  list->header()->setStretchLastSection(true);
  QStringList captions;
  for (const auto& column : columns) captions << QString::fromUtf16(column.first);
  list->setHeaderLabels(captions);
  int c = 0;
  for (const auto& column : columns) list->header()->resizeSection(c++, column.second);
  static_cast<DesignPage*>(page)->Put(list, kListPlace);
  return list;
}

QPushButton* CharacterPages::AddButton(QWidget* page, const char16_t* name,
                                       const char16_t* caption, QRect place,
                                       void (CharacterPages::*command)()) {
  auto* button = new QPushButton(QString::fromUtf16(caption));
  button->setObjectName(QString::fromUtf16(name));
  static_cast<DesignPage*>(page)->Put(button, place);
  connect(button, &QPushButton::clicked, this, command);
  buttons_.push_back(button);
  return button;
}

QComboBox* CharacterPages::AddCombo(QWidget* page, const char16_t* name, QRect place) {
  auto* box = new QComboBox;
  box->setObjectName(QString::fromUtf16(name));
  static_cast<DesignPage*>(page)->Put(box, place);
  return box;
}

QWidget* CharacterPages::BuildEquipmentPage() {
  auto* page = new DesignPage(tabs_);
  role_box_ = AddCombo(page, u"伙伴框", {7, 32, 104, 20});
  AddButton(page, u"装备按钮", u"查看", {112, 30, 48, 24}, &CharacterPages::OnEquipmentViewButton);
  AddButton(page, u"强化按钮", u"强化", {400, 30, 48, 24},
            &CharacterPages::OnEquipmentUpgradeButton);
  equipment_list_ = AddList(page, u"装备_列表框",
                            {{u"序号", 50}, {u"物品名称", 120}, {u"类别", 60}, {u"品质", 60},
                             {u"强化等级", 60}});
  return page;
}

QWidget* CharacterPages::BuildBackpackPage() {
  auto* page = new DesignPage(tabs_);
  AddButton(page, u"查看按钮", u"查看", {8, 30, 48, 24}, &CharacterPages::OnBackpackViewButton);
  AddButton(page, u"背包按钮", u"整理", {57, 30, 48, 24}, &CharacterPages::OnBackpackSortButton);
  backpack_board_ = new GaugeBoard;
  backpack_board_->setObjectName(QStringLiteral(u"背包画板"));
  page->Put(backpack_board_, {120, 33, 113, 16});
  AddButton(page, u"出售按钮", u"出售", {400, 30, 48, 24}, &CharacterPages::OnBackpackSellButton);
  backpack_list_ = AddList(page, u"背包_列表框",
                           {{u"序号", 50}, {u"物品名称", 110}, {u"类别", 80}, {u"数量", 50},
                            {u"品质", 50}, {u"强化等级", 60}});
  return page;
}

QWidget* CharacterPages::BuildPartnerPage() {
  auto* page = new DesignPage(tabs_);
  AddButton(page, u"伙伴按钮", u"刷新", {8, 30, 48, 24}, &CharacterPages::OnPartnerRefreshButton);
  partner_list_ = AddList(page, u"伙伴_列表框",
                          {{u"序号", 50}, {u"名称", 100}, {u"职业", 50}, {u"等级", 50},
                           {u"经验", 150}});
  return page;
}

QWidget* CharacterPages::BuildResearchPage() {
  auto* page = new DesignPage(tabs_);
  AddButton(page, u"奇术按钮", u"刷新", {8, 30, 48, 24}, &CharacterPages::OnResearchRefreshButton);
  AddButton(page, u"奇术升级按钮", u"升级", {56, 30, 48, 24},
            &CharacterPages::OnResearchUpgradeButton);
  research_list_ = AddList(page, u"奇术_列表框",
                           {{u"序号", 50}, {u"名称", 100}, {u"类别", 60}, {u"等级", 50},
                            {u"人物等级", 60}, {u"阅历", 60}});
  return page;
}

QWidget* CharacterPages::BuildHerbGardenPage() {
  auto* page = new DesignPage(tabs_);
  AddButton(page, u"药园按钮", u"查看", {8, 30, 48, 24}, &CharacterPages::OnHerbGardenViewButton);
  herb_partner_box_ = AddCombo(page, u"药园伙伴框", {256, 32, 104, 20});
  AddButton(page, u"种植按钮", u"种植", {399, 30, 40, 24}, &CharacterPages::OnPlantButton);
  herb_list_ = AddList(page, u"药园_列表框",
                       {{u"序号", 50}, {u"伙伴", 60}, {u"等级", 50}, {u"类别", 50},
                        {u"状态", 50}, {u"时间", 160}});
  return page;
}

void CharacterPages::Drawn(Page page, AccountSession& session) {
  drawn_from_[page] = ListedShare(session);
}

bool CharacterPages::DrawnFromSelected(Page page, AccountSession& selected) {
  const std::shared_ptr<AccountSession> drawn = drawn_from_[page].lock();
  if (drawn && drawn.get() == &selected) return true;
  LogAccountLine(selected, 1, "->列表不是当前帐号的，请先刷新列表");
  return false;
}

void CharacterPages::ShowResearchList(AccountSession& session) {
  FillList(*research_list_, ResearchRows(session.research));
  Drawn(kResearch, session);
}

void CharacterPages::ShowEquipmentList(AccountSession& session) {
  FillList(*equipment_list_, EquipmentRows(session.equipment));
  Drawn(kEquipment, session);
}

void CharacterPages::ShowBackpack(AccountSession& session) {
  const int64_t count = static_cast<int64_t>(session.pack_items.size());
  DrawGauge(*backpack_board_, count, session.player.pack_size,
            GaugeCaption(count, session.player.pack_size), kBackpackPicture);
  backpack_list_->clear();
  SortRecordsByKey(session.pack_items);
  FillList(*backpack_list_, BackpackRows(session.pack_items));
  Drawn(kBackpack, session);
}

void CharacterPages::ShowPartnerList(AccountSession& session) {
  FillList(*partner_list_, PartnerRows(session.roles));
  FillCombo(*role_box_, RoleComboItems(session.roles));
  FillCombo(*herb_partner_box_, HerbPartnerComboItems(session.roles, session.player.main_role_id));
  Drawn(kPartners, session);
}

void CharacterPages::ShowHerbGarden(AccountSession& session) {
  FillList(*herb_list_, HerbGardenRows(session.farmlands));
  Drawn(kHerbGarden, session);
}

void CharacterPages::RunOnSelected(std::function<void(AccountSession&, const SessionRef&)> body) {
  if (busy_) return;
  AccountSession* selected = SessionAt(g_selected_account);
  if (!selected || selected->removed) return;
  std::shared_ptr<AccountSession> keep = ListedShare(*selected);
  if (!keep) return;
  QPointer<CharacterPages> self(this);
  StartFiber([self, keep, body = std::move(body)] {
    if (!self) return;
    // One routine of the pages at a time: a second button would nest on the same account.
    self->busy_ = true;
    for (QPushButton* b : self->buttons_) b->setEnabled(false);
    SessionRef ref(keep);
    body(*keep, ref);
    if (!self) return;
    self->busy_ = false;
    for (QPushButton* b : self->buttons_) b->setEnabled(true);
  });
}

void CharacterPages::OnResearchRefreshButton() {
  RunOnSelected([this, self = QPointer<CharacterPages>(this)](AccountSession& s,
                                                              const SessionRef& ref) {
    Research_research_list(s, 0);
    if (ref.Gone() || !self) return;
    ShowResearchList(s);
  });
}

void CharacterPages::OnResearchUpgradeButton() {
  RunOnSelected([this, self = QPointer<CharacterPages>(this)](AccountSession& s,
                                                              const SessionRef& ref) {
    const int index = SelectedIndex(*research_list_);
    if (index < 0 || !DrawnFromSelected(kResearch, s)) return;
    const int32_t id = research_list_->topLevelItem(index)->data(0, kValueRole).toInt();
    Research_research_upgrade(s, id);
    if (ref.Gone() || !self) return;
    ShowResearchList(s);
    SelectIndex(*research_list_, index);
  });
}

void CharacterPages::OnEquipmentViewButton() {
  RunOnSelected([this, self = QPointer<CharacterPages>(this)](AccountSession& s,
                                                              const SessionRef& ref) {
    Item_get_role_equip_list(s, ComboValue(*role_box_));
    if (ref.Gone() || !self) return;
    ShowEquipmentList(s);
  });
}

void CharacterPages::OnEquipmentUpgradeButton() {
  RunOnSelected([this, self = QPointer<CharacterPages>(this)](AccountSession& s,
                                                              const SessionRef& ref) {
    const int index = SelectedIndex(*equipment_list_);
    if (index < 0 || !DrawnFromSelected(kEquipment, s)) return;
    const int32_t id = equipment_list_->topLevelItem(index)->data(0, kValueRole).toInt();
    Item_upgrade_equip(s, id);
    if (ref.Gone() || !self) return;
    const int after = SelectedIndex(*equipment_list_);
    ShowEquipmentList(s);
    SelectIndex(*equipment_list_, after);
  });
}

void CharacterPages::OnBackpackViewButton() {
  RunOnSelected([this, self = QPointer<CharacterPages>(this)](AccountSession& s,
                                                              const SessionRef& ref) {
    Item_get_player_pack_item_list(s);
    if (ref.Gone() || !self) return;
    ShowBackpack(s);
  });
}

void CharacterPages::OnBackpackSortButton() {
  RunOnSelected([this](AccountSession& s, const SessionRef&) { ShowBackpack(s); });
}

void CharacterPages::OnBackpackSellButton() {
  RunOnSelected([this](AccountSession& s, const SessionRef&) {
    const int index = SelectedIndex(*backpack_list_);
    if (index < 0 || !DrawnFromSelected(kBackpack, s)) return;
    QTreeWidgetItem* item = backpack_list_->topLevelItem(index);
    // The place of a sold item may hold another item by now.
    if (item->data(0, kSoldRole).toBool()) return;
    item->setData(0, kSoldRole, true);
    Item_player_sell_item(s, LeadingInteger(item->text(0)));
  });
}

void CharacterPages::OnPartnerRefreshButton() {
  RunOnSelected([this, self = QPointer<CharacterPages>(this)](AccountSession& s,
                                                              const SessionRef& ref) {
    Role_get_role_list(s);
    if (ref.Gone() || !self) return;
    ShowPartnerList(s);
  });
}

void CharacterPages::OnHerbGardenViewButton() {
  RunOnSelected([this, self = QPointer<CharacterPages>(this)](AccountSession& s,
                                                              const SessionRef& ref) {
    Farm_get_farmlandinfo_list(s);
    if (ref.Gone() || !self) return;
    ShowHerbGarden(s);
  });
}

void CharacterPages::OnPlantButton() {
  RunOnSelected([this, self = QPointer<CharacterPages>(this)](AccountSession& s,
                                                              const SessionRef& ref) {
    const int index = SelectedIndex(*herb_list_);
    if (index < 0 || !DrawnFromSelected(kHerbGarden, s)) return;
    const int32_t land = herb_list_->topLevelItem(index)->data(0, kValueRole).toInt();
    Farm_plant_herbs(s, land, ComboValue(*herb_partner_box_), kExperienceTree);
    if (ref.Gone()) return;
    Farm_harvest(s, land);
    if (ref.Gone()) return;
    Farm_get_farmlandinfo_list(s);
    if (ref.Gone() || !self) return;
    ShowHerbGarden(s);
  });
}
