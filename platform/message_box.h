#pragma once
// Message boxes that any part of the program can raise, and that tests answer in advance.
// Core code raises them through MessageBox::Show without knowing about widgets; the user
// interface installs the presenter that shows a real box. Texts are GBK.
#include <functional>
#include <string>
#include <string_view>

enum class MessageIcon { kNone = 0, kError = 16, kQuestion = 32, kWarning = 48, kInformation = 64 };
enum class MessageButtons { kOk, kOkCancel };
enum class MessageAnswer { kOk, kCancel };

struct MessageRequest {
  std::string text;
  std::string title;
  MessageIcon icon = MessageIcon::kInformation;
  MessageButtons buttons = MessageButtons::kOk;
};

class MessageBox {
 public:
  using Presenter = std::function<MessageAnswer(const MessageRequest&)>;

  // Shows the box and returns the answer. A box closed without a choice answers Cancel (OK when
  // OK is its only button). Without a presenter the box is not shown and gets that same answer.
  static MessageAnswer Show(std::string_view text, std::string_view title,
                            MessageIcon icon = MessageIcon::kInformation,
                            MessageButtons buttons = MessageButtons::kOk);

  // The user interface installs the widget presenter; an empty one removes it.
  static void SetPresenter(Presenter presenter);

  // Tests: the next box gets this answer without reaching the presenter.
  static void SetNextAnswer(MessageAnswer answer);
};
