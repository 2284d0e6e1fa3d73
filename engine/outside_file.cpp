#include "engine/outside_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace Engine {

namespace {

// What a file that is not a regular one is, for a message.
const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "a special file";
}

std::string NotRegular(mode_t mode) {
    if (S_ISDIR(mode)) return "is a directory";
    return std::string("is ") + KindOf(mode) + ", not a regular file";
}

std::string ReadFault(int error) {
    if (error == ENOENT) return "file not found";
    if (error == EISDIR) return "is a directory";
    return "cannot be read: " + std::generic_category().message(error);
}

std::string WriteFault(int error) {
    if (error == EISDIR) return "is a directory";
    return std::generic_category().message(error);
}

bool Writable(mode_t mode) {
    return S_ISREG(mode) || S_ISCHR(mode);
}

// The kind of the file at `path`, following links, when there is one there.
bool StatOf(const std::string& path, mode_t& mode) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return false;
    mode = info.st_mode;
    return true;
}

bool StatOf(int fd, mode_t& mode) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return false;
    mode = info.st_mode;
    return true;
}

// The flags that make open() return at once on a named pipe. The node build's file system
// drops O_NONBLOCK and would wait in open() all the same: there the file is looked at before
// it is opened, and looked at again once it is.
#ifdef __EMSCRIPTEN__
constexpr int kNoWait = 0;
constexpr bool kLookFirst = true;
#else
constexpr int kNoWait = O_NONBLOCK;
constexpr bool kLookFirst = false;
#endif

}  // namespace

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

bool FileHandle::Close() {
    if (fd_ < 0) return true;
    const int fd = std::exchange(fd_, -1);
    return ::close(fd) == 0;
}

OpenedFile OpenToRead(const std::string& path) {
    mode_t mode = 0;
    if (kLookFirst && StatOf(path, mode) && !S_ISREG(mode)) return {{}, NotRegular(mode)};
    FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | kNoWait));
    if (!file) {
        const int error = errno;
        // A socket cannot be opened at all.
        if (error == ENXIO && StatOf(path, mode) && !S_ISREG(mode)) return {{}, NotRegular(mode)};
        return {{}, ReadFault(error)};
    }
    if (!StatOf(file.get(), mode)) return {{}, ReadFault(errno)};
    if (!S_ISREG(mode)) return {{}, NotRegular(mode)};
    return {std::move(file), {}};
}

OpenedFile OpenToWrite(const std::string& path) {
    mode_t mode = 0;
    if (kLookFirst && StatOf(path, mode) && !Writable(mode)) return {{}, NotRegular(mode)};
    // O_TRUNC empties a regular file only; a device or a pipe is left as it is.
    FileHandle file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | kNoWait, 0644));
    if (!file) {
        const int error = errno;
        // A named pipe without a reader, or a socket, refuses a write open that does not wait.
        if (error == ENXIO && StatOf(path, mode) && !S_ISREG(mode)) return {{}, NotRegular(mode)};
        return {{}, WriteFault(error)};
    }
    if (!StatOf(file.get(), mode)) return {{}, WriteFault(errno)};
    if (!Writable(mode)) return {{}, NotRegular(mode)};
#ifndef __EMSCRIPTEN__
    // Writes to a device wait as a write should.
    const int flags = ::fcntl(file.get(), F_GETFL);
    if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return {{}, WriteFault(errno)};
#endif
    return {std::move(file), {}};
}

// The stream buffer of a FileWriter: 64 KiB, written out when full, on flush and on close.
class FileWriter::Buffer : public std::streambuf {
  public:
    Buffer() : bytes_(64 * 1024) { setp(bytes_.data(), bytes_.data() + bytes_.size()); }

    void Attach(FileHandle file) {
        file_ = std::move(file);
        setp(bytes_.data(), bytes_.data() + bytes_.size());
    }
    bool is_open() const { return static_cast<bool>(file_); }
    // Writes out what is buffered and closes; false (errno set) when a write or the close
    // failed.
    bool Close() {
        if (!file_) return true;
        const bool written = Drain();
        const int error = errno;
        const bool closed = file_.Close();
        if (!written) errno = error;
        return written && closed;
    }

  protected:
    int_type overflow(int_type c) override {
        if (!Drain()) return traits_type::eof();
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
        return c;
    }
    int sync() override { return Drain() ? 0 : -1; }

  private:
    // Writes the buffered bytes; false with errno set by the write that failed.
    bool Drain() {
        if (!file_) return false;
        const char* next = pbase();
        while (next < pptr()) {
            const ssize_t wrote = ::write(file_.get(), next, static_cast<size_t>(pptr() - next));
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote <= 0) {
                if (wrote == 0) errno = EIO;
                return false;
            }
            next += wrote;
        }
        setp(bytes_.data(), bytes_.data() + bytes_.size());
        return true;
    }

    FileHandle file_;
    std::vector<char> bytes_;
};

FileWriter::FileWriter() : std::ostream(nullptr), buffer_(std::make_unique<Buffer>()) {
    rdbuf(buffer_.get());
    setstate(std::ios::badbit);  // nothing to write to until Open
}

FileWriter::~FileWriter() {
    buffer_->Close();
}

std::string FileWriter::Open(const std::string& path) {
    close();
    OpenedFile opened = OpenToWrite(path);
    if (!opened.fault.empty()) {
        setstate(std::ios::badbit);
        return opened.fault;
    }
    buffer_->Attach(std::move(opened.file));
    clear();
    return {};
}

void FileWriter::close() {
    if (!buffer_->is_open()) return;
    if (!buffer_->Close()) setstate(std::ios::badbit);
}

bool FileWriter::is_open() const {
    return buffer_->is_open();
}

std::filesystem::path FollowLinks(std::filesystem::path p) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(p, ec)); ++hops) {
        const fs::path target = fs::read_symlink(p, ec);
        if (ec) break;
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    return p;
}

}  // namespace Engine
