#pragma once
// An account's game socket and the events it raises.
//
// The socket's handlers hold a weak reference to their session object, never only its account
// key: a late event of a released socket, or of a removed session, reaches nobody, and a new
// session of the same account is never mistaken for the old one. A session therefore needs to
// be shared (owned by a std::shared_ptr, as every session of g_sessions is) before it gets a
// socket; the login paths connect the session that AddSession stored, not their own record.
#include <cstdint>
#include <string_view>

struct AccountSession;

// Gives the session a fresh game socket tagged with its account key, whose data go to the
// receive path (core/reply_dispatch.h) and whose close by the peer or the network goes to
// OnGameSocketClosed. An earlier socket is released first, its handlers removed before it is
// disconnected, so it raises nothing any more. 0, with nothing changed, for a session that is
// not shared.
int32_t AttachGameSocket(AccountSession& session);

// Removes the handlers of the session's socket, disconnects it and lets it go.
void DetachGameSocket(AccountSession& session);

// Connects the session's socket (the connect blocks until it is up or has failed). The receive
// buffer is emptied first: bytes of an earlier link never join frames of this one. false when
// the session has no socket or the connect failed.
bool ConnectGameSocket(AccountSession& session, std::string_view host, int port);

// The peer or the network closed the session's link: logs the account key followed by
// ":断开连接" as a line without key, sets the link state "offline" and the account's row
// "连接断开". A removed session gets the line only. Does not reconnect.
void OnGameSocketClosed(AccountSession& session);
