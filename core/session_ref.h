#pragma once
// A routine's hold on a session across waits. Every wait processes events, and any handler run
// inside it may remove the session (the user leaves the game, a login fails) or the program may
// begin to quit. The waits below return false as soon as that happened, and the routine then
// returns at once without touching the session again. The session's memory stays valid while
// the SessionRef lives, so a late read is harmless, but a gone session must not be worked on.
//
//   SessionRef ref(session);
//   if (!ref.WaitUntil([&] { return session.connection.wait_countdown == 0; }, 10000)) return 0;
#include <functional>
#include <memory>

struct AccountSession;

class SessionRef {
 public:
  SessionRef() = default;
  // A listed session is shared, so it outlives its removal while this ref exists; a session the
  // caller owns itself (a login's own record) is only pointed at, and only quitting ends it.
  explicit SessionRef(AccountSession& session);
  explicit SessionRef(std::shared_ptr<AccountSession> session);
  // A routine that its owner can end between two requests (the quest-only mode's pass): once
  // stop_requested() holds the session counts as gone for it, and its waits end.
  SessionRef(AccountSession& session, std::function<bool()> stop_requested);

  // Removed from the account list, never set, the program is quitting, or the stop asked for.
  bool Gone() const;

  AccountSession* get() const { return session_; }
  AccountSession& operator*() const { return *session_; }
  AccountSession* operator->() const { return session_; }

  // Waits `milliseconds` processing events; returns early, with false, when the session is gone.
  bool Wait(int milliseconds) const;
  // Waits until done() holds: true then; false on time-out or when the session is gone.
  bool WaitUntil(const std::function<bool()>& done, int timeout_ms) const;

 private:
  std::shared_ptr<AccountSession> keep_;
  AccountSession* session_ = nullptr;
  std::function<bool()> stop_requested_;
};
