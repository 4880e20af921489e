/*
 * Decides whether a routine may still work on its session, and waits while processing events. Each
 * wait checks Gone before it starts, as its stop condition and again after it ends. keep_ holds a
 * shared session alive, and stop_requested_ adds an owner's stop to the checks.
 */
#include "core/session_ref.h"

#include <utility>

#include "core/account_session.h"
#include "platform/wait_pumping.h"

// lock() gives an empty keep_ for a session no shared_ptr owns, so only the raw pointer remains.
SessionRef::SessionRef(AccountSession& session)
    : keep_(session.weak_from_this().lock()), session_(&session) {}

SessionRef::SessionRef(std::shared_ptr<AccountSession> session)
    : keep_(std::move(session)), session_(keep_.get()) {}

SessionRef::SessionRef(AccountSession& session, std::function<bool()> stop_requested)
    : SessionRef(session) {
  stop_requested_ = std::move(stop_requested);
}

bool SessionRef::Gone() const {
  return session_ == nullptr || session_->removed || IsQuitting() ||
         (stop_requested_ && stop_requested_());
}

bool SessionRef::Wait(int milliseconds) const {
  if (Gone()) return false;
  WaitPumpingUntil([this] { return Gone(); }, milliseconds);
  // Checked again, so a session removed during the wait gives false even when the full time
  // passed.
  return !Gone();
}

bool SessionRef::WaitUntil(const std::function<bool()>& done, int timeout_ms) const {
  if (Gone()) return false;
  // With an empty done, only Gone or the time-out ends the wait.
  bool finished = WaitPumpingUntil([&] { return Gone() || (done && done()); }, timeout_ms);
  return finished && !Gone();
}
