#pragma once
// An account's game socket as the session holds it: attached with its handlers, connected,
// detached. What a close by the peer leads to belongs to the link above (link/game_link.h),
// which installs it as the closed handler.
#include <cstdint>
#include <string_view>

struct AccountSession;

// Gives the session a fresh game socket tagged with its account key, whose data go to the
// receive path (core/reply_dispatch.h) and whose close by the peer or the network goes to
// the closed handler. An earlier socket is released first, its handlers removed before it is
// disconnected, so it raises nothing any more. 0, with nothing changed, for a session that is
// not shared.
int32_t AttachGameSocket(AccountSession& session);

// Removes the handlers of the session's socket, disconnects it and lets it go.
void DetachGameSocket(AccountSession& session);

// Hands the link that `from` opened to `to`: `to` lets its own socket go (as DetachGameSocket),
// takes over from's socket, whose events reach `to` from now on, and receives the bytes that
// arrived on it and were not cut yet. `from` is left without a socket. 0, with nothing changed,
// when `to` is not shared or `from` has no socket.
int32_t MoveGameSocket(AccountSession& to, AccountSession& from);

// Connects the session's socket (the connect blocks until it is up or has failed). The receive
// buffer is emptied first: bytes of an earlier link never join frames of this one. false when
// the session has no socket or the connect failed.
bool ConnectGameSocket(AccountSession& session, std::string_view host, int port);

// The routine a close by the peer or the network leads to, posted from the socket's handler
// and run in a fiber of its own.
void SetGameLinkClosedHandler(void (*handler)(AccountSession& session));
