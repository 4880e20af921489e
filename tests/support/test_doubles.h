#pragma once
// Stand-ins for the program's outside edges (run directory, wait clock, log box, message boxes,
// hot-key registrar), header-only so that any test can take what it needs.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/account_log.h"
#include "platform/hot_key.h"
#include "platform/message_box.h"
#include "platform/wait_pumping.h"

// A fresh, empty run directory for the lifetime of the object.
class ScopedRunDirectory {
 public:
  ScopedRunDirectory() : old_(qgetenv("VELMORA_HOME")) {
    setenv("VELMORA_HOME", dir_.path().toUtf8().constData(), 1);
  }
  ~ScopedRunDirectory() { setenv("VELMORA_HOME", old_.constData(), 1); }
  QString path() const { return dir_.path(); }

 private:
  QByteArray old_;
  QTemporaryDir dir_;
};

// Every reading of the clock moves it on by step_ms, so a long wait takes a handful of event
// loop slices of real time.
class SteppingWaitClock : public WaitClock {
 public:
  explicit SteppingWaitClock(int64_t step_ms) : step_ms_(step_ms) { SetWaitClock(this); }
  ~SteppingWaitClock() override { SetWaitClock(nullptr); }
  int64_t NowMs() override { return now_ += step_ms_; }
  int64_t now() const { return now_; }

 private:
  int64_t step_ms_;
  int64_t now_ = 0;
};

// Collects the log lines; installed for its lifetime.
class RecordingLogBox : public LogBox {
 public:
  explicit RecordingLogBox(bool write_file = false) : write_file_(write_file) { SetLogBox(this); }
  ~RecordingLogBox() override { SetLogBox(nullptr); }
  void AppendLogLines(std::string_view lines) override { text += lines; }
  bool WriteLogFileTicked() const override { return write_file_; }
  void set_write_file(bool on) { write_file_ = on; }
  // The logged messages, each without its time stamp and account key (18 bytes).
  std::vector<std::string> Messages() const {
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
      const size_t end = std::min(text.find("\r\n", at), text.size());
      lines.push_back(end >= at + 18 ? text.substr(at + 18, end - at - 18) : std::string());
      at = end + 2;
    }
    return lines;
  }
  // The same, emptying the record.
  std::vector<std::string> TakeMessages() {
    std::vector<std::string> lines = Messages();
    text.clear();
    return lines;
  }
  // The same, checking that every line names the account `key` after its time stamp.
  std::vector<std::string> TakeMessagesOf(std::string_view key) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
      const size_t end = std::min(text.find("\r\n", at), text.size());
      const std::string line = text.substr(at, end - at);
      EXPECT_EQ(line.substr(11, key.size()), key) << line;
      lines.push_back(line.size() > 11 + key.size() ? line.substr(11 + key.size()) : "");
      at = end + 2;
    }
    text.clear();
    return lines;
  }
  std::string text;

 private:
  bool write_file_;
};

// Answers every message box with `answer` and keeps what it was asked.
class RecordingMessageBoxes {
 public:
  explicit RecordingMessageBoxes(MessageAnswer answer = MessageAnswer::kOk) {
    MessageBox::SetPresenter([this, answer](const MessageRequest& r) {
      shown.push_back(r);
      return answer;
    });
  }
  ~RecordingMessageBoxes() { MessageBox::SetPresenter(nullptr); }
  std::vector<MessageRequest> shown;
};

// Hands out ids and remembers which keys are registered; refuse makes the next Register fail.
class FakeHotKeyRegistrar : public HotKeyRegistrar {
 public:
  FakeHotKeyRegistrar() { SetHotKeyRegistrar(this); }
  ~FakeHotKeyRegistrar() override { SetHotKeyRegistrar(nullptr); }
  int Register(int index) override {
    calls.push_back("register F" + std::to_string(index));
    if (refuse) return 0;
    registered_index = index;
    return ++last_id;
  }
  bool Unregister(int id) override {
    calls.push_back("unregister " + std::to_string(id));
    if (refuse_release) return false;
    if (id == last_id) registered_index = 0;
    return true;
  }
  bool refuse = false;
  bool refuse_release = false;
  int last_id = 100;
  int registered_index = 0;
  std::vector<std::string> calls;
};
