// What a game server sends on an account's link is outside bytes: cutting it into frames and
// handing them to the reply handlers must never crash or hang, however the bytes are split.
// The first byte of the input sets the size of the arrivals the rest is cut into.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/account_session.h"
#include "core/protocol.h"
#include "core/reply_dispatch.h"
#include "replies/reply_routes.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitCodecNames();
  LoadProtocolTables();
  RegisterReplyDispatchers();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t chunk = data[0] % 32 + 1;
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  // A session without host: handlers that would send a request are refused at once.
  AccountSession session;
  session.connection.link_state = "online";
  session.connection.player_id = "812";
  while (!rest.empty()) {
    const size_t n = rest.size() < chunk ? rest.size() : chunk;
    session.connection.receive_buffer.append(rest.substr(0, n));
    rest.remove_prefix(n);
    CutReplyFrames(session);
  }
  return 0;
}
