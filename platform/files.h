#pragma once
// File operations whose exact behaviour matters for keeping game files and the
// session token intact: durable writes, partial files, link-safe walks and deletes.
#include "platform/error.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class FileAccess {
    shared,      // 0644: others may read
    ownerOnly,   // 0600, or an owner-only access list on Windows
    executable,  // exactly 0755: others may read and run it
};

// Writes `content` to a fresh temporary name beside `target`, flushes it to disk
// and renames it over `target`: readers see the old file or the whole new one.
Result<void> writeFileDurably(const std::filesystem::path& target, std::string_view content,
                              FileAccess access);

// The temporary name writeFileDurably gives the content beside `target` before
// the rename: "<target>.tmp<process id>-<counter>".
std::filesystem::path durableTemporaryName(const std::filesystem::path& target,
                                           unsigned long processId);

// The target of `name` when it is such a temporary name: a write in progress
// that a clean-up must leave alone.
std::optional<std::filesystem::path> durableTargetOf(const std::filesystem::path& name);

// The process that gave such a temporary name, none for other names.
std::optional<unsigned long> durableWriterOf(const std::filesystem::path& name);

unsigned long currentProcessId();

// Removes the temporary names in `dir` (not below it) whose writer has ended:
// a process killed between its write and its rename leaves them, holding what
// the target holds (a session token, say). Call it while this process writes
// nothing there. With `target`, only the temporaries of that one file name go
// (a folder the launcher does not own).
void removeLeftoverTemporaries(const std::filesystem::path& dir,
                               const std::filesystem::path& target = {});

// The whole content of a small file. Opened so that a writer may rename a new
// version over it meanwhile (Windows otherwise refuses that rename).
Result<std::string> readWholeFile(const std::filesystem::path& path);

// Creates `dir` and its missing parents, each with permission 0755. An existing
// directory (or link to one) is success.
Result<void> createDirectories(const std::filesystem::path& dir);

// A file being written from the start (created, or cut to length 0), never
// writable by others whatever the umask: shared or program (0644 or 0755) on
// POSIX; on Windows it inherits the folder's rights.
class OutputFile {
public:
    static Result<OutputFile> create(const std::filesystem::path& path,
                                     FileAccess access = FileAccess::shared);
    // A file written on from its end: created (as by create) when missing.
    static Result<OutputFile> append(const std::filesystem::path& path,
                                     FileAccess access = FileAccess::shared);
    OutputFile(OutputFile&&) noexcept;
    OutputFile& operator=(OutputFile&&) noexcept;
    ~OutputFile();

    Result<void> write(const char* data, std::size_t size);
    // Waits until what was written is on the disk.
    Result<void> flush();
    void close();
    bool isOpen() const;

    // Waits until what was written to each of the open files is on the disk,
    // as one flush of the file system where the system allows it.
    static std::vector<Result<void>> flushAll(const std::vector<OutputFile*>& files);

    struct Impl;
    explicit OutputFile(std::unique_ptr<Impl> impl);

private:
    std::unique_ptr<Impl> impl_;
};

// How a file will be read, so the system can read ahead and keep its cache.
enum class ReadPattern {
    normal,
    sequential,  // once from start to end
    // As sequential, and what was read leaves the system's cache again: one
    // pass over a big file must not push out what other programs use.
    dropBehind,
};

// A file being read from the start. Opened so that a writer may rename a new
// version over it meanwhile; a directory does not open.
class InputFile {
public:
    static Result<InputFile> open(const std::filesystem::path& path,
                                  ReadPattern pattern = ReadPattern::normal);
    InputFile(InputFile&&) noexcept;
    InputFile& operator=(InputFile&&) noexcept;
    ~InputFile();

    // Fills up to `cap` bytes; fewer only at the end of the file.
    Result<std::size_t> read(char* buffer, std::size_t cap);

    struct Impl;
    explicit InputFile(std::unique_ptr<Impl> impl);

private:
    std::unique_ptr<Impl> impl_;
};

// Waits until the names given in `dir`'s file system so far are on the disk.
Result<void> flushNames(const std::filesystem::path& dir);

enum class RenameWait {
    onDisk,     // returns once the new name is on the disk
    nextFlush,  // a later flushNames (or durable write) puts it there
};

// Renames `from` over `to` in one step.
Result<void> replaceFile(const std::filesystem::path& from, const std::filesystem::path& to,
                         RenameWait wait = RenameWait::onDisk);

// Gives the file `path` the second name `aside` (what `aside` named goes), keeping
// `path` where the system allows it: on POSIX a hard link, so `path` never names
// nothing; on Windows, where a running executable can only be renamed, a
// write-through rename, so `path` names nothing until a replaceFile onto it.
Result<void> setAside(const std::filesystem::path& path, const std::filesystem::path& aside);

// After the step meant to follow setAside failed: `path` names the file again
// and `aside` is gone.
Result<void> undoSetAside(const std::filesystem::path& path, const std::filesystem::path& aside);

// Lets the owner run the file (POSIX); nothing to do on Windows.
void makeExecutable(const std::filesystem::path& path);

enum class EntryKind { file, directory, link };

struct DirEntry {
    std::filesystem::path name;
    // link: a symbolic link or a Windows junction, never followed.
    EntryKind kind = EntryKind::file;
};

Result<std::vector<DirEntry>> listDirectory(const std::filesystem::path& dir);

// The length of a regular file, following links; a directory is an error.
Result<std::int64_t> fileSize(const std::filesystem::path& path);

// What tells one version of a file from another: identity, size and times. A
// file renamed over it or changed in place gets another stamp, except within
// one step of the system's clock: a stamp only counts once it is settled.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t identity = 0;
    std::int64_t size = 0;
    std::int64_t modified = 0;  // in the system's units
    std::int64_t changed = 0;
    // Its times lie far enough back that a change now would get other ones.
    bool settled = false;
    bool operator==(const FileStamp&) const = default;
};

// The stamp of a regular file, following links.
Result<FileStamp> fileStamp(const std::filesystem::path& path);

// Sizes of regular files below one folder, looked up relative to it: many
// looks walk the folder's own path once.
class FolderFiles {
public:
    explicit FolderFiles(const std::filesystem::path& dir);
    FolderFiles(const FolderFiles&) = delete;
    FolderFiles& operator=(const FolderFiles&) = delete;
    ~FolderFiles();

    // As fileSize of dir / relative. Fastest when asked in path order.
    Result<std::int64_t> size(const std::filesystem::path& relative) const;

private:
    std::filesystem::path dir_;
    int handle_ = -1;  // an open folder where the system looks up names relative to one
    // The folder of the last file asked about, open: files asked in path order
    // then cost one name look-up each.
    mutable std::string lastFolder_;
    mutable int lastHandle_ = -1;
};

// What the path itself is, without following a final link.
Result<EntryKind> entryKind(const std::filesystem::path& path);

// Whether anything is at the path, following links.
bool pathExists(const std::filesystem::path& path);

// What the path leads to, following links: a directory, or a file (anything else).
Result<EntryKind> targetKind(const std::filesystem::path& path);

// The absolute path with every link resolved.
Result<std::filesystem::path> resolvedPath(const std::filesystem::path& path);

// Removes a file; one that is not there is success.
Result<void> removeFile(const std::filesystem::path& path);

// Removes one entry as what it is: a link as a link, a directory only when empty.
Result<void> removeEntry(const std::filesystem::path& path, EntryKind kind);

// Calls `visit` with each non-directory entry below `root` (links included, not
// followed), relative to `root`. Unreadable directories are skipped.
void walkFiles(
    const std::filesystem::path& root,
    const std::function<void(const std::filesystem::path& relative, EntryKind kind)>& visit);

// Deletes `dir` and everything in it without leaving it through a link.
// Whatever cannot be deleted stays; the walk goes on.
void removeTree(const std::filesystem::path& dir);

// The form in which two relative names are compared as the file system does:
// exact on POSIX, without regard to case on Windows.
std::string nameKey(const std::filesystem::path& relative);
