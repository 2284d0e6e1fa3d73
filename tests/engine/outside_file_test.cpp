// Tests of opening the files a player names: only a regular file is read, a write goes to a
// regular file or a character device, and whatever else stands at the path (a named pipe with
// or without a peer, a socket, a directory) is refused at once, never waited on.
#include "engine/outside_file.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace Engine {
namespace {

class OutsideFile : public testing::Test {
  protected:
    OutsideFile() {
        char name[] = "/tmp/squashdash-outside-XXXXXX";
        dir_ = mkdtemp(name);
        Write("regular", "bytes");
        std::filesystem::create_symlink(dir_ + "/regular", dir_ + "/link");
        std::filesystem::create_directory(dir_ + "/dir");
        EXPECT_EQ(::mkfifo((dir_ + "/fifo").c_str(), 0644), 0);
        EXPECT_EQ(::mkfifo((dir_ + "/peered-fifo").c_str(), 0644), 0);
        std::filesystem::create_symlink(dir_ + "/fifo", dir_ + "/fifo-link");
        // A reader on the other end: a write open of this pipe would not wait either way.
        peer_ = ::open((dir_ + "/peered-fifo").c_str(), O_RDONLY | O_NONBLOCK);
        EXPECT_GE(peer_, 0);
        socket_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = dir_ + "/socket";
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    ~OutsideFile() override {
        ::close(peer_);
        ::close(socket_);
        std::filesystem::remove_all(dir_);
    }
    void Write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
    }
    std::string Read(const std::string& name) {
        std::ifstream in(dir_ + "/" + name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string dir_;
    int peer_ = -1, socket_ = -1;
};

TEST_F(OutsideFile, ReadsARegularFileAndRefusesEveryOtherKindAtOnce) {
    const std::string pipe = "is a named pipe, not a regular file";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {dir_ + "/regular", ""},
        {dir_ + "/link", ""},
        {dir_ + "/none", "file not found"},
        {dir_ + "/dir", "is a directory"},
        {dir_ + "/fifo", pipe},
        {dir_ + "/fifo-link", pipe},
        {dir_ + "/peered-fifo", pipe},
        {dir_ + "/socket", "is a socket, not a regular file"},
        {"/dev/zero", "is a device, not a regular file"},
        {"/dev/null", "is a device, not a regular file"},
    };
    for (const auto& [path, fault] : cases) {
        SCOPED_TRACE(path);
        const OpenedFile opened = OpenToRead(path);
        EXPECT_EQ(opened.fault, fault);
        EXPECT_EQ(static_cast<bool>(opened.file), fault.empty());
    }
}

TEST_F(OutsideFile, WritesARegularFileOrADeviceAndRefusesEveryOtherKindAtOnce) {
    const std::string pipe = "is a named pipe, not a regular file";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {dir_ + "/regular", ""},
        {dir_ + "/link", ""},
        {dir_ + "/new", ""},
        {"/dev/null", ""},
        {dir_ + "/dir", "is a directory"},
        {dir_ + "/fifo", pipe},
        {dir_ + "/fifo-link", pipe},
        {dir_ + "/peered-fifo", pipe},
        {dir_ + "/socket", "is a socket, not a regular file"},
        {dir_ + "/none/file", "No such file or directory"},
    };
    for (const auto& [path, fault] : cases) {
        SCOPED_TRACE(path);
        const OpenedFile opened = OpenToWrite(path);
        EXPECT_EQ(opened.fault, fault);
        EXPECT_EQ(static_cast<bool>(opened.file), fault.empty());
    }
    EXPECT_EQ(Read("regular"), "") << "an existing file is written from its start";
    EXPECT_TRUE(std::filesystem::is_regular_file(dir_ + "/new"));
    EXPECT_TRUE(std::filesystem::is_fifo(dir_ + "/fifo")) << "a refused file is left alone";
}

TEST_F(OutsideFile, AWriterWritesItsLinesAndReportsAFullDevice) {
    Write("regular", "an older and longer text");
    FileWriter out;
    ASSERT_EQ(out.Open(dir_ + "/regular"), "");
    out << "line 1\n" << std::string(100000, 'x') << "\n";
    out.flush();
    out << "line 3\n";
    out.close();
    EXPECT_TRUE(out);
    EXPECT_EQ(Read("regular"), "line 1\n" + std::string(100000, 'x') + "\nline 3\n");

    FileWriter full;
    ASSERT_EQ(full.Open("/dev/full"), "");
    full << "a line\n";
    errno = 0;
    full.flush();
    EXPECT_FALSE(full);
    EXPECT_EQ(errno, ENOSPC);

    FileWriter refused;
    EXPECT_EQ(refused.Open(dir_ + "/fifo"), "is a named pipe, not a regular file");
    EXPECT_FALSE(refused);
    EXPECT_FALSE(refused.is_open());
}

// Links in a file's place lead to the file they name, each relative one from its own
// folder; a name that does not exist yet ends the walk there, and a loop of links ends too.
TEST_F(OutsideFile, FollowLinksWalksToWhereTheLinksLead) {
    namespace fs = std::filesystem;
    fs::create_directory(dir_ + "/dir/sub");
    fs::create_symlink("../regular", dir_ + "/dir/up");         // relative, up a folder
    fs::create_symlink("dir/up", dir_ + "/chain");              // to a link in a folder
    fs::create_symlink(dir_ + "/not-yet", dir_ + "/dangling");  // to nothing yet
    fs::create_symlink("loop-b", dir_ + "/loop-a");             // a loop of two
    fs::create_symlink("loop-a", dir_ + "/loop-b");
    struct Case {
        const char* name;
        std::string want;  // empty: one of the loop's two links
    };
    const Case cases[] = {
        {"regular", dir_ + "/regular"},
        {"link", dir_ + "/regular"},
        {"dir/up", dir_ + "/dir/../regular"},
        {"chain", dir_ + "/dir/../regular"},
        {"dangling", dir_ + "/not-yet"},
        {"missing", dir_ + "/missing"},
        {"loop-a", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path got = FollowLinks(dir_ + "/" + c.name);
        if (c.want.empty())
            EXPECT_TRUE(got == dir_ + "/loop-a" || got == dir_ + "/loop-b") << got;
        else
            EXPECT_EQ(got.lexically_normal(), fs::path(c.want).lexically_normal());
    }
}

}  // namespace
}  // namespace Engine
