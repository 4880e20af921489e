// Qt's own texts in the program's language: the standard buttons of its message boxes.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>

#include <utility>

#include "platform/message_box.h"
#include "platform/qt_translations.h"
#include "tests/support/test_support.h"
#include "ui/widget_message_box.h"

namespace {

// The destructor clears the message-box presenter. It also removes and deletes every QTranslator
// owned by the application, so the next test starts again with Qt's built-in English texts.
class QtTranslationsTest : public ::testing::Test {
 protected:
  ~QtTranslationsTest() override {
    MessageBox::SetPresenter(nullptr);
    for (QTranslator* translator : QCoreApplication::instance()->findChildren<QTranslator*>()) {
      QCoreApplication::removeTranslator(translator);
      delete translator;
    }
  }

  // The OK and Cancel buttons of a box the program asks the user with.
  static std::pair<QString, QString> AskingBoxButtons() {
    // This must run before Show, so that MessageBox::Show opens a QMessageBox.
    InstallWidgetMessageBoxes();
    std::pair<QString, QString> texts;
    // Show blocks in the modal box's event loop. This zero-delay timer runs inside that loop,
    // reads both button texts and clicks Cancel, which lets Show return.
    QTimer::singleShot(0, [&texts] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      texts = {box->button(QMessageBox::Ok)->text(), box->button(QMessageBox::Cancel)->text()};
      box->button(QMessageBox::Cancel)->click();
    });
    MessageBox::Show(Gbk(u8"确定要退出吗？"), Gbk(u8"提示"), MessageIcon::kQuestion,
                     MessageButtons::kOkCancel);
    return texts;
  }
};

TEST_F(QtTranslationsTest, TheProgramsBoxesAnswerInChinese) {
  ASSERT_TRUE(InstallQtTranslations()) << "Qt's translations are missing (scripts/setup installs "
                                          "qt6-translations-l10n)";
  const auto [ok, cancel] = AskingBoxButtons();
  EXPECT_EQ(ok, QStringLiteral(u"确定"));
  EXPECT_EQ(cancel, QStringLiteral(u"取消"));
}

// With a folder that holds no translation files, the install reports failure and the buttons keep
// Qt's English.
TEST_F(QtTranslationsTest, WithoutTheFilesTheBoxesStayEnglish) {
  QTemporaryDir empty;
  EXPECT_FALSE(InstallQtTranslations(empty.path()));
  const auto [ok, cancel] = AskingBoxButtons();
  EXPECT_EQ(ok, QStringLiteral("OK"));
  EXPECT_EQ(cancel, QStringLiteral("Cancel"));
}

}  // namespace
