#pragma once
// The small window in which the user enters the HTTP proxy (g_proxy) for the run.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class ProxyWindow : public QDialog {
  Q_OBJECT

 public:
  explicit ProxyWindow(QWidget* parent = nullptr);

  // Fills the address boxes from g_proxy; the user and password boxes start empty.
  void OnProxyWindowCreated();
  // Stores the boxes into g_proxy and confirms; the password is never shown.
  void SetProxy();

 private:
  QLabel* captions_;
  QLineEdit* ip_box_;
  QLineEdit* port_box_;
  QLineEdit* user_box_;
  QLineEdit* password_box_;
  QPushButton* set_button_;
};
