#pragma once
// One pass of one feature per account at a time. A routine takes the guard first and returns at
// once when it is not held: a second start of the same feature for the same account (a timer,
// a push, a nested cycle) then does nothing while the first runs.
//
//   FeatureGuard guard(session, "world_boss");
//   if (!guard) return;
//
// The guard keeps a shared session alive and releases its feature on every way out, a removed
// session included.
#include <memory>
#include <string>
#include <string_view>

struct AccountSession;

class FeatureGuard {
 public:
  FeatureGuard(AccountSession& session, std::string_view feature);
  ~FeatureGuard();
  FeatureGuard(const FeatureGuard&) = delete;
  FeatureGuard& operator=(const FeatureGuard&) = delete;

  explicit operator bool() const { return held_; }

 private:
  std::shared_ptr<AccountSession> keep_;
  AccountSession* session_;
  std::string feature_;
  bool held_ = false;
};

// Whether a pass of the feature runs for the session now.
bool FeatureRunning(const AccountSession& session, std::string_view feature);
