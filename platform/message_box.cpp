/*
 * Routes every box to one process-wide presenter, with a one-shot test answer taking precedence
 * over it.
 */
#include "platform/message_box.h"

#include <optional>

namespace {
MessageBox::Presenter g_presenter;
std::optional<MessageAnswer> g_next_answer;
}  // namespace

MessageAnswer MessageBox::Show(std::string_view text, std::string_view title, MessageIcon icon,
                               MessageButtons buttons) {
  // A preset answer is used once and cleared, so only the very next box gets it, whatever its
  // buttons.
  if (g_next_answer) {
    MessageAnswer answer = *g_next_answer;
    g_next_answer.reset();
    return answer;
  }
  MessageAnswer unanswered =
      buttons == MessageButtons::kOk ? MessageAnswer::kOk : MessageAnswer::kCancel;
  if (!g_presenter) return unanswered;
  return g_presenter(MessageRequest{std::string(text), std::string(title), icon, buttons});
}

void MessageBox::SetPresenter(Presenter presenter) { g_presenter = std::move(presenter); }

void MessageBox::SetNextAnswer(MessageAnswer answer) { g_next_answer = answer; }
