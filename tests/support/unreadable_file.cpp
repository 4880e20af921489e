/*
 * Makes a file unreadable for the calling thread. The constructor sets the mode to owner-write
 * only, then, when the thread's effective set holds either capability that reads past a mode,
 * clears both with capset. The destructor puts the saved effective set back and restores owner
 * read and write. GetCaps and SetCaps use the version-3 header with pid 0, which is the calling
 * thread, and the two-element data array that version needs.
 */
#include "tests/support/unreadable_file.h"

#include <QFile>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr uint32_t kReadPastMode =
    (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

bool GetCaps(__user_cap_data_struct (&data)[2]) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return syscall(SYS_capget, &header, data) == 0;
}

bool SetCaps(__user_cap_data_struct (&data)[2]) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

ScopedUnreadableFile::ScopedUnreadableFile(const QString& path) : path_(path) {
  QFile::setPermissions(path_, QFileDevice::WriteOwner);
  __user_cap_data_struct data[2] = {};
  // Without either capability the mode alone denies the read, so nothing is lowered and lowered_
  // stays false.
  if (!GetCaps(data) || (data[0].effective & kReadPastMode) == 0) return;
  // Only element 0 is touched because both capability numbers are below 32.
  effective_before_ = data[0].effective;
  data[0].effective &= ~kReadPastMode;
  lowered_ = SetCaps(data);
}

ScopedUnreadableFile::~ScopedUnreadableFile() {
  if (lowered_) {
    __user_cap_data_struct data[2] = {};
    if (GetCaps(data)) {
      data[0].effective = effective_before_;
      SetCaps(data);
    }
  }
  QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

bool ScopedUnreadableFile::Unreadable() const {
  QFile file(path_);
  // The file must still exist, so a missing file does not count as unreadable.
  return QFile::exists(path_) && !file.open(QIODevice::ReadOnly);
}
