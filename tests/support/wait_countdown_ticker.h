#pragma once
// The part of the program's one-second timer that request waits need: each tick lowers the
// wait countdown and every routine's reply wait of every listed session by one while above 0. Tests choose the tick's
// period, so a wait of 10 "seconds" can take a fraction of a real second.
#include <QTimer>

#include "core/account_list.h"
#include "core/request_routine.h"

class WaitCountdownTicker {
 public:
  explicit WaitCountdownTicker(int period_ms) {
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { Tick(); });
    timer_.start(period_ms);
  }
  // How many waits ran out (were counted down to 0 by a tick) so far.
  int expired() const { return expired_; }

 private:
  void Tick() {
    for (const auto& session : g_sessions) {
      int32_t& left = session->connection.wait_countdown;
      if (left > 0 && --left == 0) ++expired_;
      CountReplyWaitsDown(*session);
    }
  }

  QTimer timer_;
  int expired_ = 0;
};
