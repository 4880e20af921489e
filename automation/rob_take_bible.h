#pragma once
// One pass of robbing escorts for an account: the escort panel opened afresh, the details of
// escorts not known yet, the first escort the settings allow robbed, the panel left open while
// more robberies are possible (the server then pushes new escorts).

struct AccountSession;

// The feature name a running pass holds for its account; the new-escort push only appends while
// it is held.
inline constexpr char kRobTakeBibleFeature[] = "rob_take_bible";

void RunRobTakeBible(AccountSession& session);
