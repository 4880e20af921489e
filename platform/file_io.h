#pragma once
// Whole-file reads and atomic whole-file writes. A write goes to a temporary file beside the
// target, is flushed to disk and then renamed over it, so a failed or interrupted write leaves
// the old file as it was.
#include <QString>

#include <optional>
#include <string>
#include <string_view>

// The bytes of a file; nullopt when it cannot be read (missing, a folder, no permission).
std::optional<std::string> ReadFileBytes(const QString& path);

// The permission bits of a file the write creates; a file that is replaced keeps its own.
enum class FileAccess {
  kKeepOrDefault,  // the default (0666 less the umask)
  kOwnerOnly,      // readable and writable by its owner only (0600)
};

// Replaces the file's content with bytes. Returns false, leaving the file untouched, on failure;
// a file without any write bit counts as one the user keeps from change and is not replaced.
// The temporary file is "<name>.tmp-<pid>"; those that earlier writes of the same file left
// behind when their process died are removed.
// A symbolic link stays: its final target is the file replaced, the temporary file beside it.
// A link to nothing is not replaced (false).
bool WriteFileAtomically(const QString& path, std::string_view bytes,
                         FileAccess access = FileAccess::kKeepOrDefault);

// The same for every file of the folder: each "<name>.tmp-<pid>" whose process is gone.
void RemoveDeadTempFilesIn(const QString& folder);

// Appends bytes at the end of a file, creating it when missing.
bool AppendToFile(const QString& path, std::string_view bytes);
