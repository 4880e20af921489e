// The settings window: its form, the binding of every control to the account's record and file,
// its choice lists, the table editors, and which account a save goes to.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QKeyEvent>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "automation/start_time_gate.h"
#include "core/account_list.h"
#include "core/account_settings.h"
#include "core/app_record.h"
#include "core/hot_key_choice.h"
#include "core/game_data.h"
#include "platform/file_io.h"
#include "platform/json.h"
#include "platform/profile_file.h"
#include "platform/run_directory.h"
#include "platform/text_codec.h"
#include "platform/wait_pumping.h"
#include "tests/support/test_doubles.h"
#include "ui/main_window.h"
#include "ui/settings_window.h"

namespace {

// Turns a UTF-16 literal into the QString that object-name lookups and text comparisons need.
QString Q(const char16_t* text) { return QString::fromUtf16(text); }

// The key events a user's key press gives.
void KeyClick(QWidget* target, int key, const QString& text = {}) {
  // The text argument is what a line edit inserts; combo boxes get these events with no text.
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QCoreApplication::sendEvent(target, &press);
  QCoreApplication::sendEvent(target, &release);
}

class SettingsWindowTest : public ::testing::Test {
 public:
  // Resets the account list and the hot-key and tray globals, so every window opens with no hot
  // key set and no account selected.
  SettingsWindowTest() {
    ReleaseAllSessions();
    g_selected_account = 0;
    g_app.hotkey_index = 0;
    g_app.hotkey_id = 0;
    g_app.hide_tray_icon = 0;
    g_app.hotkey_set = 0;
  }
  // Deletes any still-open settings window and flushes deferred deletes before clearing sessions
  // and the game data that the list tests fill.
  ~SettingsWindowTest() override {
    delete CurrentSettingsWindow();
    Flush();
    ReleaseAllSessions();
    g_selected_account = 0;
    g_game_data = GameData();
  }

  // Lists an account without a settings file whose record holds the defaults, and selects it.
  std::shared_ptr<AccountSession> List(const std::string& key) {
    // Only the account key and server id 3 are set; AddSession returns a 1-based position, hence n
    // - 1 into g_sessions and n as the selected account.
    AccountSession login;
    login.connection.account_key = key;
    login.account.server_id = 3;
    const int32_t n = AddSession(login);
    std::shared_ptr<AccountSession> session = g_sessions[static_cast<size_t>(n - 1)];
    // Removing a file left by an earlier case makes ReadAccountSettingsFile fill the record with
    // defaults, and settings_loaded true makes the window take the record instead of reading the
    // file; FilledFromTheFileWhileTheLoginHasNotReadIt shows the false case.
    QFile::remove(AccountSettingsFilePath(*session));
    ReadAccountSettingsFile(*session, session->settings);
    session->settings_loaded = true;
    g_selected_account = n;
    return session;
  }

  // ShowSettingsWindow keeps an already open window, so a second Open returns it, still bound to
  // its first account.
  SettingsWindow* Open() {
    ShowSettingsWindow(nullptr);
    window_ = CurrentSettingsWindow();
    return window_;
  }

  template <typename T>
  T* Find(const char16_t* name) const {
    T* found = window_ ? window_->findChild<T*>(Q(name)) : nullptr;
    EXPECT_NE(found, nullptr) << Q(name).toStdString();
    return found;
  }

  void Click(const char16_t* name) { Find<QAbstractButton>(name)->click(); }
  void Save() {
    // Flushing after the click destroys a window that closed itself on a successful save, so
    // window_ reads null.
    Click(u"保存按钮");
    Flush();
  }
  static void Flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  static void Type(QLineEdit* edit, const QString& text) {
    // selectAll and Delete empty the box through key handling, and each character then arrives as
    // a key event carrying its text: ASCII characters with the key code of their upper-case form,
    // which is what Qt key codes use for letters, and others with key 0 and only the text.
    edit->selectAll();
    KeyClick(edit, Qt::Key_Delete);
    for (QChar c : text) KeyClick(edit, c.unicode() < 128 ? c.toUpper().unicode() : 0, c);
  }
  // Chooses an item with one key press, as the user does.
  static void Choose(QComboBox* combo, const QString& text) {
    // Starts one item before the target and presses Down, or starts at item 1 and presses Home for
    // target 0, which needs two items or more. Example: target 3 starts at 2, and Down lands on 3,
    // as the last assertion checks.
    const int target = combo->findText(text);
    ASSERT_GE(target, 0) << text.toStdString();
    ASSERT_GT(combo->count(), 1);
    combo->setCurrentIndex(target == 0 ? 1 : target - 1);
    KeyClick(combo, target == 0 ? Qt::Key_Home : Qt::Key_Down);
    ASSERT_EQ(combo->currentIndex(), target);
  }

  static std::string FileValue(const AccountSession& session, const std::string& key,
                               const std::string& section = "基本设置") {
    return ProfileFile(AccountSettingsFilePath(session)).GetString(section, key, "<none>");
  }
  static bool FileExists(const AccountSession& session) {
    return QFile::exists(AccountSettingsFilePath(session));
  }

  std::vector<std::string> Boxes() const {
    // Each shown message as text/icon/title, with the icon as its number, so wording, icon and
    // title are checked in one comparison.
    std::vector<std::string> texts;
    for (const MessageRequest& r : boxes_.shown)
      texts.push_back(r.text + "/" + std::to_string(static_cast<int>(r.icon)) + "/" + r.title);
    return texts;
  }

  ScopedRunDirectory run_dir_;
  RecordingMessageBoxes boxes_;
  // A QPointer, so it reads null once the window has been deleted.
  QPointer<SettingsWindow> window_;
};

TEST_F(SettingsWindowTest, LaidOutAsDesigned) {
  Open();
  EXPECT_EQ(window_->windowTitle(), Q(u"挂机设置"));
  // The design's arrangement, grown where the texts need it: the tab control with every tab
  // in view, the two buttons under its right edge, the window around them with its margins.
  auto* tabs = Find<QTabWidget>(u"高级选择夹3");
  EXPECT_EQ(tabs->pos(), QPoint(8, 8));
  EXPECT_GE(tabs->width(), 432);
  EXPECT_GE(tabs->height(), 352);
  // The tab bar's preferred width fits in the width it has, so no tab is pushed out of view.
  EXPECT_LE(tabs->tabBar()->sizeHint().width(), tabs->tabBar()->width());
  const QRect cancel = Find<QPushButton>(u"取消按钮")->geometry();
  // Worked: with the tab control at (8,8) and 432 by 352, its right edge is 439 and its bottom
  // 359, so 取消 sits at (352,365) and is 88 by 32, 保存 sits 104 further left at x 248, and the
  // window is 439+16 = 455 wide and 396+1+34 = 431 high, the minima checked below.
  EXPECT_EQ(cancel, QRect(tabs->geometry().right() + 1 - 88, tabs->geometry().bottom() + 6, 88, 32));
  EXPECT_EQ(Find<QPushButton>(u"保存按钮")->geometry(), cancel.translated(-104, 0));
  EXPECT_EQ(window_->size(), QSize(tabs->geometry().right() + 16, cancel.bottom() + 1 + 34));
  EXPECT_GE(window_->width(), 455);
  EXPECT_GE(window_->height(), 431);

  const std::vector<std::pair<const char16_t*, std::vector<const char16_t*>>> pages = {
      {u"基本设置1", {u"热键设置(软件)", u"基本设置", u"奇术设置", u"活动设置"}},
      {u"基本设置2", {u"取经设置", u"拦截设置", u"药园设置", u"灵山寻宝设置", u"六道设置"}},
      {u"活动大厅", {u"多人副本-群英战设置", u"BOSS设置"}},
      {u"战斗设置",
       {u"任务设置", u"竞技设置", u"英雄副本-[只打已经通过的英雄副本]", u"主线副本"}},
      {u"神秘商品", {u"神秘商人"}},
      {u"物品材料",
       {u"材料收集-[总数=背包和仓库总数]",
        u"背包【装备制造卷】过滤设置-出售条件-英雄副本之后执行"}},
  };
  ASSERT_EQ(tabs->count(), 6);
  for (int p = 0; p < 6; ++p) {
    EXPECT_EQ(tabs->tabText(p), Q(pages[p].first));
    // Only direct children count, so group boxes nested inside a page's groups are not taken for
    // the page's own; sorting by y gives the on-screen order, which findChildren need not follow.
    auto groups = tabs->widget(p)->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly);
    std::sort(groups.begin(), groups.end(),
              [](QGroupBox* a, QGroupBox* b) { return a->y() < b->y(); });
    ASSERT_EQ(groups.size(), static_cast<qsizetype>(pages[p].second.size())) << p;
    int bottom = 0;
    for (size_t g = 0; g < pages[p].second.size(); ++g) {
      EXPECT_EQ(groups[g]->title(), Q(pages[p].second[g]));
      // All as wide as the widest needs, at least the design's 416.
      EXPECT_EQ(groups[g]->width(), groups[0]->width());
      // Comparing with the first page's first group makes all six pages share one group width.
      EXPECT_EQ(tabs->widget(0)->findChild<QGroupBox*>()->width(), groups[g]->width());
      EXPECT_GE(groups[g]->width(), 416);
      EXPECT_GE(groups[g]->y(), bottom) << "overlap " << p << "/" << g;
      bottom = groups[g]->geometry().bottom();
    }
  }

  // Kind: c check box, o combo box (items joined by ","), e edit box, r radio, b button.
  struct Control {
    const char16_t* name;
    char kind;
    const char16_t* text;
  };
  const Control controls[] = {
      {u"热键组合框", 'o', u"无,F1,F2,F3,F4,F5,F6,F7,F8,F9,F10,F11,F12"},
      {u"热键_确定按钮", 'b', u"设置"},
      {u"图标选择框", 'c', u"隐藏右下角图标"},
      {u"重连框", 'c', u"掉线重连"},
      {u"练功框", 'c', u"自动练功"},
      {u"领奖框", 'c', u"自动领奖"},
      {u"空间框", 'c', u"自动空间签到"},
      {u"猎命框", 'c', u"免费猎命1次"},
      {u"仙旅框", 'c', u"自动仙旅奇缘"},
      {u"龙王框", 'c', u"自动培养龙王"},
      {u"黄钻框", 'c', u"自动黄钻奖励"},
      {u"生肖框", 'c', u"自动十二生肖"},
      {u"摘桃框", 'c', u"自动摘桃"},
      {u"仙桃剩余框", 'o', u"0个,1个,2个"},
      {u"生桃战败数框", 'e', u"10"},
      {u"吉星高照框", 'c', u"自动吉星高照"},
      {u"改运列框", 'o',
       u"不改运,平安,一吉,二吉,大吉,三吉,福禄寿,大吉大利,五子登科,吉祥如意,洪福齐天,吉星高照"},
      {u"奇术框", 'c', u"自动升级奇术"},
      {u"阵法框", 'c', u"升级阵法"},
      {u"阵法列框", 'o', u"全部阵法"},
      {u"攻法框", 'c', u"升级攻法"},
      {u"攻法列框", 'o', u"全部攻法"},
      {u"送花框", 'c', u"自动送花"},
      {u"送花数量框", 'o', u"1朵,9朵,99朵"},
      {u"送花玩家框", 'e', u""},
      {u"帮派祭神框", 'c', u"自动帮派祭神"},
      {u"祭神类别框", 'o', u"白檀香,苏百合,天木香"},
      {u"祭拜关公框", 'c', u"自动祭拜关公"},
      {u"祭拜类别框", 'o', u"白檀香,苏百合,天木香"},
      {u"取经框", 'c', u"自动取经"},
      {u"取经使者框", 'o', u"白龙马,沙悟净,猪八戒,孙悟空,唐僧"},
      {u"取经定时框", 'c', u"定时"},
      {u"取经时间框", 'e', u"23:00"},
      {u"拦经框", 'c', u"自动拦经"},
      {u"拦经使者框", 'o', u"不限使者,白龙马,沙悟净,猪八戒,孙悟空,唐僧"},
      {u"拦经等级框1", 'e', u"40"},
      {u"拦经等级框2", 'e', u"100"},
      {u"药园框", 'c', u"自动药园"},
      {u"经验树伙伴框", 'o', u"随机伙伴"},
      {u"经验树伙伴2框", 'o', u"随机伙伴"},
      {u"发财树伙伴框", 'o', u"随机伙伴"},
      {u"经验树品质框", 'o', u"普通,优秀,精良,传奇,神话"},
      {u"发财树品质框", 'o', u"普通,优秀,精良,传奇,神话"},
      {u"寻宝框", 'c', u"自动灵山寻宝"},
      {u"寻宝出拳框", 'o', u"随机出,拳头,剪刀,布"},
      {u"寻宝孤注框", 'c', u"孤注一掷"},
      {u"六道框", 'c', u"自动六道"},
      {u"六道出售框", 'o', u"不出售,蓝色灵件,蓝紫灵件"},
      {u"六道卡25框", 'c', u"卡第25层"},
      {u"六道定时框", 'c', u"定时"},
      {u"六道时间框", 'e', u"23:00"},
      {u"六道战败数框", 'e', u"10"},
      {u"多人副本框", 'c', u"自动多人副本"},
      {u"多人副本队伍框", 'c', u"允许自己创建队伍"},
      {u"群英战框", 'c', u"自动群英战"},
      {u"群英战鼓舞框", 'o', u"0,10,20,30,40,50"},
      {u"群英战阅历鼓舞框", 'c', u"阅历鼓舞(优先)"},
      {u"群英战元宝鼓舞框", 'c', u"元宝鼓舞"},
      {u"BOSS阅历鼓舞框", 'c', u"阅历鼓舞(优先)"},
      {u"BOSS元宝鼓舞框", 'c', u"元宝鼓舞"},
      {u"BOSS鼓舞战力框", 'o', u"0,10,20,30,40,50,60,70,80,90,100"},
      {u"BOSS复活血量框", 'e', u"10000"},
      {u"BOSS复活次数框", 'e', u"-1"},
      {u"BOSS浴火血量框", 'e', u"8000"},
      {u"BOSS浴火间隔框", 'e', u"1000"},
      {u"BOSS修改按钮", 'b', u"修改"},
      {u"主线框", 'c', u"自动主线任务"},
      {u"支线框", 'c', u"自动支线任务"},
      {u"精英框", 'c', u"自动精英任务"},
      {u"竞技框", 'c', u"自动竞技"},
      {u"竞技等级框", 'e', u"100"},
      {u"竞技定时框", 'c', u"定时"},
      {u"竞技时间框", 'e', u"23:00"},
      {u"英雄副本框", 'c', u"自动英雄副本"},
      {u"精英副本框1", 'o', u""},
      {u"英雄定时框", 'c', u"定时"},
      {u"英雄时间框", 'e', u"23:00"},
      {u"主线副本框", 'c', u"自动普通副本"},
      {u"主线单战框", 'r', u"单战模式"},
      {u"主线扫荡框", 'r', u"扫荡模式"},
      {u"主线物品框", 'c', u"自动出售扫荡掉落物品"},
      {u"主线体力框", 'e', u"0"},
      {u"主线定时框", 'c', u"定时"},
      {u"主线时间框", 'e', u"23:00"},
      {u"主线最高副本框", 'r', u"当前最高副本"},
      {u"主线副本自定义框", 'r', u"自定义"},
      {u"主线地图框", 'o', u""},
      {u"主线图框", 'o', u""},
      {u"已过副本框", 'c', u"仅显示已过副本"},
      {u"神秘购买框", 'c', u"自动购买"},
      {u"神秘其他框", 'e', u""},
      {u"材料框1", 'r', u"套装/丹药"},
      {u"材料框2", 'r', u"材料"},
      {u"套装列表框", 'o', u""},
      {u"材料列表框", 'o', u""},
      {u"材料数量框", 'e', u"1"},
      {u"添加材料按钮", 'b', u"添加任务"},
      {u"删除材料按钮", 'b', u"删除任务"},
      {u"过滤等级框", 'e', u"1"},
      {u"修改参数按钮", 'b', u"修改参数"},
      {u"取消按钮", 'b', u"取消"},
  };
  // A control that Find could not locate has already been reported and is skipped; on an empty
  // form every check box starts unticked, and each combo box's items are compared in order as one
  // comma-joined string.
  for (const Control& c : controls) {
    const std::string name = Q(c.name).toStdString();
    QWidget* w = Find<QWidget>(c.name);
    if (!w) continue;
    switch (c.kind) {
      case 'c':
        ASSERT_TRUE(qobject_cast<QCheckBox*>(w)) << name;
        EXPECT_EQ(static_cast<QCheckBox*>(w)->text(), Q(c.text)) << name;
        EXPECT_FALSE(static_cast<QCheckBox*>(w)->isChecked()) << name;
        break;
      case 'r':
      case 'b':
        // A radio must be a QRadioButton and a button a QPushButton; for both, the text is read
        // through QAbstractButton.
        ASSERT_TRUE(c.kind == 'r' ? qobject_cast<QRadioButton*>(w) != nullptr
                                  : qobject_cast<QPushButton*>(w) != nullptr)
            << name;
        EXPECT_EQ(static_cast<QAbstractButton*>(w)->text(), Q(c.text)) << name;
        break;
      case 'e':
        ASSERT_TRUE(qobject_cast<QLineEdit*>(w)) << name;
        EXPECT_EQ(static_cast<QLineEdit*>(w)->text(), Q(c.text)) << name;
        break;
      case 'o': {
        auto* combo = qobject_cast<QComboBox*>(w);
        ASSERT_TRUE(combo) << name;
        QStringList items;
        for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
        EXPECT_EQ(items.join(u','), Q(c.text)) << name;
        break;
      }
    }
  }
  // The radio pairs: the frame holds one, the group box the other.
  auto* frame = Find<QWidget>(u"外形框1");
  // Radio buttons that share a parent are exclusive with each other in Qt, so the frame's pair
  // (highest or custom mission) and the other parent's pair (single battle or sweep) are chosen
  // independently.
  for (const char16_t* name : {u"主线最高副本框", u"主线副本自定义框", u"主线地图框", u"主线图框",
                               u"已过副本框"})
    EXPECT_EQ(Find<QWidget>(name)->parentWidget(), frame);
  EXPECT_NE(Find<QWidget>(u"主线单战框")->parentWidget(), frame);
  EXPECT_EQ(Find<QWidget>(u"主线单战框")->parentWidget(),
            Find<QWidget>(u"主线扫荡框")->parentWidget());
  // The suit/pill radio starts chosen.
  EXPECT_TRUE(Find<QRadioButton>(u"材料框1")->isChecked());

  // Per tree widget: its header texts with their pixel widths, and the first-column texts of the
  // rows it starts with; the material list starts empty.
  struct ListView {
    const char16_t* name;
    std::vector<std::pair<const char16_t*, int>> columns;
    std::vector<const char16_t*> rows;
  } lists[] = {
      {u"BOSS框",
       {{u"BOSS名称", 70}, {u"阅鼓", 40}, {u"宝鼓", 40}, {u"战力+", 45}, {u"CD血量", 50},
        {u"CD数", 40}, {u"浴火血量", 60}, {u"间隔", 45}},
       {u"擎天木", u"赤炎兽", u"刀疤兔"}},
      {u"材料框", {{u"名称", 145}, {u"数量", 45}}, {}},
      {u"过滤框",
       {{u"名称", 145}, {u"等级(含)以下", 90}},
       {u"头盔制作卷", u"衣服制作卷", u"鞋子制作卷", u"护符制作卷", u"魂器/元神制作卷",
        u"武道武器制作卷", u"剑修武器制作卷", u"猎手武器制作卷", u"将星武器制作卷",
        u"术士武器制作卷", u"方士武器制作卷"}},
  };
  for (const ListView& l : lists) {
    auto* list = Find<QTreeWidget>(l.name);
    ASSERT_EQ(list->columnCount(), static_cast<int>(l.columns.size()));
    for (size_t c = 0; c < l.columns.size(); ++c) {
      EXPECT_EQ(list->headerItem()->text(static_cast<int>(c)), Q(l.columns[c].first));
      EXPECT_EQ(list->header()->sectionSize(static_cast<int>(c)), l.columns[c].second);
    }
    ASSERT_EQ(list->topLevelItemCount(), static_cast<int>(l.rows.size()));
    for (size_t r = 0; r < l.rows.size(); ++r)
      EXPECT_EQ(list->topLevelItem(static_cast<int>(r))->text(0), Q(l.rows[r]));
  }
  // The kind each filter row carries in column 0's UserRole, in row order; saved rules are keyed
  // by these, so row 1, kind 4, is the row that MaterialAndFilterTablesRoundTrip fills from rule
  // "4".
  const int scroll_kinds[] = {1, 4, 6, 5, 3, 21, 22, 23, 25, 26, 27};
  for (int r = 0; r < 11; ++r)
    EXPECT_EQ(Find<QTreeWidget>(u"过滤框")->topLevelItem(r)->data(0, Qt::UserRole).toInt(),
              scroll_kinds[r]);
  auto* editor = Find<QGroupBox>(u"BOSS设置框");
  EXPECT_EQ(editor->title(), Q(u"BOSS设置-[选择列表中BOSS之后进行修改,每个BOSS单独设置]"));
  // With no BOSS row current, the editor group has an empty tag.
  EXPECT_EQ(editor->property("tag").toString(), QString());
  auto* categories = Find<QListWidget>(u"神秘列表框");
  // 24 categories, the length of mystery_shop_categories that TheCategoryTicksBindOneByOne binds
  // item by item.
  ASSERT_EQ(categories->count(), 24);
  EXPECT_EQ(categories->item(0)->text(), Q(u"丹药1~3品"));
  EXPECT_EQ(categories->item(23)->text(), Q(u"装备Lv.145~"));
}

TEST_F(SettingsWindowTest, WithoutAnAccountTheFormStaysAndNothingIsSaved) {
  auto session = List("acc");
  // One account is listed but none is selected, and the window treats that as no account.
  g_selected_account = 0;
  Open();
  // The prompt comes on opening, with icon value 64 and title 提示, and the form keeps the values it
  // was built with: 0 and 23:00, not the 100 and 20:00 that a loaded record holds.
  EXPECT_EQ(Boxes(), std::vector<std::string>{"请选择当前角色/64/提示"});
  EXPECT_EQ(Find<QLineEdit>(u"主线体力框")->text(), "0");
  EXPECT_EQ(Find<QLineEdit>(u"六道时间框")->text(), "23:00");
  auto* bosses = Find<QTreeWidget>(u"BOSS框");
  for (int r = 0; r < 3; ++r) {
    QStringList cells;
    for (int c = 1; c < 8; ++c) cells << bosses->topLevelItem(r)->text(c);
    // The seven editable cells of each BOSS row, from 阅鼓 to 间隔.
    EXPECT_EQ(cells.join(u','), Q(u"假,假,0,10000,0,8000,0"));
  }
  auto* filters = Find<QTreeWidget>(u"过滤框");
  for (int r = 0; r < 11; ++r) {
    EXPECT_EQ(filters->topLevelItem(r)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(filters->topLevelItem(r)->text(1), "0");
  }
  Save();
  // Saving shows the prompt a second time, keeps the window open and writes no file.
  EXPECT_EQ(boxes_.shown.size(), 2u);
  EXPECT_EQ(boxes_.shown.back().text, "请选择当前角色");
  EXPECT_TRUE(window_);
  EXPECT_FALSE(FileExists(*session));
}

// What a control shows, as one text: a combo box's current text, an edit box's text, and 1 or 0
// for check boxes and radios.
QString Shown(QWidget* w) {
  if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->currentText();
  if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text();
  if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->isChecked() ? "1" : "0";
  return "?";
}

TEST_F(SettingsWindowTest, EveryKindOfControlShowsAndSavesItsField) {
  using S = AccountSettings;
  // set prepares the record, shown is what the control displays on opening, field reads the record
  // after 保存 and expected is its text, and key and file_value are the entry under 基本设置.
  struct Case {
    const char16_t* control;
    std::function<void(S&)> set;
    QString shown;
    std::function<void(SettingsWindowTest&)> change;  // null: saved as shown
    std::function<std::string(const S&)> field;
    std::string expected;
    std::string key;
    std::string file_value;
  };
  // These build the change and field members so that each case fits one entry; number reads an
  // int32_t member through a pointer to member.
  auto choose = [](const char16_t* control, const char16_t* item) {
    return [=](SettingsWindowTest& t) { Choose(t.Find<QComboBox>(control), Q(item)); };
  };
  auto type = [](const char16_t* control, const char16_t* text) {
    return [=](SettingsWindowTest& t) { Type(t.Find<QLineEdit>(control), Q(text)); };
  };
  auto click = [](const char16_t* control) {
    return [=](SettingsWindowTest& t) { t.Click(control); };
  };
  auto number = [](int32_t S::*f) {
    return [f](const S& s) { return std::to_string(s.*f); };
  };
  // Worked: 拦经使者 lists 不限使者 before the envoys, so -1 shows 不限使者 and 唐僧 at index 5 saves 4; 取经使者
  // lacks that item, so 4 is 唐僧 and 沙悟净 saves 1; 送花数量 and 经验树品质 save index + 1 (9朵 is 2, 普通 is 1);
  // 改运 saves the index itself, 11 being 吉星高照. Values past a list (15, 9) show nothing and are
  // kept, and check boxes store 1/0 in the record but 真/假 in the file.
  const Case cases[] = {
      {u"拦经使者框", [](S& s) { s.rob_bible_envoy = -1; }, Q(u"不限使者"),
       choose(u"拦经使者框", u"唐僧"), number(&S::rob_bible_envoy), "4", "拦经使者", "4"},
      {u"取经使者框", [](S& s) { s.take_bible_envoy = 4; }, Q(u"唐僧"),
       choose(u"取经使者框", u"沙悟净"), number(&S::take_bible_envoy), "1", "取经使者", "1"},
      {u"送花数量框", [](S& s) { s.flower_count = 3; }, Q(u"99朵"), choose(u"送花数量框", u"9朵"),
       number(&S::flower_count), "2", "送花数量", "2"},
      {u"经验树品质框", [](S& s) { s.exp_tree_seed_quality = 5; }, Q(u"神话"),
       choose(u"经验树品质框", u"普通"), number(&S::exp_tree_seed_quality), "1", "经验树品质",
       "1"},
      // A value the items lack is shown as near as they go and kept unless the box is changed.
      {u"群英战鼓舞框", [](S& s) { s.heroes_war_buff_level = 25; }, "20", nullptr,
       number(&S::heroes_war_buff_level), "25", "群英战鼓舞战力", "25"},
      {u"群英战鼓舞框", [](S& s) { s.heroes_war_buff_level = 25; }, "20",
       choose(u"群英战鼓舞框", u"50"), number(&S::heroes_war_buff_level), "50", "群英战鼓舞战力",
       "50"},
      {u"六道出售框", [](S& s) { s.tower_sell_mode = 0; }, Q(u"不出售"),
       choose(u"六道出售框", u"蓝紫灵件"), number(&S::tower_sell_mode), "2", "六道出售", "2"},
      {u"改运列框", [](S& s) { s.roll_cake_target_face = 11; }, Q(u"吉星高照"),
       choose(u"改运列框", u"平安"), number(&S::roll_cake_target_face), "1", "吉星高照改运", "1"},
      {u"改运列框", [](S& s) { s.roll_cake_target_face = 15; }, "", nullptr,
       number(&S::roll_cake_target_face), "15", "吉星高照改运", "15"},
      {u"改运列框", [](S& s) { s.roll_cake_target_face = 15; }, "", choose(u"改运列框", u"平安"),
       number(&S::roll_cake_target_face), "1", "吉星高照改运", "1"},
      {u"拦经使者框", [](S& s) { s.rob_bible_envoy = 9; }, "", nullptr,
       number(&S::rob_bible_envoy), "9", "拦经使者", "9"},
      {u"重连框", [](S& s) { s.auto_reconnect = 0; }, "0", click(u"重连框"),
       number(&S::auto_reconnect), "1", "自动重连", "真"},
      {u"六道卡25框", [](S& s) { s.tower_hold_at_layer_25 = 1; }, "1", click(u"六道卡25框"),
       number(&S::tower_hold_at_layer_25), "0", "六道卡25", "假"},
      {u"主线扫荡框", [](S& s) { s.main_mission_mode = 2; }, "1", click(u"主线单战框"),
       number(&S::main_mission_mode), "1", "主线模式", "1"},
      {u"主线单战框", [](S& s) { s.main_mission_mode = 1; }, "1", click(u"主线扫荡框"),
       number(&S::main_mission_mode), "2", "主线模式", "2"},
      {u"主线副本自定义框", [](S& s) { s.main_mission_use_highest = 0; }, "1",
       click(u"主线最高副本框"), number(&S::main_mission_use_highest), "1", "主线最高副本", "真"},
      {u"主线最高副本框", [](S& s) { s.main_mission_use_highest = 1; }, "1",
       click(u"主线副本自定义框"), number(&S::main_mission_use_highest), "0", "主线最高副本",
       "假"},
      {u"六道战败数框", [](S& s) { s.tower_max_defeats = 3; }, "3", type(u"六道战败数框", u"12"),
       number(&S::tower_max_defeats), "12", "六道战败次数", "12"},
      {u"拦经等级框2", [](S& s) { s.rob_bible_max_level = 90; }, "90",
       type(u"拦经等级框2", u"120"), number(&S::rob_bible_max_level), "120", "拦经等级2", "120"},
      {u"六道时间框", [](S& s) { s.tower_start_time = "21:30"; }, "21:30",
       type(u"六道时间框", u"05:00"), [](const S& s) { return s.tower_start_time; }, "05:00",
       "六道时间", "05:00"},
      {u"送花玩家框", [](S& s) { s.flower_target_player = "张三"; }, Q(u"张三"),
       type(u"送花玩家框", u"李四"), [](const S& s) { return s.flower_target_player; }, "李四",
       "送花玩家", "李四"},
  };
  // Each case starts from a freshly listed account with a default record and no file; 保存 must
  // close the window before the record and the file are read.
  for (const Case& c : cases) {
    const std::string name = Q(c.control).toStdString();
    ReleaseAllSessions();
    auto session = List("acc");
    c.set(session->settings);
    Open();
    EXPECT_EQ(Shown(Find<QWidget>(c.control)), c.shown) << name;
    if (c.change) c.change(*this);
    Save();
    EXPECT_FALSE(window_) << name;
    EXPECT_EQ(c.field(session->settings), c.expected) << name;
    EXPECT_EQ(FileValue(*session, c.key), c.file_value) << name;
  }

  // Reopening shows what was saved.
  ReleaseAllSessions();
  auto session = List("acc");
  // 2 selects 蓝紫灵件, the third item, when the window is opened again.
  session->settings.tower_sell_mode = 2;
  Open();
  EXPECT_EQ(Find<QComboBox>(u"六道出售框")->currentText(), Q(u"蓝紫灵件"));
}

TEST_F(SettingsWindowTest, NumbersAreReadByTheNumberRule) {
  // Typed text is read as the whole number it starts with, after spaces: no digits give 0, 12abc
  // gives 12, and a number beyond int32_t is clamped to INT32_MAX or INT32_MIN.
  const struct {
    const char16_t* typed;
    int32_t saved;
  } cases[] = {{u"", 0},           {u"abc", 0},
               {u"12abc", 12},     {u" 7", 7},
               {u"-5", -5},        {u"99999999999", INT32_MAX},
               {u"-99999999999", INT32_MIN}};
  auto session = List("acc");
  // Each 保存 closes the window, so every case opens a new one on the same account.
  for (const auto& c : cases) {
    Open();
    Type(Find<QLineEdit>(u"生桃战败数框"), Q(c.typed));
    Save();
    EXPECT_EQ(session->settings.peach_max_defeats, c.saved) << Q(c.typed).toStdString();
  }
}

// The five start-time boxes, in the order of their pages, with the settings they edit.
struct StartTimeBox {
  const char16_t* box;
  const char* setting;
  std::string AccountSettings::*field;
};
// A refused save names the first box in this order that holds no time, which is why the refusal
// below names 取经时间.
const StartTimeBox kStartTimeBoxes[] = {
    {u"取经时间框", "取经时间", &AccountSettings::take_bible_start_time},
    {u"六道时间框", "六道时间", &AccountSettings::tower_start_time},
    {u"竞技时间框", "竞技时间", &AccountSettings::arena_start_time},
    {u"英雄时间框", "英雄时间", &AccountSettings::hero_mission_start_time},
    {u"主线时间框", "主线时间", &AccountSettings::main_mission_start_time}};

// A GBK text as UTF-8, for readable failures.
std::string Utf8(const char* text) { return TextToQString(text).toStdString(); }

// Sends FocusOut straight to the box, so what the window does when a box is left runs without the
// real focus moving.
void LeaveBox(QLineEdit* box) {
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QCoreApplication::sendEvent(box, &out);
}

// Every keystroke stays in a start-time box. Leaving the box writes a time typed another way as
// H:MM; 保存 stores a time, and a text that is no time is never made into one: 保存 names the
// first such box and stores nothing.
TEST_F(SettingsWindowTest, StartTimeBoxesKeepWhatIsTypedAndSaveOnlyATime) {
  const struct {
    const char* typed;
    const char* left;   // the text once the box is left
    const char* saved;  // null: 保存 refuses
  } cases[] = {
      {"20:30", "20:30", "20:30"}, {"7:05", "7:05", "7:05"},     {"0:00", "0:00", "0:00"},
      {"23:59", "23:59", "23:59"}, {"20", "20:00", "20:00"},     {"7", "7:00", "7:00"},
      {"20:", "20:00", "20:00"},   {"7:5", "7:05", "7:05"},      {"2030", "20:30", "20:30"},
      {"730", "7:30", "7:30"},     {"0730", "7:30", "7:30"},     {"20：00", "20:00", "20:00"},
      {" 20 : 00 ", "20:00", "20:00"},
      {"25:00", "25:00", nullptr}, {"24:00", "24:00", nullptr}, {"12:60", "12:60", nullptr},
      {"2575", "2575", nullptr},   {"24", "24", nullptr},       {"20300", "20300", nullptr},
      {"-1:00", "-1:00", nullptr}, {"ab", "ab", nullptr},       {"20:30:15", "20:30:15", nullptr},
      {"", "", nullptr},
  };
  auto session = List("acc");
  for (const auto& c : cases) {
    // Every case runs twice, so 保存 must read the typed text the same way whether or not leaving
    // the box has already rewritten it; 7:5, for example, is stored as 7:05 either way.
    for (const bool leave : {true, false}) {
      const std::string name = std::string(c.typed) + (leave ? " left" : " not left");
      // The record before the attempt, to compare against after a refusal.
      const AccountSettings before = session->settings;
      boxes_.shown.clear();
      Open();
      for (const StartTimeBox& b : kStartTimeBoxes) {
        QLineEdit* box = Find<QLineEdit>(b.box);
        Type(box, TextToQString(c.typed));
        // Typing alone never alters the text, even when the box will refuse it.
        EXPECT_EQ(box->text().toStdString(), Utf8(c.typed)) << name;
        if (!leave) continue;
        LeaveBox(box);
        EXPECT_EQ(box->text().toStdString(), Utf8(c.left)) << name;
      }
      Save();
      if (c.saved) {
        // An accepted time closes the window and reaches both the record and the file in the form
        // the left box shows, such as 2030 as 20:30 and 0730 as 7:30.
        EXPECT_FALSE(window_) << name;
        for (const StartTimeBox& b : kStartTimeBoxes) {
          EXPECT_EQ(session->settings.*b.field, c.saved) << name;
          EXPECT_EQ(FileValue(*session, b.setting), c.saved) << name;
        }
        continue;
      }
      // One message, icon value 64, naming 取经时间, the first of the five boxes, all of which hold
      // the same bad text.
      EXPECT_EQ(Boxes(), std::vector<std::string>{"时间格式错误：取经时间/64/提示"}) << name;
      ASSERT_TRUE(window_) << name;
      for (const StartTimeBox& b : kStartTimeBoxes)
        EXPECT_EQ(session->settings.*b.field, before.*b.field) << name;
      // The refused window is still open; cancelling it lets the next round open a fresh one.
      Click(u"取消按钮");
      Flush();
    }
  }
}

// One box holding no time keeps the whole save back, the record and the file as they were, until
// the box is mended.
TEST_F(SettingsWindowTest, SaveNamesTheStartTimeThatIsNoTimeAndStoresNothing) {
  auto session = List("acc");
  Open();
  // A first, untouched save writes the file whose bytes the refused save must leave unchanged.
  Save();
  const AccountSettings before = session->settings;
  QFile file(AccountSettingsFilePath(*session));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray stored = file.readAll();
  file.close();

  boxes_.shown.clear();
  Open();
  // Valid changes to three other controls come before the bad time, so the refusal is shown to
  // hold them back too.
  Click(u"重连框");
  Type(Find<QLineEdit>(u"六道战败数框"), "3");
  Type(Find<QLineEdit>(u"英雄时间框"), "21:15");
  Type(Find<QLineEdit>(u"竞技时间框"), "25:00");
  LeaveBox(Find<QLineEdit>(u"竞技时间框"));
  Save();
  EXPECT_EQ(Boxes(), std::vector<std::string>{"时间格式错误：竞技时间/64/提示"});
  ASSERT_TRUE(window_);
  // The bad text stays in the box so the user can mend it.
  EXPECT_EQ(Find<QLineEdit>(u"竞技时间框")->text(), "25:00");
  EXPECT_EQ(session->settings.auto_reconnect, before.auto_reconnect);
  EXPECT_EQ(session->settings.tower_max_defeats, before.tower_max_defeats);
  EXPECT_EQ(session->settings.hero_mission_start_time, before.hero_mission_start_time);
  EXPECT_EQ(session->settings.arena_start_time, before.arena_start_time);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), stored);
  file.close();

  boxes_.shown.clear();
  // 2200 is read as 22:00, and the changes that were held back are stored with it.
  Type(Find<QLineEdit>(u"竞技时间框"), "2200");
  Save();
  EXPECT_EQ(Boxes(), std::vector<std::string>{"保存完成！/64/提示"});
  EXPECT_FALSE(window_);
  EXPECT_EQ(session->settings.arena_start_time, "22:00");
  EXPECT_EQ(session->settings.hero_mission_start_time, "21:15");
  EXPECT_EQ(session->settings.tower_max_defeats, 3);
  EXPECT_EQ(FileValue(*session, "竞技时间"), "22:00");
}

// A start-time box opens on the time its gate reads, so a save that leaves it alone keeps what
// the gate does; a time already written as H:MM or HH:MM is shown and kept as it stands.
TEST_F(SettingsWindowTest, StartTimeBoxesOpenOnTheTimeTheGateReads) {
  const struct {
    const char* stored;
    const char* shown;
  } cases[] = {
      {"20", "0:00"},          {"2030", "0:00"},         {"24:00", "0:00"},
      {"12:75", "0:00"},       {"20:30:15", "0:00"},     {"", "0:00"},
      {"abc", "0:00"},         {"20：00", "20:00"},      {" 20 : 00 ", "20:00"},
      {"7:5", "7:05"},         {"20:", "20:00"},         {":30", "0:30"},
      {"20:30", "20:30"},      {"07:05", "07:05"},       {"0:00", "0:00"},
  };
  // Each stored value goes into all five fields. Texts the gate cannot read open as 0:00; readable
  // ones open as H:MM, or as they stand when already H:MM or HH:MM: 7:5 opens as 7:05, and 07:05
  // stays unchanged.
  for (const auto& c : cases) {
    ReleaseAllSessions();
    auto session = List("acc");
    for (const StartTimeBox& b : kStartTimeBoxes) session->settings.*b.field = c.stored;
    boxes_.shown.clear();
    Open();
    for (const StartTimeBox& b : kStartTimeBoxes)
      EXPECT_EQ(Find<QLineEdit>(b.box)->text().toStdString(), Utf8(c.shown)) << c.stored;
    Save();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"保存完成！/64/提示"}) << c.stored;
    for (const StartTimeBox& b : kStartTimeBoxes) {
      // The comparison goes through ParseStartTime because the record may now hold the shown text
      // instead of the stored one: stored 20 becomes 0:00, which the gate reads as the same hour
      // and minute.
      const StartTime gate = ParseStartTime(c.stored);
      const StartTime saved = ParseStartTime(session->settings.*b.field);
      EXPECT_EQ(saved.hour, gate.hour) << c.stored;
      EXPECT_EQ(saved.minute, gate.minute) << c.stored;
      EXPECT_EQ(FileValue(*session, b.setting), c.shown) << c.stored;
    }
  }
}

TEST_F(SettingsWindowTest, TheCategoryTicksBindOneByOne) {
  auto session = List("acc");
  // Ticks alternate by i % 2 going in and by i % 3 coming out, so an item bound to a neighbour's
  // index would show or save the wrong tick; the file keys run from 神秘清单_1 to 神秘清单_24.
  for (size_t i = 0; i < 24; ++i) session->settings.mystery_shop_categories[i] = i % 2;
  Open();
  auto* list = Find<QListWidget>(u"神秘列表框");
  for (int i = 0; i < 24; ++i) {
    EXPECT_EQ(list->item(i)->checkState(), i % 2 ? Qt::Checked : Qt::Unchecked) << i;
    list->item(i)->setCheckState(i % 3 == 0 ? Qt::Checked : Qt::Unchecked);
  }
  Save();
  for (size_t i = 0; i < 24; ++i) {
    EXPECT_EQ(session->settings.mystery_shop_categories[i], i % 3 == 0 ? 1 : 0) << i;
    EXPECT_EQ(FileValue(*session, "神秘清单_" + std::to_string(i + 1)), i % 3 == 0 ? "真" : "假");
  }
}

TEST_F(SettingsWindowTest, TheHotKeyControlsShowTheProgramsValuesAndOnlyItsButtonSetsThem) {
  g_app.hotkey_index = 3;
  g_app.hide_tray_icon = 1;
  g_app.hotkey_set = 1;  // as a login's load of a settings file leaves it
  auto session = List("acc");
  Open();
  EXPECT_EQ(Find<QComboBox>(u"热键组合框")->currentText(), "F3");
  EXPECT_TRUE(Find<QCheckBox>(u"图标选择框")->isChecked());
  Choose(Find<QComboBox>(u"热键组合框"), "F5");
  Click(u"图标选择框");
  Save();
  // 保存 writes the program's hot key 3 and hidden icon 真 to the 热键 section, not the F5 and the
  // unticked icon shown in the controls, and leaves hotkey_index as it was.
  EXPECT_EQ(g_app.hotkey_index, 3);
  EXPECT_EQ(FileValue(*session, "KEY", "热键"), "3");
  EXPECT_EQ(FileValue(*session, "图标", "热键"), "真");
}

TEST_F(SettingsWindowTest, TheHotKeyButtonRegistersTheChoiceAndWritesIt) {
  FakeHotKeyRegistrar keys;
  int released = 0;
  // Counts releases of a registered key; the global is cleared at the end so that later tests do
  // not reach this test's locals.
  g_on_hot_key_released = [&] { ++released; };
  auto session = List("acc");
  Open();
  auto set = [&](const char16_t* key) {
    boxes_.shown.clear();
    Choose(Find<QComboBox>(u"热键组合框"), Q(key));
    Click(u"热键_确定按钮");
  };

  set(u"F5");
  // F5 is registered as index 5, reported as set and written as KEY=5 with the icon unticked, and
  // the registrar's id is kept in hotkey_id.
  EXPECT_EQ(keys.registered_index, 5);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"设置热键成功！/64/提示"}));
  EXPECT_EQ(FileValue(*session, "KEY", "热键"), "5");
  EXPECT_EQ(FileValue(*session, "图标", "热键"), "假");
  EXPECT_EQ(g_app.hotkey_id, keys.last_id);

  // Refused: the old key is gone, the choice is still kept for the next login.
  keys.refuse = true;
  set(u"F7");
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"设置热键失败！/64/提示"}));
  // F5 was released first (released is 1) and F7 then failed to register, so hotkey_id is 0 while
  // index 7 is still stored and written.
  EXPECT_EQ(g_app.hotkey_id, 0);
  EXPECT_EQ(g_app.hotkey_index, 7);
  EXPECT_EQ(FileValue(*session, "KEY", "热键"), "7");
  EXPECT_EQ(released, 1);

  keys.refuse = false;
  set(u"F5");
  Click(u"图标选择框");
  set(u"无");
  // F5 registers again with nothing to release; 无 then releases it (released reaches 2), reports
  // the old key as revoked and writes KEY=0 with the now-ticked icon.
  EXPECT_EQ(keys.registered_index, 0);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"原热键已撤销！/64/提示"}));
  EXPECT_EQ(FileValue(*session, "KEY", "热键"), "0");
  EXPECT_EQ(FileValue(*session, "图标", "热键"), "真");
  EXPECT_EQ(g_app.hotkey_id, 0);
  EXPECT_EQ(released, 2);

  set(u"无");
  // With no key registered, a second 无 has nothing to revoke and shows no message.
  EXPECT_TRUE(boxes_.shown.empty());

  set(u"F3");
  keys.refuse_release = true;
  set(u"F9");
  // With F3 held and its release refused, F9 is not registered: the message says revoking failed,
  // and F3 stays in hotkey_index, in the file and in hotkey_id.
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"原热键撤销失败！/64/提示"}));
  EXPECT_EQ(FileValue(*session, "KEY", "热键"), "3");
  EXPECT_EQ(g_app.hotkey_index, 3);
  EXPECT_NE(g_app.hotkey_id, 0);
  g_on_hot_key_released = nullptr;
}

TEST_F(SettingsWindowTest, TheHotKeyButtonWorksOnTheEditedAccountOnly) {
  FakeHotKeyRegistrar keys;
  auto edited = List("acc");
  Open();
  // A second account is listed and selected after the window opened; the button still writes only
  // the first account's file.
  auto later = List("other");
  Choose(Find<QComboBox>(u"热键组合框"), "F2");
  Click(u"热键_确定按钮");
  EXPECT_EQ(FileValue(*edited, "KEY", "热键"), "2");
  EXPECT_FALSE(FileExists(*later));

  RemoveAccount(1);
  // Removal does not finish at once, so events are pumped until one session is left.
  ASSERT_TRUE(WaitPumpingUntil([] { return g_sessions.size() == 1; }, 60000));
  boxes_.shown.clear();
  keys.calls.clear();
  Click(u"热键_确定按钮");
  // With its account gone, the window reports that no game is logged in and calls the registrar
  // not at all.
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"未登录游戏，无法设置热键！/64/提示"}));
  EXPECT_TRUE(keys.calls.empty());
}

TEST_F(SettingsWindowTest, AHotKeyOutsideF1ToF12InTheFileCountsAsNone) {
  FakeHotKeyRegistrar keys;
  auto session = List("acc");
  // 13, 35 and -1 lie outside 1 to 12, so each loads as index 0 and nothing is registered; mkpath
  // makes the 脚本 folder so that Save can write the file.
  for (const char* key : {"13", "35", "-1"}) {
    ProfileFile file(AccountSettingsFilePath(*session));
    file.Set("热键", "KEY", key);
    ASSERT_TRUE(QDir().mkpath(RunDirPath({"脚本"})) && file.Save());
    LoadAccountSettings(*session);
    EXPECT_EQ(g_app.hotkey_index, 0) << key;
  }
  EXPECT_TRUE(keys.calls.empty());
}

TEST_F(SettingsWindowTest, FilledFromTheFileWhileTheLoginHasNotReadIt) {
  auto session = List("acc");
  // After a login whose file lacks the keys: the record's defaults.
  LoadAccountSettings(*session);
  Open();
  // The loaded record's defaults, 100 and 20:00, differ from the form's built-in 0 and 23:00.
  EXPECT_EQ(Find<QLineEdit>(u"主线体力框")->text(), "100");
  EXPECT_EQ(Find<QLineEdit>(u"六道时间框")->text(), "20:00");
  Click(u"取消按钮");
  Flush();

  ProfileFile file(AccountSettingsFilePath(*session));
  file.Set("基本设置", "主线体力", "55");
  file.Set("基本设置", "自动重连", "假");
  file.Set("基本设置", "自动六道", "真");
  file.Set("基本设置", "六道时间", "19:45");
  ASSERT_TRUE(QDir().mkpath(RunDirPath({"脚本"})) && file.Save());
  // A default record with settings_loaded false makes the window fill itself from the file, taking
  // 55, 假, 真 and 19:45 from it.
  session->settings = AccountSettings();
  session->settings_loaded = false;
  g_app.hotkey_index = 2;
  Open();
  EXPECT_EQ(Find<QLineEdit>(u"主线体力框")->text(), "55");
  EXPECT_FALSE(Find<QCheckBox>(u"重连框")->isChecked());
  EXPECT_TRUE(Find<QCheckBox>(u"六道框")->isChecked());
  // Filling from the file leaves the program's hot-key index alone.
  EXPECT_EQ(g_app.hotkey_index, 2);
  Save();
  EXPECT_EQ(FileValue(*session, "主线体力"), "55");
  EXPECT_EQ(FileValue(*session, "自动重连"), "假");
  EXPECT_EQ(FileValue(*session, "自动六道"), "真");
  EXPECT_EQ(FileValue(*session, "六道时间"), "19:45");
  // A key the file lacks is saved as 23:00.
  EXPECT_EQ(FileValue(*session, "英雄时间"), "23:00");
}

class SettingsListsWindowTest : public SettingsWindowTest {
 protected:
  // Town E's last element is 6 rather than 5, and section 11 belongs to town 1; items 7 and 9 feed
  // the suit list and item 8 the material list.
  SettingsListsWindowTest() {
    g_game_data.towns = ParseJson(
        R"({"1":[0,"A",0,1],"2":[0,"B",0,2],"3":[0,"C",0,3],"4":[0,"D",0,4],"5":[0,"E",0,6]})");
    g_game_data.sections = ParseJson(R"({"41":[0,0,4],"51":[0,0,5],"11":[0,0,1]})");
    g_game_data.missions = ParseJson(
        R"({"401":[41,0,0,0,0,0,0,"d1",0],"402":[41,0,0,0,0,0,0,"d2",0],)"
        R"("501":[51,0,0,0,0,0,0,"e1",0],"502":[51,0,0,0,0,0,0,"e2",0]})");
    g_game_data.items = ParseJson(
        R"({"7":["suit",1001,0,0,0,0],"8":["mat",10003,0,0,0,3],"9":["pill",1002]})");
  }

  // The player is in town_key 4 with main role 1 and two partners, pa and pb, at levels 20 and 30;
  // the research entries 21, 22 and 23 have kinds 2, 1 and 3.
  std::shared_ptr<AccountSession> ListWithData(const std::string& key) {
    auto session = List(key);
    session->player.town_key = 4;
    session->player.main_role_id = 1;
    for (auto [id, name] : {std::pair{1, "me"}, {2, "pa"}, {3, "pb"}}) {
      RoleEntry role;
      role.role_id = id;
      role.name = name;
      role.level = 10 * id;
      session->roles.push_back(role);
    }
    for (auto [id, kind] : {std::pair{21, 2}, {22, 1}, {23, 3}}) {
      ResearchEntry entry;
      entry.research_id = id;
      entry.name = "r" + std::to_string(id);
      entry.kind = kind;
      session->research.push_back(entry);
    }
    return session;
  }

  static QString Items(QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
      items << combo->itemText(i) + ":" + combo->itemData(i).toString();
    return items.join(u',');
  }
};

TEST_F(SettingsListsWindowTest, TheListsFollowThePresetItems) {
  ListWithData("acc");
  Open();
  // Kind 2 research joins 阵法列框 and kind 1 joins 攻法列框, after their fixed first items; 23, of kind
  // 3, joins neither.
  EXPECT_EQ(Items(Find<QComboBox>(u"阵法列框")), Q(u"全部阵法:0,r21:21"));
  EXPECT_EQ(Items(Find<QComboBox>(u"攻法列框")), Q(u"全部攻法:0,r22:22"));
  // The main role is left out of the partner lists; each partner shows as name-Lv.level with its
  // role id as data.
  for (const char16_t* name : {u"经验树伙伴框", u"经验树伙伴2框", u"发财树伙伴框"})
    EXPECT_EQ(Items(Find<QComboBox>(name)), Q(u"随机伙伴:0,pa-Lv.20:2,pb-Lv.30:3"));
  // Here, with town_key 4, the towns whose last element is 1 to 4 carry √ and E, whose last
  // element is 6, carries ×; the hero first-town list starts at the fourth town.
  EXPECT_EQ(Items(Find<QComboBox>(u"主线地图框")), Q(u"A-√:1,B-√:2,C-√:3,D-√:4,E-×:5"));
  EXPECT_EQ(Items(Find<QComboBox>(u"精英副本框1")), Q(u"D-√:4,E-×:5"));
  EXPECT_EQ(Items(Find<QComboBox>(u"套装列表框")), Q(u"suit:7,pill:9"));
  EXPECT_EQ(Items(Find<QComboBox>(u"材料列表框")), Q(u"mat:8"));
}

TEST_F(SettingsListsWindowTest, DataChoicesShownAndSaved) {
  struct Case {
    std::function<void(AccountSettings&)> set;
    const char16_t* map_town;  // shown in 主线地图框
    const char16_t* mission;
    const char16_t* partner;
    int32_t saved_mission;
    int32_t saved_first_town;
    int32_t saved_partner;
  } cases[] = {
      // Mission 0 has no town: the fourth town and its first mission are shown, 0 is kept.
      {[](AccountSettings& s) { s.main_mission_id = 0; s.exp_tree_partner = 3; }, u"D-√", u"d1",
       u"pb-Lv.30", 0, 4, 3},
      {[](AccountSettings& s) { s.main_mission_id = 502; s.hero_mission_first_town = 5; },
       u"E-×", u"e2", u"随机伙伴", 502, 5, 0},
      // An unlisted partner and first town are kept.
      {[](AccountSettings& s) { s.exp_tree_partner = 77; s.hero_mission_first_town = 1; },
       u"D-√", u"d1", u"随机伙伴", 0, 1, 77},
  };
  // Case 1 opens on town D with d1 and pb while keeping mission 0 and saving first town 4; case 2
  // shows 502 as E and e2 and partner 0 as 随机伙伴; case 3 keeps partner 77 and first town 1, neither
  // of them listed.
  for (const Case& c : cases) {
    ReleaseAllSessions();
    auto session = ListWithData("acc");
    c.set(session->settings);
    Open();
    EXPECT_EQ(Find<QComboBox>(u"主线地图框")->currentText(), Q(c.map_town));
    EXPECT_EQ(Find<QComboBox>(u"主线图框")->currentText(), Q(c.mission));
    EXPECT_EQ(Find<QComboBox>(u"经验树伙伴框")->currentText(), Q(c.partner));
    Save();
    EXPECT_EQ(session->settings.main_mission_id, c.saved_mission);
    EXPECT_EQ(session->settings.hero_mission_first_town, c.saved_first_town);
    EXPECT_EQ(session->settings.exp_tree_partner, c.saved_partner);
    EXPECT_EQ(FileValue(*session, "英雄副本起始"), std::to_string(c.saved_first_town));
  }

  // A box the user changes saves what it shows, whatever its list lacked before.
  ReleaseAllSessions();
  auto chosen = ListWithData("acc");
  chosen->settings.exp_tree_partner = 77;
  chosen->settings.main_mission_id = 0;
  Open();
  Choose(Find<QComboBox>(u"经验树伙伴框"), Q(u"pa-Lv.20"));
  Choose(Find<QComboBox>(u"主线地图框"), Q(u"E-×"));
  Save();
  // pa is role 2, and choosing town E saves its first mission, 501, in place of the kept 0.
  EXPECT_EQ(chosen->settings.exp_tree_partner, 2);
  EXPECT_EQ(chosen->settings.main_mission_id, 501);
  Open();
  Choose(Find<QComboBox>(u"经验树伙伴框"), Q(u"随机伙伴"));
  Save();
  // 随机伙伴 is saved as 0.
  EXPECT_EQ(FileValue(*chosen, "经验树伙伴"), "0");

  // Choosing a town lists its missions; fewer than four towns choose none.
  ReleaseAllSessions();
  ListWithData("acc");
  Open();
  Choose(Find<QComboBox>(u"主线地图框"), Q(u"E-×"));
  // Town E's missions come in game data order, with the first selected; B lists none.
  EXPECT_EQ(Items(Find<QComboBox>(u"主线图框")), Q(u"e1:501,e2:502"));
  EXPECT_EQ(Find<QComboBox>(u"主线图框")->currentIndex(), 0);
  Choose(Find<QComboBox>(u"主线地图框"), Q(u"B-√"));
  EXPECT_EQ(Find<QComboBox>(u"主线图框")->count(), 0);
  Click(u"取消按钮");
  Flush();
  // With only two towns the map box has no selection and the mission box stays empty, and the
  // saved mission 502 is kept.
  g_game_data.towns = ParseJson(R"({"1":[0,"A",0,1],"2":[0,"B",0,2]})");
  g_sessions[0]->settings.main_mission_id = 502;
  Open();
  EXPECT_EQ(Find<QComboBox>(u"主线地图框")->currentIndex(), -1);
  EXPECT_EQ(Find<QComboBox>(u"主线图框")->count(), 0);
  Save();
  EXPECT_EQ(g_sessions[0]->settings.main_mission_id, 502);

}

TEST_F(SettingsListsWindowTest, TheGoodsOfTheTickedCategoriesAreListed) {
  g_game_data.items = ParseJson(R"({"89":["g89"],"91":["g91"]})");
  auto session = ListWithData("acc");
  session->settings.mystery_shop_categories[0] = 1;
  Open();
  auto* goods = Find<QPlainTextEdit>(u"神秘清单框");
  // Category 0's goods in order, each followed by |; ids the item table names (89, 91) appear by
  // name and the others as their numbers.
  EXPECT_EQ(goods->toPlainText(), "g89|g91|86|221|222|228|229|223|224|");
  Find<QListWidget>(u"神秘列表框")->item(0)->setCheckState(Qt::Unchecked);
  // The text follows each tick at once: with no category ticked it is empty, and ticking item 4
  // alone lists nothing with this data.
  EXPECT_EQ(goods->toPlainText(), "");
  Find<QListWidget>(u"神秘列表框")->item(4)->setCheckState(Qt::Checked);
  EXPECT_EQ(goods->toPlainText(), "");
}

// Without the game data file, or before the login's data load, the partner, research and town
// lists lack what the file holds; a save that changes nothing leaves the file as it was, the
// hot key of a run that never set one included. The file is the one the window saved in an
// earlier run that had the lists.
TEST_F(SettingsListsWindowTest, UntouchedSaveLeavesTheFileAsItWas) {
  FakeHotKeyRegistrar keys;
  const GameData with_data = g_game_data;
  const struct {
    const char* name;
    bool game_data;
    bool loaded_by_login;  // else the window opens before the data load
    bool defaults_only;
  } cases[] = {
      {"no game data file", false, true, false},
      {"no game data file, before the data load", false, false, false},
      {"before the data load", true, false, false},
      {"defaults, no game data file", false, true, true},
      {"defaults, before the data load", true, false, true},
  };
  // Each case first saves with full lists, a fourth role pc (id 4) and the hot key F5, then clears
  // the role, research, player and hot-key state, opens the window again and saves without
  // touching anything.
  for (const auto& c : cases) {
    // The earlier run: the lists hold every value, F5 is the hot key, the tray icon hidden.
    ReleaseAllSessions();
    g_game_data = with_data;
    auto session = ListWithData("acc");
    RoleEntry fourth;
    fourth.role_id = 4;
    fourth.name = "pc";
    session->roles.push_back(fourth);
    if (!c.defaults_only) {
      AccountSettings& s = session->settings;
      s.exp_tree_partner = 3;
      s.exp_tree_partner_2 = 2;
      s.money_tree_partner = 4;
      s.research_formation_id = 21;
      s.research_attack_id = 22;
      s.hero_mission_first_town = 5;
      s.main_mission_id = 502;
      s.main_mission_use_highest = 0;
    }
    g_app.hotkey_index = 5;
    g_app.hide_tray_icon = 1;
    g_app.hotkey_set = 1;
    Open();
    Save();
    // The earlier run's bytes, which the untouched save must reproduce exactly.
    const std::optional<std::string> before = ReadFileBytes(AccountSettingsFilePath(*session));
    ASSERT_TRUE(before) << c.name;
    ASSERT_EQ(FileValue(*session, "KEY", "热键"), "5") << c.name;
    ASSERT_EQ(FileValue(*session, "主线副本ID"), c.defaults_only ? "0" : "502") << c.name;
    // A default record saves first town 4, mission 0 and partner 0.
    ASSERT_EQ(FileValue(*session, "英雄副本起始"), c.defaults_only ? "4" : "5") << c.name;
    ASSERT_EQ(FileValue(*session, "发财树伙伴"), c.defaults_only ? "0" : "4") << c.name;

    // This run.
    g_app.hotkey_index = 0;
    g_app.hide_tray_icon = 0;
    g_app.hotkey_set = 0;
    if (!c.game_data) g_game_data = GameData();
    session->roles.clear();
    session->research.clear();
    session->player = PlayerInfo();
    session->settings = AccountSettings();
    session->settings_loaded = false;
    // loaded_by_login reads the file into the record before opening; otherwise the window finds
    // settings_loaded false and reads the file itself.
    if (c.loaded_by_login) LoadAccountSettings(*session);
    boxes_.shown.clear();
    Open();
    Save();
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"保存完成！/64/提示"})) << c.name;
    // Byte equality first, then each list-backed key on its own so that a failure names the key.
    EXPECT_TRUE(ReadFileBytes(AccountSettingsFilePath(*session)) == before) << c.name;
    for (const char* key : {"经验树伙伴", "经验树伙伴2", "发财树伙伴", "阵法类别", "攻法类别",
                            "英雄副本起始", "主线副本ID"}) {
      EXPECT_EQ(FileValue(*session, key), ProfileFile(AccountSettingsFilePath(*session), *before)
                                              .GetString("基本设置", key, "<none>"))
          << c.name << " " << key;
    }
    // The file still holds F5, though this run set no hot key.
    EXPECT_EQ(FileValue(*session, "KEY", "热键"), "5") << c.name;
  }
}

TEST_F(SettingsWindowTest, TheBossEditorsWriteTheTaggedRow) {
  auto session = List("acc");
  // Row 1 (赤炎兽) has level 30 and the experience tick; row 2 has level 35, for which the level box
  // has no item.
  session->settings.world_boss_buff_level = {0, 30, 35};
  session->settings.world_boss_buff_experience = {0, 1, 0};
  Open();
  auto* list = Find<QTreeWidget>(u"BOSS框");
  auto* group = Find<QGroupBox>(u"BOSS设置框");
  auto* level = Find<QComboBox>(u"BOSS鼓舞战力框");
  auto* count = Find<QLineEdit>(u"BOSS复活次数框");

  // Before any row is current the editors change nothing, nor does 修改.
  Type(count, "5");
  Click(u"BOSS修改按钮");
  // No row is tagged, so 修改 and the typed 5 reach no cell.
  for (int r = 0; r < 3; ++r) EXPECT_EQ(list->topLevelItem(r)->text(5), "0");

  list->setCurrentItem(list->topLevelItem(1));
  EXPECT_EQ(group->title(), Q(u"BOSS[赤炎兽]设置"));
  // Making row 1 current tags the group with 2, its position counted from 1, puts the BOSS name in
  // the title and loads the row's cells into the editors.
  EXPECT_EQ(group->property("tag").toString(), "2");
  EXPECT_EQ(level->currentText(), "30");
  EXPECT_TRUE(Find<QCheckBox>(u"BOSS阅历鼓舞框")->isChecked());
  EXPECT_EQ(count->text(), "0");

  list->setCurrentItem(list->topLevelItem(2));
  // The level box has no 35, so it keeps 30 while the cell still reads 35.
  EXPECT_EQ(level->currentText(), "30");
  EXPECT_EQ(list->topLevelItem(2)->text(3), "35");

  // Each editor writes its own cell of the tagged row.
  Click(u"BOSS元宝鼓舞框");
  Choose(level, "70");
  Type(Find<QLineEdit>(u"BOSS复活血量框"), "900");
  Type(count, "abc");
  Type(Find<QLineEdit>(u"BOSS浴火血量框"), "12abc");
  Type(Find<QLineEdit>(u"BOSS浴火间隔框"), "250");
  QStringList cells;
  for (int c = 1; c < 8; ++c) cells << list->topLevelItem(2)->text(c);
  // Each editor writes its text unread into its own cell of the tagged row, abc and 12abc
  // included, and row 1 is untouched.
  EXPECT_EQ(cells.join(u','), Q(u"假,真,70,900,abc,12abc,250"));
  EXPECT_EQ(list->topLevelItem(1)->text(2), Q(u"假"));

  // No current row: no cell is read.
  list->setCurrentItem(nullptr);
  EXPECT_EQ(group->title(), Q(u"BOSS[--]设置"));
  EXPECT_EQ(group->property("tag").toString(), "0");
  // The editors keep their last texts, and the typed 9 reaches no row.
  EXPECT_EQ(count->text(), "abc");
  Type(count, "9");
  EXPECT_EQ(list->topLevelItem(2)->text(5), "abc");

  list->topLevelItem(2)->setCheckState(0, Qt::Checked);
  // 保存 reads the cells by the number rule, abc as 0 and 12abc as 12; ticking row 2's first column
  // enables that BOSS, which is written as 自动世界BOSS_3.
  Save();
  const AccountSettings& s = session->settings;
  EXPECT_EQ(s.world_boss_enabled, (std::array<int32_t, 3>{0, 0, 1}));
  EXPECT_EQ(s.world_boss_buff_experience, (std::array<int32_t, 3>{0, 1, 0}));
  EXPECT_EQ(s.world_boss_buff_ingots, (std::array<int32_t, 3>{0, 0, 1}));
  EXPECT_EQ(s.world_boss_buff_level, (std::array<int32_t, 3>{0, 30, 70}));
  EXPECT_EQ(s.world_boss_cd_clear_hp[2], 900);
  EXPECT_EQ(s.world_boss_cd_clear_count[2], 0);
  EXPECT_EQ(s.world_boss_reborn_hp[2], 12);
  EXPECT_EQ(s.world_boss_reborn_interval[2], 250);
  EXPECT_EQ(FileValue(*session, "自动世界BOSS_3"), "真");
  EXPECT_EQ(FileValue(*session, "BOSS鼓舞战力_3"), "70");
  EXPECT_EQ(FileValue(*session, "BOSS元宝鼓舞_3"), "真");
}

TEST_F(SettingsListsWindowTest, MaterialAndFilterTablesRoundTrip) {
  auto session = ListWithData("acc");
  // Entries are [item, ticked, count], and 4242 is not in the item table; rules are [ticked,
  // level] keyed by kind, with 99 having no row and 27 being row 10.
  session->settings.material_collection = ParseJson(R"([[8,true,40],[4242,false,3],[7,true,1]])");
  session->settings.scroll_sell_rules = ParseJson(R"({"4":[true,60],"99":[true,1],"27":[false,9]})");
  Open();
  auto* materials = Find<QTreeWidget>(u"材料框");
  ASSERT_EQ(materials->topLevelItemCount(), 3);
  EXPECT_EQ(materials->topLevelItem(1)->text(0), "4242");
  // Item 8 shows by its name and 4242 by its number.
  EXPECT_EQ(materials->topLevelItem(0)->text(0), "mat");
  auto* filters = Find<QTreeWidget>(u"过滤框");
  EXPECT_EQ(filters->topLevelItem(1)->checkState(0), Qt::Checked);
  EXPECT_EQ(filters->topLevelItem(1)->text(1), "60");
  EXPECT_EQ(filters->topLevelItem(10)->text(1), "9");
  Save();
  EXPECT_EQ(session->settings.material_collection.ToString(),
            ParseJson(R"([[8,true,40],[4242,false,3],[7,true,1]])").ToString());
  const Json rules = ParseJson(FileValue(*session, "制作卷过滤"));
  ASSERT_TRUE(rules.IsObject());
  // One member per row, and the kind the window has no row for is kept.
  EXPECT_EQ(json_object_object_length(rules.get()), 12);
  EXPECT_EQ(rules.Member("99").ToString(), ParseJson("[true,1]").ToString());
  EXPECT_EQ(rules.Member("4").ToString(), ParseJson("[true,60]").ToString());
  // Kind 1 had no rule and is saved as unticked with level 0.
  EXPECT_EQ(rules.Member("1").ToString(), ParseJson("[false,0]").ToString());

  // The editors: add twice, add with nothing chosen (nothing added), delete, modify a level.
  Open();
  materials = Find<QTreeWidget>(u"材料框");
  filters = Find<QTreeWidget>(u"过滤框");
  // 12abc gives a count of 12 to each entry added afterwards.
  Type(Find<QLineEdit>(u"材料数量框"), "12abc");
  // The suit list starts with no item chosen.
  EXPECT_EQ(Find<QComboBox>(u"套装列表框")->currentIndex(), -1);
  Choose(Find<QComboBox>(u"套装列表框"), "suit");
  Click(u"添加材料按钮");
  Click(u"添加材料按钮");
  // After the switch to the material radio, its list has nothing chosen, so this add adds no row.
  Click(u"材料框2");
  Click(u"添加材料按钮");
  ASSERT_EQ(materials->topLevelItemCount(), 5);
  EXPECT_EQ(materials->topLevelItem(3)->text(0), "suit");
  EXPECT_EQ(materials->topLevelItem(4)->text(0), "suit");
  materials->setCurrentItem(materials->topLevelItem(0));
  // Deletes the current row 0, item 8.
  Click(u"删除材料按钮");
  Type(Find<QLineEdit>(u"过滤等级框"), "abc");
  Click(u"修改参数按钮");  // no current row
  filters->setCurrentItem(filters->topLevelItem(0));
  // With row 0 current, its level comes out of the save as 0, which kind 1 already had.
  Click(u"修改参数按钮");
  Save();
  // The two added entries, [7,false,12], come after the two that were kept.
  EXPECT_EQ(session->settings.material_collection.ToString(),
            ParseJson(R"([[4242,false,3],[7,true,1],[7,false,12],[7,false,12]])")
                .ToString());
  EXPECT_EQ(session->settings.scroll_sell_rules.Member("1").ToString(),
            ParseJson("[false,0]").ToString());
  EXPECT_EQ(session->settings.scroll_sell_rules.Member("4").ToString(),
            ParseJson("[true,60]").ToString());
}

TEST_F(SettingsWindowTest, CancelAndCloseStoreNothing) {
  auto a = List("a");
  auto b = List("b");
  // Account a's default record has reconnect ticked; both the close button and 取消 drop the
  // unticked box and write no file.
  for (bool close_button : {false, true}) {
    g_selected_account = 1;
    Open();
    Click(u"重连框");
    if (close_button) window_->close(); else Click(u"取消按钮");
    Flush();
    EXPECT_FALSE(window_);
    EXPECT_EQ(a->settings.auto_reconnect, 1);
    EXPECT_FALSE(FileExists(*a));
  }
  // Reopening fills afresh for the account then selected.
  g_selected_account = 2;
  b->settings.auto_reconnect = 0;
  Open();
  // The title carries the account key of the account the window was opened for.
  EXPECT_EQ(window_->windowTitle(), Q(u"挂机设置-b"));
  EXPECT_FALSE(Find<QCheckBox>(u"重连框")->isChecked());
}

TEST_F(SettingsWindowTest, TheOpenWindowKeepsItsAccount) {
  auto a = List("a");
  auto b = List("b");
  g_selected_account = 1;
  SettingsWindow* first = Open();
  g_selected_account = 2;
  // Open with b selected returns the window already open, still titled for a, and 保存 goes to a
  // only.
  EXPECT_EQ(Open(), first);
  EXPECT_EQ(window_->windowTitle(), Q(u"挂机设置-a"));
  Type(Find<QLineEdit>(u"主线体力框"), "77");
  Save();
  EXPECT_EQ(a->settings.main_mission_energy_reserve, 77);
  EXPECT_EQ(FileValue(*a, "主线体力"), "77");
  EXPECT_NE(b->settings.main_mission_energy_reserve, 77);
  EXPECT_FALSE(FileExists(*b));
}

TEST_F(SettingsWindowTest, TheMainWindowsCommandsOpenItOnceForItsAccount) {
  InstallSettingsWindow();
  auto a = List("a");
  auto b = List("b");  // the current row
  g_selected_account = 1;
  MainWindow main;
  // The menu command opens the window for the selected account a, as a child of the main window.
  main.OnSettingsMenu();
  window_ = CurrentSettingsWindow();
  ASSERT_TRUE(window_);
  EXPECT_EQ(window_->parentWidget(), &main);
  EXPECT_TRUE(window_->isVisible());
  // The button selects account 2, the current row, but the open window keeps a, and its save
  // touches a only.
  main.OnSettingsButton();
  EXPECT_EQ(g_selected_account, 2);
  EXPECT_EQ(CurrentSettingsWindow(), window_);
  EXPECT_EQ(window_->windowTitle(), Q(u"挂机设置-a"));
  Type(Find<QLineEdit>(u"主线体力框"), "77");
  Save();
  EXPECT_EQ(a->settings.main_mission_energy_reserve, 77);
  EXPECT_NE(b->settings.main_mission_energy_reserve, 77);
  EXPECT_FALSE(FileExists(*b));
  g_open_settings_window = nullptr;
}

TEST_F(SettingsWindowTest, ARemovedAccountIsNotSaved) {
  enum When { kDuringItsWait, kAfterIt, kAfterARelogin };
  for (When when : {kDuringItsWait, kAfterIt, kAfterARelogin}) {
    ReleaseAllSessions();
    boxes_.shown.clear();
    auto a = List("a");
    Open();
    Type(Find<QLineEdit>(u"主线体力框"), "77");
    if (when == kDuringItsWait) {
      // The save is pressed while the removal waits its second.
      QTimer::singleShot(0, window_, [this] { Save(); });
      RemoveAccount(1);
    } else {
      RemoveAccount(1);
      // A new session with the same key does not become the window's account.
      if (when == kAfterARelogin) List("a");
      Save();
    }
    // Every timing gives the no-account prompt, keeps the window open and leaves the removed
    // record and its file untouched; the window is deleted by hand before the next round.
    EXPECT_EQ(boxes_.shown.back().text, "请选择当前角色") << when;
    EXPECT_TRUE(window_) << when;
    EXPECT_NE(a->settings.main_mission_energy_reserve, 77) << when;
    EXPECT_FALSE(FileExists(*a)) << when;
    delete window_;
  }
}

TEST_F(SettingsWindowTest, AnAccountBeingRemovedIsNoAccount) {
  List("a");
  // Open runs from a zero timer while RemoveAccount waits, so the window opens on an account being
  // removed and treats it as none: the prompt, the bare title and no LiveAccount.
  QTimer::singleShot(0, [this] { Open(); });
  RemoveAccount(1);
  ASSERT_TRUE(window_);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"请选择当前角色/64/提示"});
  EXPECT_EQ(window_->windowTitle(), Q(u"挂机设置"));
  EXPECT_EQ(window_->LiveAccount(), nullptr);
}

TEST_F(SettingsWindowTest, AFileThatCannotBeWrittenIsReported) {
  auto session = List("acc");
  // A plain file where the 脚本 folder belongs stops the settings file from being written.
  QFile blocker(RunDirPath({"脚本"}));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  Open();
  Type(Find<QLineEdit>(u"主线体力框"), "77");
  Save();
  // The failure comes with icon value 48, the window stays open, and the record keeps its 100
  // rather than the typed 77.
  EXPECT_EQ(Boxes(), std::vector<std::string>{"保存失败，设置文件无法写入！/48/提示"});
  EXPECT_TRUE(window_);
  // The automation goes on with what the file holds.
  EXPECT_EQ(session->settings.main_mission_energy_reserve, 100);
  // With the blocker gone, the same window saves and closes.
  ASSERT_TRUE(QFile::remove(RunDirPath({"脚本"})));
  Save();
  EXPECT_EQ(boxes_.shown.back().text, "保存完成！");
  EXPECT_FALSE(window_);
  EXPECT_EQ(FileValue(*session, "主线体力"), "77");
}

TEST_F(SettingsWindowTest, ASaveAfterTheDataFolderWasRemovedFails) {
  auto session = List("acc");
  Open();
  Type(Find<QLineEdit>(u"主线体力框"), "77");
  const QString home = RunDirectory();
  // The run directory is removed while the window is open, so the save fails; the folder is not
  // made again and the record is kept.
  ASSERT_TRUE(QDir(home).removeRecursively());
  Save();
  EXPECT_EQ(Boxes(), std::vector<std::string>{"保存失败，设置文件无法写入！/48/提示"});
  EXPECT_FALSE(QFileInfo::exists(home));
  EXPECT_EQ(session->settings.main_mission_energy_reserve, 100);
}

// The hot key is registered at once, but "set" is said only once the file holds it.
TEST_F(SettingsWindowTest, AHotKeyWhoseFileCannotBeWrittenIsNotSaidToBeSet) {
  FakeHotKeyRegistrar keys;
  auto session = List("acc");
  Open();
  QFile blocker(RunDirPath({"脚本"}));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  const struct {
    const char16_t* key;
    int registered;
  } cases[] = {{u"F5", 5}, {u"无", 0}, {u"无", 0}};
  for (const auto& c : cases) {
    boxes_.shown.clear();
    Choose(Find<QComboBox>(u"热键组合框"), Q(c.key));
    Click(u"热键_确定按钮");
    EXPECT_EQ(Boxes(), std::vector<std::string>{"保存失败，设置文件无法写入！/48/提示"})
        << Q(c.key).toStdString();
    EXPECT_EQ(keys.registered_index, c.registered);
  }
  EXPECT_FALSE(FileExists(*session));
}

// A file edited elsewhere (UTF-8 with or without its mark, CR line ends, a value in quotes) is
// shown as it stands; after the save that adds what it lacked, 保存 without a change keeps its
// bytes.
TEST_F(SettingsWindowTest, AnUntouchedSaveKeepsAFileEditedElsewhere) {
  // Copies a UTF-8 literal's bytes into a std::string unchanged.
  auto u8 = [](std::u8string_view t) {
    return std::string(reinterpret_cast<const char*>(t.data()), t.size());
  };
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"UTF-8", u8(u8"[基本设置]\n自动重连=假\n仙桃剩余=2\n送花玩家=\" 小明 \"\n")},
      {"UTF-8 with mark", "\xEF\xBB\xBF" + u8(u8"[基本设置]\r\n自动重连=假\r\n仙桃剩余=2\r\n"
                                             u8"送花玩家=\" 小明 \"\r\n")},
      {"GBK, CR", "[基本设置]\r自动重连=假\r仙桃剩余=2\r送花玩家=\" 小明 \"\r"},
  };
  for (const auto& c : cases) {
    ReleaseAllSessions();
    auto session = List("acc");
    QDir().mkpath(RunDirPath({"脚本"}));
    const QString path = AccountSettingsFilePath(*session);
    ASSERT_TRUE(WriteFileAtomically(path, c.bytes));
    LoadAccountSettings(*session);
    Open();
    EXPECT_FALSE(Find<QCheckBox>(u"重连框")->isChecked()) << c.name;
    EXPECT_EQ(Find<QComboBox>(u"仙桃剩余框")->currentIndex(), 2) << c.name;
    EXPECT_EQ(Find<QLineEdit>(u"送花玩家框")->text(), Q(u" 小明 ")) << c.name;
    Save();
    const std::optional<std::string> saved = ReadFileBytes(path);
    // The first save may add keys but must begin with the file's bytes unchanged; the second save
    // must then leave every byte as it was.
    ASSERT_TRUE(saved && saved->rfind(c.bytes, 0) == 0) << c.name;
    Open();
    Save();
    EXPECT_TRUE(ReadFileBytes(path) == saved) << c.name;
    // The quoted value keeps its spaces in the record.
    EXPECT_EQ(session->settings.flower_target_player, " 小明 ") << c.name;
  }
}

// Material entries and filter kinds the lists cannot show, and elements past those they show,
// stay in the file; a save that changes nothing leaves its bytes as they were.
TEST_F(SettingsWindowTest, WhatTheListsCannotShowIsKept) {
  auto session = List("acc");
  Open();
  // A first save gives a complete file with CR LF line ends, which replace_line relies on to find
  // and cut a key's line.
  Save();
  const QString path = AccountSettingsFilePath(*session);
  std::string file = ReadFileBytes(path).value_or("");
  auto replace_line = [&](const std::string& key, const std::string& line) {
    const size_t at = file.find("\r\n" + key + "=");
    ASSERT_NE(at, std::string::npos) << key;
    // Replaces everything from after the CR LF up to the next CR LF; a key that is absent fails
    // the assertion.
    file.replace(at + 2, file.find("\r\n", at + 2) - at - 2, line);
  };
  // Adds extra elements, an object entry and kind 999, none of which the lists can show.
  replace_line("材料收集", R"(材料收集=[[8,true,40,"x"],[4242, false, 3],{"a":1}])");
  replace_line("制作卷过滤",
               R"(制作卷过滤={"1":[false,0],"4":[true,60,7],"6":[false,0],"5":[false,0],)"
               R"("3":[false,0],"21":[false,0],"22":[false,0],"23":[false,0],"25":[false,0],)"
               R"("26":[false,0],"27":[false,0],"999":[true,5]})");
  ASSERT_TRUE(WriteFileAtomically(path, file));
  LoadAccountSettings(*session);

  boxes_.shown.clear();
  Open();
  // The three entries give three rows.
  EXPECT_EQ(Find<QTreeWidget>(u"材料框")->topLevelItemCount(), 3);
  Save();
  EXPECT_EQ(Boxes(), std::vector<std::string>{"保存完成！/64/提示"});
  EXPECT_TRUE(ReadFileBytes(path) == file);

  Open();
  // Unticking row 0 and setting kind 4's level to 50 change only those values; the extra "x" and
  // 7, the object entry and kind 999 all stay.
  Find<QTreeWidget>(u"材料框")->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
  auto* filters = Find<QTreeWidget>(u"过滤框");
  filters->setCurrentItem(filters->topLevelItem(1));
  Type(Find<QLineEdit>(u"过滤等级框"), "50");
  Click(u"修改参数按钮");
  Save();
  EXPECT_EQ(ParseJson(FileValue(*session, "材料收集")).ToString(),
            ParseJson(R"([[8,false,40,"x"],[4242,false,3],{"a":1}])").ToString());
  const Json rules = ParseJson(FileValue(*session, "制作卷过滤"));
  EXPECT_EQ(rules.Member("4").ToString(), ParseJson("[true,50,7]").ToString());
  EXPECT_EQ(rules.Member("999").ToString(), ParseJson("[true,5]").ToString());
  EXPECT_EQ(json_object_object_length(rules.get()), 12);
}

}  // namespace
