/*
 * Builds the per-account settings window: six tab pages of check boxes, number and text boxes,
 * choice boxes and lists, most of them bound through member pointers to fields of AccountSettings.
 * The Build*Page methods create controls through Check, Number, Text, Position and Data, which
 * record Bindings, and through Placer, which records Rows that Fit later re-lays out to the widths
 * their texts need. OnSettingsWindowCreated fills the choice lists from the selected session, then
 * FillControls copies the settings in and KeepUnlistedChoices remembers stored values no box can
 * show. OnSettingsSaveButton checks the start times, runs StoreControls over a copy of the
 * session's settings and saves it. ShowSettingsWindow reuses the window held in g_settings_window,
 * and Release delays deletion while a mission request waits.
 */
#include "ui/settings_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QValidator>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "automation/mission_lookups.h"
#include "automation/start_time_gate.h"
#include "core/account_list.h"
#include "core/account_session.h"
#include "core/app_record.h"
#include "core/hot_key_choice.h"
#include "core/game_data.h"
#include "platform/fiber.h"
#include "platform/gbk_text.h"
#include "platform/json.h"
#include "platform/message_box.h"
#include "platform/text_codec.h"
#include "replies/events/world_boss_replies.h"
#include "ui/main_window.h"
#include "ui/text_width.h"
#include "requests/mission_requests.h"

namespace {

// The open window, if any. Release clears it so the next ShowSettingsWindow builds a fresh one,
// and being a QPointer it turns null by itself once the window is destroyed.
QPointer<SettingsWindow> g_settings_window;

// The texts the BOSS list shows for a flag; StoreControls compares a cell with kTrueText, so any
// other text saves as 0.
constexpr char16_t kTrueText[] = u"真";
constexpr char16_t kFalseText[] = u"假";
// Design width of every group box; Fit widens all groups of all pages to the widest one.
constexpr int kGroupWidth = 416;
// Vertical step between placed rows: a 20-pixel control plus 4 pixels of gap.
constexpr int kRowHeight = 24;

QString Q(const char16_t* text) { return QString::fromUtf16(text); }

QString FlagText(bool on) { return Q(on ? kTrueText : kFalseText); }

int32_t NumberOf(const QString& text) { return TextToInt32(QStringToText(text)); }

QString Decimal(int64_t value) { return QString::number(value); }

// The first row of a group starts below its title, whatever the font's height.
int FirstRowTop(QWidget* parent, int design_top) {
  return std::max(design_top, parent->contentsRect().top());
}

// Places the controls of a group row by row and keeps the rows for Fit.
class Placer {
 public:
  Placer(std::vector<SettingsWindow::Row>& rows, QWidget* parent, int top = 20)
      : rows_(rows), parent_(parent), y_(FirstRowTop(parent, top)) {}
  // Lays the items left to right from x, each at its design width plus a 4-pixel gap and 20 pixels
  // high, then moves down one row. Example: items of width 76 and 100 placed from x 10 sit at 10
  // and 90.
  Placer& Row(std::initializer_list<std::pair<QWidget*, int>> items, int x = 10) {
    SettingsWindow::Row row{x, y_, {}};
    for (const auto& [widget, width] : items) {
      widget->setParent(parent_);
      widget->setGeometry(x, y_, width, 20);
      x += width + 4;
      row.items.push_back({widget, width});
    }
    rows_.push_back(std::move(row));
    y_ += kRowHeight;
    return *this;
  }
  // For taller controls such as lists: not recorded as a row, so Fit never resizes it, and the
  // next row starts 4 pixels below it.
  Placer& Block(QWidget* widget, int x, int width, int height) {
    widget->setParent(parent_);
    widget->setGeometry(x, y_, width, height);
    y_ += height + 4;
    return *this;
  }
  // Top of the next row; callers pass it, plus a margin, to PageStack::Close as the group's
  // height.
  int y() const { return y_; }

 private:
  std::vector<SettingsWindow::Row>& rows_;
  QWidget* parent_;
  int y_;
};

// Widens a group or frame to the controls in it, keeping the design's margin on the right.
void GrowToChildren(QWidget* container) {
  int right = 0;
  for (QObject* o : container->children()) {
    auto* child = qobject_cast<QWidget*>(o);
    if (child && !child->isWindow() && !child->isHidden())
      right = std::max(right, child->geometry().right() + 1);
  }
  // Rightmost edge of the visible children, 8 pixels of margin, and the container's right border,
  // that is its width minus its contents rect. Example: a child at x 10, 370 wide, ends at 380;
  // with a 2-pixel border that needs 390, less than 416, so the width stays. The container only
  // ever grows.
  const int width = right + 8 + (container->width() - container->contentsRect().right() - 1);
  if (width > container->width()) container->resize(width, container->height());
}

// Stacks the group boxes of a page from the top.
class PageStack {
 public:
  explicit PageStack(QWidget* page) : page_(page) {}
  QGroupBox* Group(const char16_t* title) {
    auto* group = new QGroupBox(Q(title), page_);
    // A provisional 40-pixel height so children can be placed; Close sets the real height and
    // moves the stack's top past the group plus 2 pixels.
    group->setGeometry(4, top_, kGroupWidth, 40);
    return group;
  }
  void Close(QGroupBox* group, int height) {
    group->setGeometry(4, top_, kGroupWidth, height);
    top_ += height + 2;
  }

 private:
  QWidget* page_;
  int top_ = 2;
};

QLabel* Label(const char16_t* text) { return new QLabel(Q(text)); }

// A start-time box: its text is a time "H:MM" (hour 0-23, minutes 00-59) or it is refused at
// 保存, naming the setting. Every keystroke is let in, so nothing typed is silently cut into
// another time. Leaving the box writes a time typed another way as H:MM: "20" and "20:" give
// "20:00", "7:5" gives "7:05", "2030" gives "20:30", "20：00" gives "20:00".
class StartTimeValidator : public QValidator {
 public:
  StartTimeValidator(std::string setting, QObject* parent)
      : QValidator(parent), setting_(std::move(setting)) {}
  State validate(QString& input, int&) const override {
    // Everything that is not a valid H:MM or HH:MM is Intermediate rather than Invalid, which is
    // what lets every keystroke in; a leading zero as in 07:30 is accepted too.
    static const QRegularExpression time(QStringLiteral("^([01]?[0-9]|2[0-3]):[0-5][0-9]$"));
    return time.match(input).hasMatch() ? Acceptable : Intermediate;
  }
  void fixup(QString& input) const override {
    // When the text cannot be read as a time it stays as typed, so validate still refuses it at
    // save.
    if (const std::optional<StartTime> time = TypedStartTime(input)) input = ShownTime(*time);
  }
  // The setting's name in the settings file.
  const std::string& setting() const { return setting_; }

  static QString ShownTime(StartTime time) {
    return QStringLiteral("%1:%2").arg(time.hour).arg(time.minute, 2, 10, QChar(u'0'));
  }

 private:
  // Digits alone are the hour ("20") or the hour and two digits of minutes ("2030", "730").
  static std::optional<StartTime> TypedStartTime(const QString& input) {
    const QString digits = input.trimmed();
    static const QRegularExpression only_digits(QStringLiteral("^[0-9]{1,4}$"));
    // Text that is not 1 to 4 digits after trimming is read by ReadStartTime, which is given the
    // untrimmed input.
    if (!only_digits.match(digits).hasMatch()) return ReadStartTime(QStringToText(input));
    // One or two digits are all hour; three or four keep the last two as minutes. Example: "730"
    // has one hour digit and gives 7:30, "2030" gives 20:30, and "99" gives hour 99, refused
    // below.
    const qsizetype hour_digits = digits.size() <= 2 ? digits.size() : digits.size() - 2;
    const StartTime time{digits.left(hour_digits).toInt(), digits.mid(hour_digits).toInt()};
    if (time.hour > 23 || time.minute > 59) return std::nullopt;
    return time;
  }

  std::string setting_;
};

// The validator is parented to the box; the setting name only serves the error message at save.
QLineEdit* TimeBox(QLineEdit* box, const char* setting) {
  box->setValidator(new StartTimeValidator(setting, box));
  return box;
}

// Null for every control that is not a line edit with a start-time validator; this is how the time
// boxes are found among the bindings.
const StartTimeValidator* StartTimeOf(const QWidget* widget) {
  const auto* box = qobject_cast<const QLineEdit*>(widget);
  return box ? dynamic_cast<const StartTimeValidator*>(box->validator()) : nullptr;
}

QStringList Items(std::initializer_list<const char16_t*> texts) {
  QStringList list;
  for (const char16_t* t : texts) list << Q(t);
  return list;
}

void AppendChoices(QComboBox* combo, const ChoiceList& items) {
  for (const ChoiceItem& item : items) combo->addItem(TextToQString(item.text), item.data);
}

int32_t ChosenData(const QComboBox* combo) {
  // -1 when nothing is chosen, which is also what a Data binding saves with no choice.
  return combo->currentIndex() < 0 ? -1 : combo->currentData().toInt();
}

// The heroes-war buff is saved as the chosen item's text.
int32_t ChosenBuffLevel(const QComboBox* combo) { return NumberOf(combo->currentText()); }

void ChooseData(QComboBox* combo, int32_t data) {
  // A value that is not among the items leaves the current choice as it is.
  const int i = combo->findData(data);
  if (i >= 0) combo->setCurrentIndex(i);
}

// Position = value + offset; a position outside the items leaves nothing chosen.
void ChoosePosition(QComboBox* combo, int64_t position) {
  combo->setCurrentIndex(position >= 0 && position < combo->count() ? static_cast<int>(position)
                                                                    : -1);
}

// A flat list whose first column holds a check box and the row's data; the column widths come from
// the given pairs.
QTreeWidget* CheckedList(const char16_t* name, std::initializer_list<std::pair<const char16_t*, int>>
                                                   columns) {
  auto* list = new QTreeWidget;
  list->setObjectName(Q(name));
  list->setRootIsDecorated(false);
  list->setColumnCount(static_cast<int>(columns.size()));
  QStringList titles;
  for (const auto& c : columns) titles << Q(c.first);
  list->setHeaderLabels(titles);
  int i = 0;
  for (const auto& c : columns) list->header()->resizeSection(i++, c.second);
  return list;
}

// The row's id goes into column 0's UserRole, where StoreControls reads it back; a second column,
// if any, gets the given text.
QTreeWidgetItem* AppendCheckedRow(QTreeWidget* list, const QString& name, int32_t data,
                                  bool ticked, const QString& cell) {
  auto* row = new QTreeWidgetItem(list);
  row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
  row->setText(0, name);
  row->setData(0, Qt::UserRole, data);
  row->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
  if (list->columnCount() > 1) row->setText(1, cell);
  return row;
}

bool Ticked(const QTreeWidgetItem* row) { return row->checkState(0) == Qt::Checked; }

// Any non-zero number, as JsonToInt64 reads the value, counts as true.
bool JsonTrue(const Json& v) { return JsonToInt64(v.get()) != 0; }

// The entry of material_collection a row of 材料框 was filled from.
constexpr int kEntryRole = Qt::UserRole + 1;

// [ticked, number] followed by what `old` holds past its first two elements; a material entry
// has its item id in front.
Json ListEntry(std::optional<int32_t> id, bool ticked, int32_t number, const Json& old) {
  // Built with json-c: a new array holding the optional id, the ticked flag as a boolean and the
  // number, e.g. [true, 5], or [id, true, 5] for a material.
  json_object* entry = json_object_new_array();
  if (id) json_object_array_add(entry, json_object_new_int64(*id));
  json_object_array_add(entry, json_object_new_boolean(ticked));
  json_object_array_add(entry, json_object_new_int64(number));
  // k starts at the new entry's length, so with an id the old elements from index 3 on are
  // appended; json_object_get adds a reference, so both arrays share those elements.
  for (size_t k = json_object_array_length(entry); k < old.Size(); ++k)
    json_object_array_add(entry, json_object_get(old.At(k).get()));
  return Json::Adopt(entry);
}

// Rows of the BOSS list in order; a row's id is its index plus 1.
const std::array<const char16_t*, 3> kBossNames = {u"擎天木", u"赤炎兽", u"刀疤兔"};

// Scroll kinds of the sell filter; the number, written in decimal, becomes the rule's key in
// scroll_sell_rules.
const std::array<std::pair<int32_t, const char16_t*>, 11> kScrollRows = {{
    {1, u"头盔制作卷"},
    {4, u"衣服制作卷"},
    {6, u"鞋子制作卷"},
    {5, u"护符制作卷"},
    {3, u"魂器/元神制作卷"},
    {21, u"武道武器制作卷"},
    {22, u"剑修武器制作卷"},
    {23, u"猎手武器制作卷"},
    {25, u"将星武器制作卷"},
    {26, u"术士武器制作卷"},
    {27, u"方士武器制作卷"},
}};

// In the order of mystery_shop_categories: list row i stands for element i.
const std::array<const char16_t*, 24> kMysteryCategories = {
    u"丹药1~3品",  u"丹药4~5品",  u"丹药6品",     u"丹药7品",     u"丹药8品",     u"丹药9品",
    u"葫芦1~3品",  u"葫芦4~5品",  u"葫芦6品",     u"葫芦7品",     u"葫芦8品",     u"葫芦9品",
    u"装备Lv.20",  u"装备Lv.40",  u"装备Lv.60",   u"装备Lv.70",   u"装备Lv.80",   u"装备Lv.90",
    u"装备Lv.100", u"装备Lv.110", u"装备Lv.120",  u"装备Lv.130",  u"装备Lv.140",  u"装备Lv.145~"};

}  // namespace

SettingsWindow::SettingsWindow(QWidget* owner) : QWidget(owner, Qt::Window) {
  setObjectName(QStringLiteral("SettingsWindow"));
  setWindowTitle(Q(u"挂机设置"));

  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(Q(u"高级选择夹3"));
  // Design size of the tab control; Fit enlarges it when the pages or the tab bar need more.
  tabs_->setGeometry(8, 8, 432, 352);
  const std::pair<const char16_t*, void (SettingsWindow::*)(QWidget*)> pages[] = {
      {u"基本设置1", &SettingsWindow::BuildBasicPage1},
      {u"基本设置2", &SettingsWindow::BuildBasicPage2},
      {u"活动大厅", &SettingsWindow::BuildActivityPage},
      {u"战斗设置", &SettingsWindow::BuildBattlePage},
      {u"神秘商品", &SettingsWindow::BuildMysteryPage},
      {u"物品材料", &SettingsWindow::BuildMaterialPage},
  };
  // The Build methods fill bindings_, rows_ and the member controls that the code below and Fit
  // depend on, so they must run first.
  for (const auto& [title, build] : pages) {
    auto* page = new QWidget;
    tabs_->addTab(page, Q(title));
    (this->*build)(page);
  }

  save_button_ = new QPushButton(Q(u"保存"), this);
  save_button_->setObjectName(Q(u"保存按钮"));
  connect(save_button_, &QPushButton::clicked, this, [this] { OnSettingsSaveButton(); });
  cancel_button_ = new QPushButton(Q(u"取消"), this);
  cancel_button_->setObjectName(Q(u"取消按钮"));
  connect(cancel_button_, &QPushButton::clicked, this, [this] { OnSettingsCancelButton(); });

  // From its first change on, a choice box saves what it shows.
  std::vector<QComboBox*> choice_boxes{heroes_war_buff_combo_};
  // Every Position and Data binding is a combo box; the buff combo has no binding and is added by
  // hand.
  for (const Binding& b : bindings_) {
    if (b.rule == Rule::kPosition || b.rule == Rule::kData)
      choice_boxes.push_back(static_cast<QComboBox*>(b.widget));
  }
  for (QComboBox* box : choice_boxes) {
    // Any index change drops the box's remembered out-of-list value, so StoreControls saves what
    // the box shows. This includes refilling the mission box, but not the fills before
    // KeepUnlistedChoices, which rebuilds the list.
    connect(box, &QComboBox::currentIndexChanged, this, [this, box] {
      std::erase_if(kept_choices_, [box](const KeptChoice& k) { return k.box == box; });
    });
  }
  // First layout, with the controls' initial texts; OnSettingsWindowCreated calls Fit again after
  // filling.
  Fit();
}

void SettingsWindow::Fit() {
  // Each recorded row is re-laid from its x: a control keeps its design width unless its text
  // needs more, and the controls after it move right by the difference.
  for (const Row& row : rows_) {
    int x = row.x;
    for (const RowItem& item : row.items) {
      const int width = std::max(item.width, TextWidthFor(*item.widget));
      item.widget->setGeometry(x, row.y, width, 20);
      x += width + 4;
    }
  }
  // Groups and frames grow around their controls, the inner ones first.
  std::vector<std::pair<int, QWidget*>> containers;
  for (QWidget* w : findChildren<QWidget*>()) {
    // Only group boxes and exact QFrames count as containers; labels and list views derive from
    // QFrame but have another meta-object, so they are skipped.
    if (!qobject_cast<QGroupBox*>(w) && w->metaObject() != &QFrame::staticMetaObject) continue;
    int depth = 0;
    // Counts the parents up to the window, so a frame inside a group gets a larger depth than the
    // group.
    for (QWidget* p = w; p && p != this; p = p->parentWidget()) ++depth;
    containers.push_back({depth, w});
  }
  // Deepest first, so a group measures an inner frame after that frame has grown; the stable sort
  // keeps find order among equal depths.
  std::stable_sort(containers.begin(), containers.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& [depth, container] : containers) GrowToChildren(container);

  // The groups of every page as wide as the widest, as the design has them; the tab control
  // shows the tallest page and every tab.
  int group_width = kGroupWidth;
  int page_bottom = 0;
  std::vector<QGroupBox*> groups;
  for (int p = 0; p < tabs_->count(); ++p) {
    // Direct children only, so the BOSS editor group inside the BOSS group is neither measured nor
    // resized here.
    for (QGroupBox* group : tabs_->widget(p)->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly)) {
      groups.push_back(group);
      group_width = std::max(group_width, group->width());
      page_bottom = std::max(page_bottom, group->geometry().bottom() + 1);
    }
  }
  for (QGroupBox* group : groups) group->resize(group_width, group->height());
  // Allowance for the tab pane's frame on each side.
  constexpr int kPaneFrame = 2;
  const QSize bar = tabs_->tabBar()->sizeHint();
  // The design's 432, the widest group with a 4-pixel left and 8-pixel right margin plus the
  // frame, or the whole tab bar, whichever is largest. Example: groups of 416 give 4 + 416 + 8 + 4
  // = 432.
  const int tabs_width =
      std::max({432, 4 + group_width + 8 + 2 * kPaneFrame, bar.width() + 4 * kPaneFrame});
  // Tall enough for the lowest group bottom plus 4, the tab bar and the frame, and at least the
  // design's 352.
  const int tabs_height = std::max(352, page_bottom + 4 + bar.height() + 2 * kPaneFrame);
  tabs_->setGeometry(8, 8, tabs_width, tabs_height);
  // The buttons under the tab control's right edge.
  const int buttons_top = tabs_->geometry().bottom() + 6;
  cancel_button_->setGeometry(tabs_->geometry().right() + 1 - 88, buttons_top, 88, 32);
  // Save sits 16 pixels left of Cancel: 104 minus its 88-pixel width.
  save_button_->setGeometry(cancel_button_->x() - 104, buttons_top, 88, 32);
  // The design's 455 x 431, or more.
  setFixedSize(tabs_->geometry().right() + 16, buttons_top + 32 + 34);
}

SettingsWindow::~SettingsWindow() = default;

QCheckBox* SettingsWindow::Check(const char16_t* name, const char16_t* caption,
                                 int32_t AccountSettings::*field) {
  auto* box = new QCheckBox(Q(caption));
  box->setObjectName(Q(name));
  // With a null field the box is not bound and is handled by hand, as for the tray-icon box and
  // the BOSS editor boxes.
  if (field) bindings_.push_back({box, Rule::kCheck, field, nullptr, 0});
  return box;
}

QLineEdit* SettingsWindow::Number(const char16_t* name, const char16_t* text,
                                  int32_t AccountSettings::*field) {
  auto* box = new QLineEdit(Q(text));
  box->setObjectName(Q(name));
  if (field) bindings_.push_back({box, Rule::kNumber, field, nullptr, 0});
  return box;
}

QLineEdit* SettingsWindow::Text(const char16_t* name, const char16_t* text,
                                std::string AccountSettings::*field) {
  auto* box = new QLineEdit(Q(text));
  box->setObjectName(Q(name));
  // Always bound: every Text box maps to a string field.
  bindings_.push_back({box, Rule::kText, nullptr, field, 0});
  return box;
}

QComboBox* SettingsWindow::Position(const char16_t* name, const QStringList& items, int offset,
                                    int32_t AccountSettings::*field) {
  auto* combo = new QComboBox;
  combo->setObjectName(Q(name));
  combo->addItems(items);
  // The binding keeps offset, so a box shows position value + offset and saves index − offset;
  // with offset −1 the first item saves as 1.
  if (field) bindings_.push_back({combo, Rule::kPosition, field, nullptr, offset});
  return combo;
}

QComboBox* SettingsWindow::Data(const char16_t* name, const char16_t* preset,
                                int32_t AccountSettings::*field) {
  auto* combo = new QComboBox;
  combo->setObjectName(Q(name));
  // The preset item carries data 0, so choosing it saves 0; the session's items are appended when
  // the window is filled.
  if (preset) combo->addItem(Q(preset), 0);
  // Always bound, even when field is null; the items come later from OnSettingsWindowCreated.
  bindings_.push_back({combo, Rule::kData, field, nullptr, 0});
  return combo;
}

void SettingsWindow::BuildBasicPage1(QWidget* page) {
  PageStack stack(page);
  using S = AccountSettings;

  QGroupBox* hot = stack.Group(u"热键设置(软件)");
  QStringList keys{Q(u"无")};
  for (int i = 1; i <= 12; ++i) keys << QStringLiteral("F%1").arg(i);
  // Not bound: the hot key lives in g_app.hotkey_index, is filled by OnSettingsWindowCreated and
  // is applied by its own button.
  hot_key_combo_ = Position(u"热键组合框", keys, 0, nullptr);
  auto* set = new QPushButton(Q(u"设置"));
  set->setObjectName(Q(u"热键_确定按钮"));
  connect(set, &QPushButton::clicked, this, [this] { OnHotKeySetButton(); });
  // Not bound either; it mirrors g_app.hide_tray_icon and is passed along when the hot key button
  // is pressed.
  hide_icon_check_ = Check(u"图标选择框", u"隐藏右下角图标", nullptr);
  Placer hp(rows_, hot);
  hp.Row({{Label(u"选择热键："), 64}, {hot_key_combo_, 70}, {set, 50}, {hide_icon_check_, 120}});
  // A group's height is the top of the placer's next row plus 2 pixels.
  stack.Close(hot, hp.y() + 2);

  QGroupBox* basic = stack.Group(u"基本设置");
  Placer bp(rows_, basic, 16);
  bp.Row({{Check(u"重连框", u"掉线重连", &S::auto_reconnect), 76},
          {Check(u"练功框", u"自动练功", &S::auto_practice), 76},
          {Check(u"领奖框", u"自动领奖", &S::auto_claim_awards), 76},
          {Check(u"空间框", u"自动空间签到", &S::auto_zone_sign_in), 100}});
  bp.Row({{Check(u"猎命框", u"免费猎命1次", &S::auto_fate_hunt), 94},
          {Check(u"仙旅框", u"自动仙旅奇缘", &S::auto_travel_event), 100},
          {Check(u"龙王框", u"自动培养龙王", &S::auto_feed_pet), 100},
          {Check(u"黄钻框", u"自动黄钻奖励", &S::auto_yellow_diamond_gift), 100}});
  bp.Row({{Check(u"生肖框", u"自动十二生肖", &S::auto_zodiac), 100},
          {Check(u"摘桃框", u"自动摘桃", &S::auto_get_peach), 76},
          {Label(u"剩桃:"), 30},
          {Position(u"仙桃剩余框", Items({u"0个", u"1个", u"2个"}), 0, &S::peach_reserve), 50},
          {Label(u"生肖摘桃战败次数:"), 104},
          {Number(u"生桃战败数框", u"10", &S::peach_max_defeats), 30}});
  bp.Row({{Check(u"吉星高照框", u"自动吉星高照", &S::auto_roll_cake), 100},
          {Position(u"改运列框",
                    Items({u"不改运", u"平安", u"一吉", u"二吉", u"大吉", u"三吉", u"福禄寿",
                           u"大吉大利", u"五子登科", u"吉祥如意", u"洪福齐天", u"吉星高照"}),
                    0, &S::roll_cake_target_face),
           90},
          {Label(u"(含)以下改运[免费改运]"), 150}});
  stack.Close(basic, bp.y() + 2);

  QGroupBox* research = stack.Group(u"奇术设置");
  Placer rp(rows_, research, 16);
  QCheckBox* auto_research = Check(u"奇术框", u"自动升级奇术", &S::auto_research);
  QCheckBox* formations = Check(u"阵法框", u"升级阵法", &S::research_formations);
  formation_combo_ = Data(u"阵法列框", u"全部阵法", &S::research_formation_id);
  QCheckBox* attacks = Check(u"攻法框", u"升级攻法", &S::research_attacks);
  attack_combo_ = Data(u"攻法列框", u"全部攻法", &S::research_attack_id);
  rp.Row({{auto_research, 100}, {formations, 72}, {formation_combo_, 70}, {attacks, 72},
          {attack_combo_, 70}});
  stack.Close(research, rp.y() + 2);

  QGroupBox* activity = stack.Group(u"活动设置");
  Placer ap(rows_, activity, 16);
  ap.Row({{Check(u"送花框", u"自动送花", &S::auto_send_flowers), 76},
          {Position(u"送花数量框", Items({u"1朵", u"9朵", u"99朵"}), -1, &S::flower_count), 56},
          {Label(u"玩家名称:"), 56},
          {Text(u"送花玩家框", u"", &S::flower_target_player), 90},
          {Label(u"为空时，随机赠送"), 100}});
  // One list for both incense boxes, each with offset −1, so stored 1 to 3 choose an item.
  const QStringList incense = Items({u"白檀香", u"苏百合", u"天木香"});
  ap.Row({{Check(u"帮派祭神框", u"自动帮派祭神", &S::auto_faction_incense), 100},
          {Position(u"祭神类别框", incense, -1, &S::faction_incense_type), 70},
          {Check(u"祭拜关公框", u"自动祭拜关公", &S::auto_worship_mars), 100},
          {Position(u"祭拜类别框", incense, -1, &S::worship_mars_incense_type), 70}});
  stack.Close(activity, ap.y() + 2);
}

void SettingsWindow::BuildBasicPage2(QWidget* page) {
  PageStack stack(page);
  using S = AccountSettings;
  // Shared by the take and rob boxes; the rob box puts one extra item in front.
  const QStringList envoys = Items({u"白龙马", u"沙悟净", u"猪八戒", u"孙悟空", u"唐僧"});

  QGroupBox* take = stack.Group(u"取经设置");
  Placer tp(rows_, take, 16);
  tp.Row({{Check(u"取经框", u"自动取经", &S::auto_take_bible), 76},
          {Position(u"取经使者框", envoys, 0, &S::take_bible_envoy), 70},
          {Label(u"白马以外需元宝刷新"), 110},
          {Check(u"取经定时框", u"定时", &S::take_bible_timed), 48},
          {TimeBox(Text(u"取经时间框", u"23:00", &S::take_bible_start_time), "取经时间"), 50}});
  stack.Close(take, tp.y() + 2);

  QGroupBox* rob = stack.Group(u"拦截设置");
  Placer rp(rows_, rob, 16);
  rp.Row({{Check(u"拦经框", u"自动拦经", &S::auto_rob_bible), 76},
          {Position(u"拦经使者框", QStringList{Q(u"不限使者")} + envoys, 1, &S::rob_bible_envoy),
           76},
          {Label(u"等级:"), 30},
          {Number(u"拦经等级框1", u"40", &S::rob_bible_min_level), 30},
          {Label(u"~"), 12},
          {Number(u"拦经等级框2", u"100", &S::rob_bible_max_level), 30}});
  stack.Close(rob, rp.y() + 2);

  QGroupBox* herbs = stack.Group(u"药园设置");
  Placer hp(rows_, herbs, 16);
  const QStringList qualities = Items({u"普通", u"优秀", u"精良", u"传奇", u"神话"});
  QCheckBox* auto_herbs = Check(u"药园框", u"自动药园", &S::auto_herb_garden);
  QComboBox* exp1 = Data(u"经验树伙伴框", u"随机伙伴", &S::exp_tree_partner);
  QComboBox* exp2 = Data(u"经验树伙伴2框", u"随机伙伴", &S::exp_tree_partner_2);
  QComboBox* money = Data(u"发财树伙伴框", u"随机伙伴", &S::money_tree_partner);
  // Kept so OnSettingsWindowCreated can fill all three with the same partner list.
  partner_combos_ = {exp1, exp2, money};
  hp.Row({{auto_herbs, 76}, {Label(u"经验树伙伴1："), 80}, {exp1, 100}, {Label(u"树品质："), 50},
          {Position(u"经验树品质框", qualities, -1, &S::exp_tree_seed_quality), 56}});
  // Started at x 90 so these rows begin to the right of the check box that starts the row above.
  hp.Row({{Label(u"经验树伙伴2："), 80}, {exp2, 100}, {Label(u"←备选伙伴"), 70}}, 90);
  hp.Row({{Label(u"发财树伙伴："), 80}, {money, 100}, {Label(u"树品质："), 50},
          {Position(u"发财树品质框", qualities, -1, &S::money_tree_seed_quality), 56}},
         90);
  stack.Close(herbs, hp.y() + 2);

  QGroupBox* hunt = stack.Group(u"灵山寻宝设置");
  Placer up(rows_, hunt, 16);
  up.Row({{Check(u"寻宝框", u"自动灵山寻宝", &S::auto_treasure_hunt), 100},
          {Position(u"寻宝出拳框", Items({u"随机出", u"拳头", u"剪刀", u"布"}), 0,
                    &S::treasure_hunt_fist),
           70},
          {Check(u"寻宝孤注框", u"孤注一掷", &S::treasure_hunt_all_in), 80}});
  stack.Close(hunt, up.y() + 2);

  QGroupBox* tower = stack.Group(u"六道设置");
  Placer wp(rows_, tower, 16);
  wp.Row({{Check(u"六道框", u"自动六道", &S::auto_tower), 76},
          {Position(u"六道出售框", Items({u"不出售", u"蓝色灵件", u"蓝紫灵件"}), 0,
                    &S::tower_sell_mode),
           80},
          {Check(u"六道卡25框", u"卡第25层", &S::tower_hold_at_layer_25), 80},
          {Label(u"战败数:"), 44},
          {Number(u"六道战败数框", u"10", &S::tower_max_defeats), 30}});
  wp.Row({{Check(u"六道定时框", u"定时", &S::tower_timed), 48},
          {TimeBox(Text(u"六道时间框", u"23:00", &S::tower_start_time), "六道时间"), 50}});
  stack.Close(tower, wp.y() + 2);
}

void SettingsWindow::BuildActivityPage(QWidget* page) {
  PageStack stack(page);
  using S = AccountSettings;

  QGroupBox* war = stack.Group(u"多人副本-群英战设置");
  Placer mp(rows_, war, 16);
  // Not bound: the buff is saved as the chosen item's number, not its position, so FillControls,
  // StoreControls and KeepUnlistedChoices handle it by hand.
  heroes_war_buff_combo_ =
      Position(u"群英战鼓舞框", Items({u"0", u"10", u"20", u"30", u"40", u"50"}), 0, nullptr);
  mp.Row({{Check(u"多人副本框", u"自动多人副本", &S::auto_multiple_mission), 100},
          {Check(u"多人副本队伍框", u"允许自己创建队伍", &S::multiple_mission_create_team),
           130}});
  mp.Row({{Check(u"群英战框", u"自动群英战", &S::auto_heroes_war), 90},
          {Label(u"鼓舞战力+"), 52},
          {heroes_war_buff_combo_, 44},
          {Label(u"%"), 12}});
  mp.Row({{Check(u"群英战阅历鼓舞框", u"阅历鼓舞(优先)", &S::heroes_war_buff_experience), 110},
          {Check(u"群英战元宝鼓舞框", u"元宝鼓舞", &S::heroes_war_buff_ingots), 80}});
  stack.Close(war, mp.y() + 2);

  QGroupBox* boss = stack.Group(u"BOSS设置");
  Placer bp(rows_, boss, 16);
  // Columns 1 to 7 hold each boss's values as text; StoreControls parses them back, so the cells
  // are the only store between filling and saving.
  boss_list_ = CheckedList(u"BOSS框", {{u"BOSS名称", 70},
                                       {u"阅鼓", 40},
                                       {u"宝鼓", 40},
                                       {u"战力+", 45},
                                       {u"CD血量", 50},
                                       {u"CD数", 40},
                                       {u"浴火血量", 60},
                                       {u"间隔", 45}});
  for (int i = 0; i < 3; ++i) {
    // Data is the boss number 1 to 3; these initial cells are overwritten by FillControls.
    QTreeWidgetItem* row = AppendCheckedRow(boss_list_, Q(kBossNames[i]), i + 1, false, {});
    const char16_t* cells[] = {u"假", u"假", u"0", u"10000", u"0", u"8000", u"0"};
    for (int c = 0; c < 7; ++c) row->setText(c + 1, Q(cells[c]));
  }
  bp.Block(boss_list_, 8, 400, 70);
  connect(boss_list_, &QTreeWidget::currentItemChanged, this, [this] { OnBossListRowChanged(); });

  boss_editor_group_ = new QGroupBox(Q(u"BOSS设置-[选择列表中BOSS之后进行修改,每个BOSS单独设置]"));
  boss_editor_group_->setObjectName(Q(u"BOSS设置框"));
  // Holds the edited row as 1-based text; it stays empty until a row becomes current.
  boss_editor_group_->setProperty("tag", QString());
  Placer ep(rows_, boss_editor_group_, 16);
  boss_experience_check_ = Check(u"BOSS阅历鼓舞框", u"阅历鼓舞(优先)", nullptr);
  boss_ingots_check_ = Check(u"BOSS元宝鼓舞框", u"元宝鼓舞", nullptr);
  QStringList levels;
  for (int i = 0; i <= 100; i += 10) levels << QString::number(i);
  // Items 0, 10, …, 100, so an item's position is the level divided by 10.
  boss_level_combo_ = Position(u"BOSS鼓舞战力框", levels, 0, nullptr);
  ep.Row({{boss_experience_check_, 110}, {boss_ingots_check_, 80}, {Label(u"鼓舞战力+"), 52},
          {boss_level_combo_, 44}, {Label(u"%"), 12}});
  const std::pair<const char16_t*, const char16_t*> edits[] = {{u"BOSS复活血量框", u"10000"},
                                                               {u"BOSS复活次数框", u"-1"},
                                                               {u"BOSS浴火血量框", u"8000"},
                                                               {u"BOSS浴火间隔框", u"1000"}};
  // Unbound; their texts are copied into list columns 4 to 7 in this order.
  for (const auto& [name, text] : edits) boss_edits_.push_back(Number(name, text, nullptr));
  ep.Row({{Label(u"血量 ≤"), 32}, {boss_edits_[0], 50}, {Label(u"万时,开始秒CD,"), 72},
          {boss_edits_[1], 30}, {Label(u"次；-1:无限次数;0:不秒CD"), 130}});
  ep.Row({{Label(u"血量 ≤"), 32}, {boss_edits_[2], 50}, {Label(u"万时,执行浴火,间隔"), 72},
          {boss_edits_[3], 40}, {Label(u"毫秒；0:不执行"), 90}});
  auto* modify = new QPushButton(Q(u"修改"));
  modify->setObjectName(Q(u"BOSS修改按钮"));
  ep.Row({{Label(u"说明：重伤后，无法准确查看血量值，只能为预估值"), 300}, {modify, 60}});
  bp.Block(boss_editor_group_, 8, 400, ep.y() + 2);
  stack.Close(boss, bp.y());

  // Each editor control writes its own column of the current row at once. clicked and activated
  // fire only on user action, but the four edits use textChanged, which also fires when a row is
  // loaded into them and writes the same text back.
  connect(boss_experience_check_, &QCheckBox::clicked, this, [this] { OnBossEditorChanged(1); });
  connect(boss_ingots_check_, &QCheckBox::clicked, this, [this] { OnBossEditorChanged(2); });
  connect(boss_level_combo_, &QComboBox::activated, this, [this] { OnBossEditorChanged(3); });
  for (int i = 0; i < 4; ++i)
    connect(boss_edits_[i], &QLineEdit::textChanged, this, [this, i] { OnBossEditorChanged(4 + i); });
  connect(modify, &QPushButton::clicked, this, [this] { OnBossModifyButton(); });
}

void SettingsWindow::BuildBattlePage(QWidget* page) {
  PageStack stack(page);
  using S = AccountSettings;

  QGroupBox* quests = stack.Group(u"任务设置");
  Placer qp(rows_, quests, 16);
  qp.Row({{Check(u"主线框", u"自动主线任务", &S::auto_main_quests), 100},
          {Check(u"支线框", u"自动支线任务", &S::auto_side_quests), 100},
          {Check(u"精英框", u"自动精英任务", &S::auto_elite_quests), 100}});
  stack.Close(quests, qp.y() + 2);

  QGroupBox* arena = stack.Group(u"竞技设置");
  Placer ap(rows_, arena, 16);
  ap.Row({{Check(u"竞技框", u"自动竞技", &S::auto_arena), 76},
          {Label(u"对手等级 ≤ 自己等级 +"), 112},
          {Number(u"竞技等级框", u"100", &S::arena_level_margin), 34},
          {Label(u"时挑战"), 40}});
  ap.Row({{Check(u"竞技定时框", u"定时", &S::arena_timed), 48},
          {TimeBox(Text(u"竞技时间框", u"23:00", &S::arena_start_time), "竞技时间"), 50}});
  stack.Close(arena, ap.y() + 2);

  QGroupBox* hero = stack.Group(u"英雄副本-[只打已经通过的英雄副本]");
  Placer hp(rows_, hero, 16);
  // No preset item: with no town chosen it saves −1.
  hero_town_combo_ = Data(u"精英副本框1", nullptr, &S::hero_mission_first_town);
  hp.Row({{Check(u"英雄副本框", u"自动英雄副本", &S::auto_hero_missions), 100},
          {Label(u"起始城市："), 60},
          {hero_town_combo_, 90},
          {Check(u"英雄定时框", u"定时", &S::hero_mission_timed), 48},
          {TimeBox(Text(u"英雄时间框", u"23:00", &S::hero_mission_start_time), "英雄时间"), 50}});
  stack.Close(hero, hp.y() + 2);

  QGroupBox* main = stack.Group(u"主线副本");
  Placer mp(rows_, main, 16);
  single_mode_radio_ = new QRadioButton(Q(u"单战模式"));
  single_mode_radio_->setObjectName(Q(u"主线单战框"));
  sweep_mode_radio_ = new QRadioButton(Q(u"扫荡模式"));
  sweep_mode_radio_->setObjectName(Q(u"主线扫荡框"));
  // The radio pairs are unbound; FillControls and StoreControls map them to main_mission_mode and
  // main_mission_use_highest.
  single_mode_radio_->setChecked(true);
  mp.Row({{Check(u"主线副本框", u"自动普通副本", &S::auto_main_mission), 100},
          {single_mode_radio_, 76},
          {sweep_mode_radio_, 76},
          {Check(u"主线物品框", u"自动出售扫荡掉落物品", &S::main_mission_sell_drops), 140}});
  mp.Row({{Label(u"预留体力："), 60},
          {Number(u"主线体力框", u"0", &S::main_mission_energy_reserve), 40},
          {Check(u"主线定时框", u"定时", &S::main_mission_timed), 48},
          {TimeBox(Text(u"主线时间框", u"23:00", &S::main_mission_start_time), "主线时间"), 50}});
  // The frame gives the highest/custom pair a different parent, so the two radio pairs are
  // exclusive separately.
  auto* frame = new QFrame;
  frame->setObjectName(Q(u"外形框1"));
  Placer fp(rows_, frame, 0);
  highest_radio_ = new QRadioButton(Q(u"当前最高副本"));
  highest_radio_->setObjectName(Q(u"主线最高副本框"));
  custom_radio_ = new QRadioButton(Q(u"自定义"));
  custom_radio_->setObjectName(Q(u"主线副本自定义框"));
  highest_radio_->setChecked(true);
  // Not bound: the town only selects which missions are listed; its choice is derived from the
  // saved mission's town.
  map_combo_ = new QComboBox;
  map_combo_->setObjectName(Q(u"主线地图框"));
  // Bound to main_mission_id but skipped by FillControls, since the saved mission can only be
  // chosen after its town's missions are listed.
  mission_combo_ = Data(u"主线图框", nullptr, &S::main_mission_id);
  passed_check_ = Check(u"已过副本框", u"仅显示已过副本", nullptr);
  fp.Row({{highest_radio_, 100}, {custom_radio_, 64}, {passed_check_, 110}}, 0);
  fp.Row({{Label(u"副本城市："), 60}, {map_combo_, 100}, {Label(u"副本："), 36},
          {mission_combo_, 140}},
         0);
  // A plain QFrame, so Fit grows it to its controls.
  mp.Block(frame, 10, 400, fp.y());
  stack.Close(main, mp.y());

  connect(map_combo_, &QComboBox::activated, this, [this] {
    // Run on a fiber because FillMissionCombo can wait on Mission_get_sections; the QPointer skips
    // the call if the window is gone by the time the fiber runs.
    StartFiber([self = QPointer<SettingsWindow>(this)] {
      if (self) self->FillMissionCombo();
    });
  });
  connect(passed_check_, &QCheckBox::clicked, this, [this] {
    StartFiber([self = QPointer<SettingsWindow>(this)] {
      if (self) self->FillMissionCombo();
    });
  });
}

void SettingsWindow::BuildMysteryPage(QWidget* page) {
  PageStack stack(page);
  QGroupBox* shop = stack.Group(u"神秘商人");
  Placer sp(rows_, shop, 16);
  sp.Row({{Check(u"神秘购买框", u"自动购买", &AccountSettings::auto_mystery_shop), 100}});
  mystery_list_ = new QListWidget;
  mystery_list_->setObjectName(Q(u"神秘列表框"));
  for (const char16_t* name : kMysteryCategories) {
    // Rows follow kMysteryCategories, matching the indices of mystery_shop_categories.
    auto* item = new QListWidgetItem(Q(name), mystery_list_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  mystery_goods_box_ = new QPlainTextEdit;
  mystery_goods_box_->setObjectName(Q(u"神秘清单框"));
  mystery_goods_box_->setReadOnly(true);
  // Placed by hand beside the goods box at the same top; not a row, so Fit leaves it alone.
  mystery_list_->setParent(shop);
  mystery_list_->setGeometry(10, sp.y(), 130, 220);
  // The goods box's Block moves the placer below both, since both are 220 pixels high.
  sp.Block(mystery_goods_box_, 146, 260, 220);
  sp.Row({{Label(u"其他:"), 30},
          {Text(u"神秘其他框", u"", &AccountSettings::mystery_shop_extra_items), 360}});
  stack.Close(shop, sp.y() + 2);
  // itemChanged also fires while FillControls sets the check states; filling_ stops
  // ShowShopCategoryGoods then.
  connect(mystery_list_, &QListWidget::itemChanged, this, [this] { ShowShopCategoryGoods(); });
}

void SettingsWindow::BuildMaterialPage(QWidget* page) {
  PageStack stack(page);
  QGroupBox* materials = stack.Group(u"材料收集-[总数=背包和仓库总数]");
  Placer mp(rows_, materials, 16);
  material_list_ = CheckedList(u"材料框", {{u"名称", 145}, {u"数量", 45}});
  mp.Block(material_list_, 10, 210, 130);
  suit_radio_ = new QRadioButton(Q(u"套装/丹药"));
  suit_radio_->setObjectName(Q(u"材料框1"));
  suit_radio_->setChecked(true);
  auto* material_radio = new QRadioButton(Q(u"材料"));
  material_radio->setObjectName(Q(u"材料框2"));
  suit_combo_ = new QComboBox;
  suit_combo_->setObjectName(Q(u"套装列表框"));
  material_combo_ = new QComboBox;
  material_combo_->setObjectName(Q(u"材料列表框"));
  // Unbound; its text becomes the count of the next added row.
  material_count_box_ = Number(u"材料数量框", u"1", nullptr);
  auto* add = new QPushButton(Q(u"添加任务"));
  add->setObjectName(Q(u"添加材料按钮"));
  auto* remove = new QPushButton(Q(u"删除任务"));
  remove->setObjectName(Q(u"删除材料按钮"));
  // Beside the list, from its top.
  Placer side(rows_, materials, 16);
  // Both placers start at the group's top; the group's height follows whichever of the two columns
  // ends lower.
  side.Row({{suit_radio_, 80}, {material_radio, 60}}, 226);
  side.Row({{suit_combo_, 170}}, 226);
  side.Row({{material_combo_, 170}}, 226);
  side.Row({{Label(u"总套数/数量:"), 76}, {material_count_box_, 40}}, 226);
  side.Row({{add, 80}, {remove, 80}}, 226);
  stack.Close(materials, std::max(mp.y(), side.y()) + 2);
  connect(add, &QPushButton::clicked, this, [this] { OnAddMaterialButton(); });
  connect(remove, &QPushButton::clicked, this, [this] { OnDeleteMaterialButton(); });

  QGroupBox* filter = stack.Group(u"背包【装备制造卷】过滤设置-出售条件-英雄副本之后执行");
  filter_list_ = CheckedList(u"过滤框", {{u"名称", 145}, {u"等级(含)以下", 90}});
  for (const auto& [kind, name] : kScrollRows)
    AppendCheckedRow(filter_list_, Q(name), kind, false, QStringLiteral("0"));
  Placer lp(rows_, filter, 16);
  lp.Block(filter_list_, 10, 260, 140);
  filter_level_box_ = Number(u"过滤等级框", u"1", nullptr);
  auto* modify = new QPushButton(Q(u"修改参数"));
  modify->setObjectName(Q(u"修改参数按钮"));
  Placer fp(rows_, filter, 16);
  fp.Row({{Label(u"等级:"), 34}, {filter_level_box_, 40}}, 280);
  fp.Row({{modify, 80}}, 280);
  stack.Close(filter, std::max(lp.y(), fp.y()) + 2);
  connect(modify, &QPushButton::clicked, this, [this] { OnFilterModifyButton(); });
}

std::shared_ptr<AccountSession> SettingsWindow::LiveAccount() const {
  std::shared_ptr<AccountSession> session = account_.lock();
  // Null once the session is gone, flagged removed or at index 0 of the session list; saving, the
  // hot key and the mission request all go through this check.
  if (!session || session->removed || IndexOfSession(session) == 0) return nullptr;
  return session;
}

void SettingsWindow::OnSettingsWindowCreated() {
  const std::shared_ptr<AccountSession> session = SharedSessionAt(g_selected_account);
  // The window stays unfilled and is not released here; ShowSettingsWindow still shows it.
  if (!session || session->removed) {
    MessageBox::Show("请选择当前角色", "提示", MessageIcon::kInformation);
    return;
  }
  account_ = session;
  const std::string& key = session->connection.account_key;
  setWindowTitle(key.empty() ? Q(u"挂机设置") : Q(u"挂机设置-") + TextToQString(key));

  // Before the login has read the file the record is all 0; the file holds what the user set.
  AccountSettings from_file;
  if (!session->settings_loaded) ReadAccountSettingsFile(*session, from_file);
  const AccountSettings& settings = session->settings_loaded ? session->settings : from_file;

  // filling_ keeps FillMissionCombo and ShowShopCategoryGoods from running on signals raised by
  // the fills below.
  filling_ = true;
  AppendChoices(formation_combo_, ResearchChoices(*session, kResearchFormation));
  AppendChoices(attack_combo_, ResearchChoices(*session, kResearchAttack));
  const TownChoiceLists towns = TownChoices(*session);
  AppendChoices(map_combo_, towns.map_towns);
  AppendChoices(hero_town_combo_, towns.hero_towns);
  const ChoiceList partners = PartnerChoices(*session);
  for (QComboBox* combo : partner_combos_) AppendChoices(combo, partners);
  AppendChoices(suit_combo_, SuitChoices());
  AppendChoices(material_combo_, MaterialChoices());
  // Appending chooses nothing: these boxes start without a choice.
  for (QComboBox* combo : {map_combo_, hero_town_combo_, suit_combo_, material_combo_})
    combo->setCurrentIndex(-1);

  // The hot key index is chosen as a plain position; out of range leaves nothing chosen.
  ChoosePosition(hot_key_combo_, g_app.hotkey_index);
  hide_icon_check_->setChecked(g_app.hide_tray_icon != 0);
  FillControls(settings);

  // The town comes from the saved mission; when that town is not listed the fourth town is chosen
  // if there are more than three, otherwise none.
  const int town = map_combo_->findData(MissionTown(settings.main_mission_id));
  map_combo_->setCurrentIndex(town >= 0 ? town : (map_combo_->count() > 3 ? 3 : -1));
  filling_ = false;
  // The passed-missions box starts unticked, so this lists the town's missions at once without a
  // request.
  FillMissionCombo();
  // A mission id of 0 or less leaves the first listed mission chosen, as SetMissionItems left it.
  if (settings.main_mission_id > 0) ChooseData(mission_combo_, settings.main_mission_id);
  // Must follow every fill above, so it compares the settings with what the boxes finally show.
  KeepUnlistedChoices(settings);
  ShowShopCategoryGoods();
  // Again, now that the texts of the choices and rows are known.
  Fit();
}

void SettingsWindow::FillControls(const AccountSettings& s) {
  for (const Binding& b : bindings_) {
    if (b.widget == mission_combo_) continue;  // after the town's missions are listed
    switch (b.rule) {
      case Rule::kCheck:
        // Any non-zero value ticks the box.
        static_cast<QCheckBox*>(b.widget)->setChecked(s.*b.number != 0);
        break;
      case Rule::kNumber:
        static_cast<QLineEdit*>(b.widget)->setText(Decimal(s.*b.number));
        break;
      case Rule::kText: {
        QString text = TextToQString(s.*b.text);
        // A start time shows what its gate reads, so that saving it unchanged keeps the gate.
        int position = 0;
        if (const StartTimeValidator* start = StartTimeOf(b.widget);
            start && start->validate(text, position) != QValidator::Acceptable)
          text = StartTimeValidator::ShownTime(ParseStartTime(s.*b.text));
        static_cast<QLineEdit*>(b.widget)->setText(text);
        break;
      }
      case Rule::kPosition:
        // Widened to 64 bits so the value plus the offset cannot overflow. Example: flower_count 2
        // with offset −1 chooses position 1, the second item.
        ChoosePosition(static_cast<QComboBox*>(b.widget), int64_t{s.*b.number} + b.offset);
        break;
      case Rule::kData:
        // A value that is not listed leaves the box unchanged; KeepUnlistedChoices remembers it
        // later.
        ChooseData(static_cast<QComboBox*>(b.widget), s.*b.number);
        break;
    }
  }
  const int64_t buff = s.heroes_war_buff_level;
  // Level divided by 10, rounded down for negative values too. Example: 25 chooses position 2,
  // item "20"; −5 gives (−14)/10 = −1, so nothing is chosen.
  ChoosePosition(heroes_war_buff_combo_, buff >= 0 ? buff / 10 : (buff - 9) / 10);
  (s.main_mission_mode == 1 ? single_mode_radio_ : sweep_mode_radio_)->setChecked(true);
  (s.main_mission_use_highest ? highest_radio_ : custom_radio_)->setChecked(true);
  // Requires mystery_shop_categories to hold at least as many entries as the list has rows.
  for (int i = 0; i < mystery_list_->count(); ++i)
    mystery_list_->item(i)->setCheckState(s.mystery_shop_categories[static_cast<size_t>(i)]
                                              ? Qt::Checked
                                              : Qt::Unchecked);

  // The three boss rows in list order; flags show as kTrueText or kFalseText and numbers in
  // decimal.
  for (int r = 0; r < 3; ++r) {
    const size_t i = static_cast<size_t>(r);
    QTreeWidgetItem* row = boss_list_->topLevelItem(r);
    row->setCheckState(0, s.world_boss_enabled[i] ? Qt::Checked : Qt::Unchecked);
    row->setText(1, FlagText(s.world_boss_buff_experience[i] != 0));
    row->setText(2, FlagText(s.world_boss_buff_ingots[i] != 0));
    row->setText(3, Decimal(s.world_boss_buff_level[i]));
    row->setText(4, Decimal(s.world_boss_cd_clear_hp[i]));
    row->setText(5, Decimal(s.world_boss_cd_clear_count[i]));
    row->setText(6, Decimal(s.world_boss_reborn_hp[i]));
    row->setText(7, Decimal(s.world_boss_reborn_interval[i]));
  }

  // Kept so StoreControls can write back unchanged entries exactly as they were.
  filled_materials_ = s.material_collection;
  filled_filter_rules_ = s.scroll_sell_rules;
  const Json& materials = s.material_collection;
  for (size_t i = 0; i < materials.Size(); ++i) {
    const Json entry = materials.At(i);
    // Entry layout [id, ticked, count, …]; the row's name comes from ItemNameOrId.
    const int32_t id = JsonToInt32(entry.At(0).get());
    QTreeWidgetItem* row =
        AppendCheckedRow(material_list_, TextToQString(ItemNameOrId(id)), id,
                         JsonTrue(entry.At(1)), Decimal(JsonToInt32(entry.At(2).get())));
    // Remembers which filled entry the row shows; rows added later have no such data.
    row->setData(0, kEntryRole, static_cast<qulonglong>(i));
  }

  for (int r = 0; r < filter_list_->topLevelItemCount(); ++r) {
    QTreeWidgetItem* row = filter_list_->topLevelItem(r);
    // Looked up with the kind number as a string key; a rule's layout is [ticked, level, …].
    const Json rule =
        s.scroll_sell_rules.Member(std::to_string(row->data(0, Qt::UserRole).toInt()));
    row->setCheckState(0, JsonTrue(rule.At(0)) ? Qt::Checked : Qt::Unchecked);
    row->setText(1, Decimal(JsonToInt32(rule.At(1).get())));
  }
}

void SettingsWindow::KeepUnlistedChoices(const AccountSettings& s) {
  // Stored values the choice boxes cannot show, so that saving without touching a box keeps the
  // stored value instead of what the box would give.
  kept_choices_.clear();
  for (const Binding& b : bindings_) {
    auto* box = static_cast<QComboBox*>(b.widget);
    int32_t shown = 0;
    if (b.rule == Rule::kPosition) {
      // What the box would save, for comparison with the stored value. Example: flower_count 5
      // with offset −1 asks for position 4 of three items, so nothing is chosen; shown is −1 −
      // (−1) = 0, and 5 is kept.
      shown = box->currentIndex() - b.offset;
    } else if (b.rule == Rule::kData) {
      shown = ChosenData(box);
    } else {
      continue;
    }
    if (shown != s.*b.number) kept_choices_.push_back({box, b.number, s.*b.number});
  }
  // Example: a stored 25 shows item "20", which reads as 20, so 25 is kept.
  if (ChosenBuffLevel(heroes_war_buff_combo_) != s.heroes_war_buff_level) {
    kept_choices_.push_back(
        {heroes_war_buff_combo_, &AccountSettings::heroes_war_buff_level, s.heroes_war_buff_level});
  }
}

void SettingsWindow::StoreControls(AccountSettings& s) const {
  for (const Binding& b : bindings_) {
    switch (b.rule) {
      case Rule::kCheck:
        s.*b.number = static_cast<QCheckBox*>(b.widget)->isChecked() ? 1 : 0;
        break;
      case Rule::kNumber:
        s.*b.number = NumberOf(static_cast<QLineEdit*>(b.widget)->text());
        break;
      case Rule::kText: {
        const auto* box = static_cast<QLineEdit*>(b.widget);
        QString text = box->text();
        // A time box whose text is not yet acceptable is rewritten as when leaving the box;
        // OnSettingsSaveButton has already refused texts that fixup cannot turn into a time.
        if (box->validator() && !box->hasAcceptableInput()) box->validator()->fixup(text);
        s.*b.text = QStringToText(text);
        break;
      }
      case Rule::kPosition:
        // With nothing chosen this saves −1 minus the offset, e.g. 0 for offset −1.
        s.*b.number = static_cast<QComboBox*>(b.widget)->currentIndex() - b.offset;
        break;
      case Rule::kData:
        s.*b.number = ChosenData(static_cast<QComboBox*>(b.widget));
        break;
    }
  }
  s.heroes_war_buff_level = ChosenBuffLevel(heroes_war_buff_combo_);
  // 1 for single, 2 for sweep; FillControls reads every value but 1 as sweep.
  s.main_mission_mode = single_mode_radio_->isChecked() ? 1 : 2;
  s.main_mission_use_highest = highest_radio_->isChecked() ? 1 : 0;
  for (int i = 0; i < mystery_list_->count(); ++i)
    s.mystery_shop_categories[static_cast<size_t>(i)] =
        mystery_list_->item(i)->checkState() == Qt::Checked ? 1 : 0;

  for (int r = 0; r < 3; ++r) {
    const size_t i = static_cast<size_t>(r);
    const QTreeWidgetItem* row = boss_list_->topLevelItem(r);
    s.world_boss_enabled[i] = Ticked(row) ? 1 : 0;
    s.world_boss_buff_experience[i] = row->text(1) == Q(kTrueText) ? 1 : 0;
    s.world_boss_buff_ingots[i] = row->text(2) == Q(kTrueText) ? 1 : 0;
    s.world_boss_buff_level[i] = NumberOf(row->text(3));
    s.world_boss_cd_clear_hp[i] = NumberOf(row->text(4));
    s.world_boss_cd_clear_count[i] = NumberOf(row->text(5));
    s.world_boss_reborn_hp[i] = NumberOf(row->text(6));
    s.world_boss_reborn_interval[i] = NumberOf(row->text(7));
  }

  // What a row shows as it was filled keeps its entry as the file held it, elements the window
  // does not show included; a value that lists nothing stays while no row is added.
  if (material_list_->topLevelItemCount() > 0 || filled_materials_.IsArray()) {
    Json materials = Json::NewArray();
    for (int r = 0; r < material_list_->topLevelItemCount(); ++r) {
      const QTreeWidgetItem* row = material_list_->topLevelItem(r);
      const int32_t id = row->data(0, Qt::UserRole).toInt();
      const bool ticked = Ticked(row);
      const int32_t count = NumberOf(row->text(1));
      const QVariant from = row->data(0, kEntryRole);
      // The filled entry this row came from, if any; rows added in this window start from an empty
      // Json.
      const Json old = from.isValid() ? filled_materials_.At(from.toULongLong()) : Json();
      // An unchanged row keeps its original json object by reference; a changed one gets a new
      // entry that still carries the old trailing elements.
      const bool as_filled = old && JsonToInt32(old.At(0).get()) == id &&
                             JsonTrue(old.At(1)) == ticked &&
                             JsonToInt32(old.At(2).get()) == count;
      json_object_array_add(materials.get(),
                            as_filled ? json_object_get(old.get())
                                      : ListEntry(id, ticked, count, old).release());
    }
    s.material_collection = std::move(materials);
  } else {
    // With no rows and a filled value that is not an array, the value is kept as it was.
    s.material_collection = filled_materials_;
  }

  // Members of kinds the window has no row for stay.
  Json rules = Json::NewObject();
  if (filled_filter_rules_.IsObject()) {
    json_object_object_foreach(filled_filter_rules_.get(), name, value) {
      // json_object_get adds a reference because filled_filter_rules_ keeps its own.
      json_object_object_add(rules.get(), name, json_object_get(value));
    }
  }
  for (int r = 0; r < filter_list_->topLevelItemCount(); ++r) {
    const QTreeWidgetItem* row = filter_list_->topLevelItem(r);
    const std::string kind = std::to_string(row->data(0, Qt::UserRole).toInt());
    const bool ticked = Ticked(row);
    const int32_t level = NumberOf(row->text(1));
    const Json old = filled_filter_rules_.Member(kind);
    // An unchanged rule keeps the copied member; a changed or new one replaces it and keeps the
    // old trailing elements.
    if (old && JsonTrue(old.At(0)) == ticked && JsonToInt32(old.At(1).get()) == level) continue;
    json_object_object_add(rules.get(), kind.c_str(),
                           ListEntry(std::nullopt, ticked, level, old).release());
  }
  s.scroll_sell_rules = std::move(rules);

  // Applied last, over what the boxes gave, so the remembered values win for boxes the user never
  // changed.
  for (const KeptChoice& k : kept_choices_) s.*k.field = k.value;
}

void SettingsWindow::OnSettingsSaveButton() {
  const std::shared_ptr<AccountSession> session = LiveAccount();
  if (!session) {
    MessageBox::Show("请选择当前角色", "提示", MessageIcon::kInformation);
    return;
  }
  // Each time box must be acceptable, after fixup if needed; the first that is not stops the save
  // and names its setting.
  for (const Binding& b : bindings_) {
    const StartTimeValidator* start = StartTimeOf(b.widget);
    if (!start) continue;
    QString text = static_cast<QLineEdit*>(b.widget)->text();
    int position = 0;
    if (start->validate(text, position) != QValidator::Acceptable) start->fixup(text);
    if (start->validate(text, position) != QValidator::Acceptable) {
      MessageBox::Show("时间格式错误：" + start->setting(), "提示", MessageIcon::kInformation);
      return;
    }
  }
  // Starts from the live settings, so fields the window does not show are kept.
  AccountSettings edited = session->settings;
  StoreControls(edited);
  // Checked before Release because the window can be gone once the calls below return.
  QPointer<SettingsWindow> self(this);
  if (!SaveAccountSettings(*session, edited)) {
    MessageBox::Show(kSettingsSaveFailedText, "提示", MessageIcon::kWarning);
    return;
  }
  MessageBox::Show("保存完成！", "提示", MessageIcon::kInformation);
  if (self) Release();
}

void SettingsWindow::OnSettingsCancelButton() { Release(); }

void SettingsWindow::OnHotKeySetButton() {
  ::OnHotKeySetButton(LiveAccount(), hot_key_combo_->currentIndex(), hide_icon_check_->isChecked());
}

void SettingsWindow::closeEvent(QCloseEvent* event) {
  // Closing becomes a cancel, so the window is hidden and released instead of being closed by Qt.
  event->ignore();
  OnSettingsCancelButton();
}

void SettingsWindow::Release() {
  hide();
  // Cleared first, so ShowSettingsWindow builds a new window even while this one waits for
  // deletion.
  if (g_settings_window == this) g_settings_window = nullptr;
  // A mission request is still waiting inside FillMissionCombo; the last one to return deletes the
  // window instead, so it is not destroyed beneath that call.
  if (waits_ > 0) {
    release_pending_ = true;
    return;
  }
  deleteLater();
}

void SettingsWindow::SetMissionItems(const ChoiceList& items) {
  mission_combo_->clear();
  AppendChoices(mission_combo_, items);
  // The first item is chosen when there is one, so an unchosen mission defaults to it.
  mission_combo_->setCurrentIndex(items.empty() ? -1 : 0);
  // Refitted because the item texts changed.
  Fit();
}

void SettingsWindow::FillMissionCombo() {
  if (filling_) return;
  const int32_t town = ChosenData(map_combo_);
  // Each call takes a new generation; a request that returns after a newer call has started drops
  // its result.
  const uint64_t generation = ++mission_generation_;
  if (!passed_check_->isChecked()) {
    // Without the passed filter the town's missions come from TownMissionChoices at once.
    SetMissionItems(TownMissionChoices(town));
    return;
  }
  const std::shared_ptr<AccountSession> session = LiveAccount();
  if (!session) {
    SetMissionItems({});
    return;
  }
  // The box keeps its items while the request waits, so a save meanwhile keeps the mission.
  QPointer<SettingsWindow> self(this);
  // waits_ counts requests in flight so that Release delays deletion until the last one returns.
  ++waits_;
  Mission_get_sections(*session, town);
  // The window was deleted meanwhile; nothing of it may be touched.
  if (!self) return;
  --waits_;
  // Released during the wait: the last returning request deletes the window and lists nothing.
  if (release_pending_) {
    if (waits_ == 0) deleteLater();
    return;
  }
  if (generation != mission_generation_ || !LiveAccount()) return;
  // The list comes from the session once Mission_get_sections has returned.
  SetMissionItems(SectionListChoices(*session));
}

void SettingsWindow::ShowShopCategoryGoods() {
  if (filling_) return;
  std::array<bool, 24> ticked{};
  // At most the 24 categories ShopCategoryGoodsText takes; entries past the list's rows stay
  // false.
  for (int i = 0; i < mystery_list_->count() && i < 24; ++i)
    ticked[static_cast<size_t>(i)] = mystery_list_->item(i)->checkState() == Qt::Checked;
  mystery_goods_box_->setPlainText(TextToQString(ShopCategoryGoodsText(ticked)));
}

void SettingsWindow::OnBossListRowChanged() {
  QTreeWidgetItem* current = boss_list_->currentItem();
  // −1 when no row is current; the title then names boss 0 and the tag holds "0".
  const int r = current ? boss_list_->indexOfTopLevelItem(current) : -1;
  boss_editor_group_->setTitle(Q(u"BOSS[") + TextToQString(GetWorldBossName(r + 1)) +
                               Q(u"]设置"));
  boss_editor_group_->setProperty("tag", QString::number(r + 1));
  // With no current row the editor keeps its old values.
  if (r < 0) return;
  boss_experience_check_->setChecked(current->text(1) == Q(kTrueText));
  boss_ingots_check_->setChecked(current->text(2) == Q(kTrueText));
  // Example: level 30 chooses position 3, item "30"; levels above 100 give 11 or more, so nothing
  // is chosen.
  ChoosePosition(boss_level_combo_, NumberOf(current->text(3)) / 10);
  for (int i = 0; i < 4; ++i) boss_edits_[static_cast<size_t>(i)]->setText(current->text(4 + i));
}

void SettingsWindow::OnBossEditorChanged(int column) {
  // The tag's 1-based row minus one; a tag of "0" gives −1 and nothing is written.
  const int row = NumberOf(boss_editor_group_->property("tag").toString()) - 1;
  QTreeWidgetItem* item = row >= 0 ? boss_list_->topLevelItem(row) : nullptr;
  if (!item) return;
  QString value;
  // Columns 1 and 2 take the flag texts, 3 the chosen level's text (empty when none is chosen),
  // and 4 to 7 the edit at index column − 4.
  switch (column) {
    case 1:
      value = FlagText(boss_experience_check_->isChecked());
      break;
    case 2:
      value = FlagText(boss_ingots_check_->isChecked());
      break;
    case 3:
      value = boss_level_combo_->currentIndex() < 0 ? QString() : boss_level_combo_->currentText();
      break;
    default:
      value = boss_edits_[static_cast<size_t>(column - 4)]->text();
      break;
  }
  item->setText(column, value);
}

void SettingsWindow::OnBossModifyButton() {
  // Writes all seven columns from the editor, including the ones not touched.
  for (int column = 1; column <= 7; ++column) OnBossEditorChanged(column);
}

void SettingsWindow::OnFilterModifyButton() {
  QTreeWidgetItem* row = filter_list_->currentItem();
  // Stored as typed; StoreControls parses it at save.
  if (row) row->setText(1, filter_level_box_->text());
}

// Deleting the item removes it from the list; with no current item this deletes null, which does
// nothing.
void SettingsWindow::OnDeleteMaterialButton() { delete material_list_->currentItem(); }

void SettingsWindow::OnAddMaterialButton() {
  // The radio button picks which list the new row comes from.
  const QComboBox* source = suit_radio_->isChecked() ? suit_combo_ : material_combo_;
  // A row without an item would be saved as an item of id -1.
  if (source->currentIndex() < 0) return;
  // New rows start unticked and with no entry data, so StoreControls builds a fresh [id, ticked,
  // count] entry for them.
  AppendCheckedRow(material_list_, source->currentText(), ChosenData(source), false,
                   material_count_box_->text());
}

void ShowSettingsWindow(QWidget* owner) {
  // An existing window is brought forward instead of building a second one.
  if (g_settings_window) {
    g_settings_window->show();
    g_settings_window->raise();
    g_settings_window->activateWindow();
    return;
  }
  auto* window = new SettingsWindow(owner);
  // Set before filling, so the window already counts as open while OnSettingsWindowCreated runs.
  g_settings_window = window;
  QPointer<SettingsWindow> guard(window);
  window->OnSettingsWindowCreated();
  // The window can be destroyed during filling; then there is nothing to show.
  if (!guard) return;
  window->show();
}

SettingsWindow* CurrentSettingsWindow() { return g_settings_window; }

void InstallSettingsWindow() {
  // The opener stored in g_open_settings_window makes the given main window the owner.
  g_open_settings_window = [](MainWindow& owner) { ShowSettingsWindow(&owner); };
}
