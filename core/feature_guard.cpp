/*
 * Claims a feature name in the session's set of running features for a guard's lifetime;
 * FeatureRunning reads that set.
 */
#include "core/feature_guard.h"

#include "core/account_session.h"

FeatureGuard::FeatureGuard(AccountSession& session, std::string_view feature)
    : keep_(session.weak_from_this().lock()), session_(&session), feature_(feature) {
  // Only a guard whose insert added the name erases it, so a second guard for the same name leaves
  // the first one's claim alone.
  held_ = session_->running_features.insert(feature_).second;
}

FeatureGuard::~FeatureGuard() {
  if (held_) session_->running_features.erase(feature_);
}

bool FeatureRunning(const AccountSession& session, std::string_view feature) {
  return session.running_features.find(feature) != session.running_features.end();
}
