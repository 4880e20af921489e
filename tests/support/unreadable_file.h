#pragma once
// An existing file that this thread really cannot read, also when the tests run as root: its
// mode becomes 0200 (write only), and a thread with root's powers gives up, from its effective
// set, the two capabilities that read past a file's mode (CAP_DAC_OVERRIDE and
// CAP_DAC_READ_SEARCH) until the object goes. Capabilities are per thread, so only the test's
// own thread is affected; writing and renaming in a folder of its own stay allowed.
#include <QString>

#include <cstdint>

class ScopedUnreadableFile {
 public:
  explicit ScopedUnreadableFile(const QString& path);
  ~ScopedUnreadableFile();
  ScopedUnreadableFile(const ScopedUnreadableFile&) = delete;
  ScopedUnreadableFile& operator=(const ScopedUnreadableFile&) = delete;

  // Whether a read of the file fails now (check it: the test means nothing otherwise).
  bool Unreadable() const;

 private:
  QString path_;
  bool lowered_ = false;
  uint32_t effective_before_ = 0;
};
