#pragma once
// A folder on a full disk, for real: a small tmpfs mounted over it in a mount namespace of the
// test thread's own, so nothing outside the test sees it (mount namespaces are per thread after
// unshare; the tests run as root). Fill() takes the space that is left, so the next write of
// any size fails with ENOSPC, also for root. Files of the folder from before are hidden while it
// is mounted. Without the rights to mount, Mounted() is false and the test skips.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

class ScopedFullFolder {
 public:
  explicit ScopedFullFolder(const QString& folder, int kilobytes = 64)
      : folder_(QFile::encodeName(folder)) {
    if (!OwnMountNamespace()) return;
    const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k";
    mounted_ = ::mount("tmpfs", folder_.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                       options.constData()) == 0;
  }
  ~ScopedFullFolder() {
    if (mounted_) ::umount2(folder_.constData(), MNT_DETACH);
  }
  ScopedFullFolder(const ScopedFullFolder&) = delete;
  ScopedFullFolder& operator=(const ScopedFullFolder&) = delete;

  bool Mounted() const { return mounted_; }

  // Writes a filler file until the disk is full; true when it is.
  bool Fill() {
    const QByteArray filler = folder_ + "/filler";
    const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const QByteArray block(4096, 'x');
    bool full = false;
    for (;;) {
      if (::write(fd, block.constData(), static_cast<size_t>(block.size())) < 0) {
        full = errno == ENOSPC;
        break;
      }
    }
    // A page may still be partly free: fill it byte by byte.
    while (full && ::write(fd, "x", 1) == 1) {
    }
    ::close(fd);
    return full;
  }
  // Gives the space back.
  void Free() { ::unlink((folder_ + "/filler").constData()); }

 private:
  static bool OwnMountNamespace() {
    thread_local bool own = ::unshare(CLONE_NEWNS) == 0 &&
                            // Or the mount would reach the namespace the test was started in.
                            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return own;
  }

  QByteArray folder_;
  bool mounted_ = false;
};
