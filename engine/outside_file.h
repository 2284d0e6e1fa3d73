// Outside files: the files a player names (data assets, input scripts, recordings), opened so
// that no kind of file can hold the game for ever. A named pipe waits in open() until a peer
// opens its other end, and a pipe, a terminal or a device such as /dev/zero may never end a
// read: only a regular file (or a link to one) is read. A write may also go to a character
// device (/dev/null, /dev/full), which never waits for a peer. The check is made on the file
// that was opened, without waiting on it, so that nothing can swap the file between the check
// and the open. (The node build's file system cannot open without waiting: there the path is
// looked at before the open too, which leaves only that swap open.)
#pragma once

#include <filesystem>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace Engine {

/// An open file descriptor; closed when it goes.
class FileHandle {
  public:
    FileHandle() = default;
    explicit FileHandle(int fd) : fd_(fd) {}
    ~FileHandle() { Close(); }
    FileHandle(FileHandle&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    /// Closes the descriptor; false (errno says why) when the close reported an error, such
    /// as a write that a network file system could not carry out.
    bool Close();

  private:
    int fd_ = -1;
};

/// A file that OpenToRead or OpenToWrite opened, or why it did not.
struct OpenedFile {
    FileHandle file;  ///< open when `fault` is empty
    /// Empty when open; otherwise a phrase that follows the file's name in a message: "file
    /// not found", "is a directory", "is a named pipe, not a regular file", "cannot be read:
    /// Permission denied" (a write: the system's own words, "Permission denied").
    std::string fault;
};

/// Opens `path` to read when it is a regular file or a link to one; a directory, a named pipe,
/// a device or a socket is refused without waiting on it.
OpenedFile OpenToRead(const std::string& path);

/// Opens `path` to write from its start: creates it, or empties a regular file that is there.
/// A directory, a named pipe, a socket or a block device that is there is refused without
/// waiting on it; a character device is written as it is.
OpenedFile OpenToWrite(const std::string& path);

/// `path` with the links that stand in its place followed, each relative one from the folder
/// of its link, as far as they lead: to a file, to a name that does not exist yet, or to a
/// link that cannot be read. A loop of links stops after 40 of them.
std::filesystem::path FollowLinks(std::filesystem::path path);

/// A stream that writes to a file opened by OpenToWrite, buffered. A failed write (a full
/// disk) sets the stream's badbit with errno set by the write.
class FileWriter : public std::ostream {
  public:
    FileWriter();
    ~FileWriter() override;

    /// Opens `path` as OpenToWrite does; the fault when it cannot (the stream is then bad).
    std::string Open(const std::string& path);
    /// Writes out what is buffered and closes the file; the stream is bad afterwards when
    /// that failed (errno says why).
    void close();
    bool is_open() const;

  private:
    class Buffer;
    std::unique_ptr<Buffer> buffer_;
};

}  // namespace Engine
