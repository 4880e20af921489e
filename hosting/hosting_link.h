#pragma once
// The one link of the program to the chosen hosting server: the choice of server, the frames
// "STA" + RC4(frame key, body) + "END" in both directions, and the receive side that cuts
// frames from the stream and hands each reply, one at a time, to the reply table.
//
// The keys are settings of "Velmora.ini", section "服务" (read when they are needed):
//   托管帧密钥  the outer layer's key, both directions; "HornPaz" when missing or empty
//   托管字母表  the alphabet of the scrambled addresses in "DODozove.ini"; the default
//              alphabet when missing or not 62 distinct printable ASCII characters
// The cipher keeps the link readable by the hosting server, not secret: the keys are fixed and
// every frame starts the same keystream.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

inline constexpr char kDefaultHostingFrameKey[] = "HornPaz";
// An unfinished frame longer than this is dropped.
inline constexpr size_t kMaxHostingFrameBytes = 64 * 1024;
// Replies waiting for their turn; more are dropped.
inline constexpr size_t kMaxQueuedHostingReplies = 100;

// The settings, each falling back to its default with one log line for a value it cannot use.
std::string HostingFrameKeySetting();
std::string HostingAlphabetSetting();

// The user chose entry `index` of "托管服务器框", whose text is `name`. Entry 0 (no server)
// changes nothing. Otherwise the section `name` of "DODozove.ini" in the current directory gives
// the host and port; a section that gives no usable address clears both and says so. Choosing
// another server closes an open link, so that the next command goes to the new one.
void SelectHostingServer(int index, std::string_view name);

// 1 when the link is up or comes up (the connect gives up after 15 s); 0, with the box
// "连接托管服务器失败", when it fails.
int32_t ConnectHostingServer();

// Connects when needed, then sends command "@#$" game code "@#$" payload as one frame, the
// payload enciphered with inner_key when use_inner_key is 1 and the key is not empty. 1 sent.
int32_t SendHostingMessage(std::string_view command, std::string_view payload,
                           std::string_view inner_key, int32_t use_inner_key);

// Takes one arrival into `buffer` and returns the bodies (still enciphered, without the marks)
// of every frame it completes, in order. An arrival that begins with "STA" replaces an
// unfinished frame; bytes before a "STA" are dropped; a frame ends at the first "END" that the
// buffer's end or a "STA" follows. oversize is set when an unfinished frame was dropped for its
// length.
std::vector<std::string> CutHostingFrames(std::string& buffer, std::string_view arrival,
                                          bool* oversize = nullptr);

// A reply body as it came off the wire: false when it does not split into exactly two parts.
bool DecodeHostingReply(std::string_view enciphered_body, std::string_view frame_key,
                        std::string* command, std::string* payload);

// The data of the link: kept, and cut into frames from the event loop; the replies are queued
// and handled one at a time, each finished (its box closed) before the next begins.
void OnHostingData(std::string_view bytes);
// The peer or the network closed the link.
void OnHostingDisconnected();

// A hand-over's wait for the server's answer. The first reply cut from bytes that arrive after
// the wait began answers it: "suc_login" and "suc2_login" accept the account, any other reply
// refuses it and is reported as the hand-over's failure (ReportRefusedHandOver) in its turn
// among the replies. A close of the link before that ends the wait without an answer.
enum class HandOverAnswer { kWaiting, kAccepted, kRefused, kLinkClosed };
struct HandOverWait {
  std::string account_key;
  HandOverAnswer answer = HandOverAnswer::kWaiting;
};
// Call right after the "login2" went out. One wait at a time: the link's replies do not say
// which request they answer. The wait lasts while the caller holds it.
std::shared_ptr<HandOverWait> ExpectHandOverAnswer(std::string account_key);
// A wait is held and not yet answered.
bool HandOverAwaitingAnswer();

// Closes the link and forgets buffered bytes and queued replies (program end, tests).
void ResetHostingLink();
