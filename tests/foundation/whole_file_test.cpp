// Outputs written whole or not at all, and what the writer does with targets
// that are not plain files.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "foundation/whole_file.h"

namespace {

namespace fs = std::filesystem;

// Each test works in its own directory under the system temp path, named by process id and test
// name, so concurrent runs and sibling tests never see each other's files.
class WholeFile : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("korvo-whole-" + std::to_string(::getpid()) + "-" +
                                            testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // Owner permissions are added back first because a test removes write permission from the
        // directory, and remove_all would fail to delete entries if an assertion stopped it before
        // restoring that bit.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir_);
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    // The temporary ofstream is destroyed at the end of the statement, so the file is flushed and
    // closed before the next line reads or replaces it.
    static void put(const std::string& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
    static std::string get(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Adapts a narrow path and string to writeFileWhole, which takes a wide path and a byte
    // pointer with a length.
    static bool writeWhole(const std::string& file, const std::string& bytes) {
        return writeFileWhole(qestl::widen(file.c_str()), reinterpret_cast<const uint8_t*>(bytes.data()),
                              bytes.size());
    }
    // Counts every direct entry, hidden dot-names included, so a stray temporary left beside the
    // outputs shows up as an extra entry.
    size_t entries() const { return size_t(std::distance(fs::directory_iterator(dir_), fs::directory_iterator())); }

    fs::path dir_;
};

TEST_F(WholeFile, AnOutputReplacesTheOldFileWhole) {
    put(path("out"), std::string(1000, 'x'));
    // Replacing 1000 bytes with 5 and reading back exactly "short" shows the old content is not
    // kept past the new end.
    ASSERT_TRUE(writeWhole(path("out"), "short"));
    EXPECT_EQ(get(path("out")), "short");
    ASSERT_TRUE(writeWhole(path("empty"), ""));
    EXPECT_EQ(get(path("empty")), "");
    // Only "out" and "empty" remain.
    EXPECT_EQ(entries(), 2u) << "no temporary left";
}

TEST_F(WholeFile, AFailedOutputLeavesTheOldFileAndNoTemporary) {
    EXPECT_FALSE(writeWhole(path("missing/out"), "bytes"));
    put(path("out"), "old");
    fs::create_directory(path("sub"));
    EXPECT_FALSE(writeWhole(path("sub"), "bytes")) << "a directory is not replaced";
    EXPECT_TRUE(fs::is_directory(path("sub")));
    // Root ignores directory permission bits, so the read-only case could not fail for it and is
    // skipped.
    if (::geteuid() != 0) {
        // Without write permission on the directory no temporary can be created beside the target,
        // so the write fails and "old" must survive.
        fs::permissions(dir_, fs::perms::owner_write, fs::perm_options::remove);
        EXPECT_FALSE(writeWhole(path("out"), "new"));
        fs::permissions(dir_, fs::perms::owner_write, fs::perm_options::add);
        EXPECT_EQ(get(path("out")), "old");
    }
    // Only "out" and "sub" remain; the failed attempts left nothing behind.
    EXPECT_EQ(entries(), 2u);
}

TEST_F(WholeFile, AStreamedOutputAppearsOnlyOnCommit) {
    put(path("out"), "old");
    {
        WholeFileWriter file(qestl::widen(path("out").c_str()));
        std::string piece(100000, 'p');  // past the buffer, to reach the file
        for (int i = 0; i < 3; ++i) EXPECT_EQ(file.write(piece.data(), uint32_t(piece.size())), piece.size());
        EXPECT_EQ(get(path("out")), "old");
        EXPECT_EQ(entries(), 1u) << "the output being written has no name yet";
    }
    // The writer was destroyed without commit, so the target keeps its old content and the 300000
    // streamed bytes leave no file.
    EXPECT_EQ(get(path("out")), "old") << "abandoned without commit";
    EXPECT_EQ(entries(), 1u);

    // Small writes wait in the buffer, large ones go straight to the file:
    // the bytes keep their order all the same.
    WholeFileWriter file(qestl::widen(path("out").c_str()));
    // Eight one-byte writes, then 20000 bytes, then four bytes. The result "streamed" + large +
    // "tail" shows buffered bytes are flushed before a large direct write.
    for (char c : std::string("streamed")) file.write(&c, 1);
    const std::string large(20000, 'L');
    file.write(large.data(), uint32_t(large.size()));
    file.write("tail", 4);
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(get(path("out")), "streamed" + large + "tail");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(WholeFile, ReplacingKeepsTheTargetsModeAndANewFileGetsTheUmasks) {
    put(path("old"), "x");
    ::chmod(path("old").c_str(), 0640);
    ASSERT_TRUE(writeWhole(path("old"), "new"));
    struct stat info;
    ASSERT_EQ(::stat(path("old").c_str(), &info), 0);
    // Masking with 07777 drops the file-type bits. The replaced file keeps 0640 rather than taking
    // a mode from the umask.
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    // umask is process-wide, so it is set to 022 only around this write and restored; a new file
    // then gets 0644.
    const mode_t mask = ::umask(022);
    ASSERT_TRUE(writeWhole(path("fresh"), "new"));
    ::umask(mask);
    ASSERT_EQ(::stat(path("fresh").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
}

TEST_F(WholeFile, AFifoOrFolderIsRefusedAtOnceAndStaysAsItWas) {
    // No reader: opening it for writing would wait for ever.
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
    // Refusing without opening matters because the open would block with no reader, and the pipe
    // must stay a FIFO.
    EXPECT_FALSE(writeWhole(path("pipe"), "through"));
    EXPECT_TRUE(fs::is_fifo(path("pipe")));
    fs::create_directory(path("folder"));
    EXPECT_FALSE(writeWhole(path("folder"), "into"));
    EXPECT_EQ(entries(), 2u) << "no temporary left";
}

// Positioned writes go to the file directly, beside the streamed bytes, and must be in place by
// commit.
TEST_F(WholeFile, WritesAtPositionsLandBehindTheStreamedBytes) {
    WholeFileWriter file(qestl::widen(path("out").c_str()));
    ASSERT_TRUE(file.writesAtPositions());
    file.expectSize(32 << 20);  // room set aside, more than is written: the file keeps its own size
    file.write("head", 4);
    // The flush puts "head" at offsets 0 to 3 before the positioned writes, which then land at 4
    // and 7.
    file.flush();
    // From two threads at once, past the end and out of order.
    std::thread later([&file] { EXPECT_TRUE(file.writeAt(7, "tail", 4)); });
    EXPECT_TRUE(file.writeAt(4, "mid", 3));
    later.join();
    EXPECT_EQ(file.tell(), 4u) << "positioned bytes do not move the stream";
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(get(path("out")), "headmidtail");
}

TEST_F(WholeFile, AFailedWriteAtAPositionFailsTheCommitAndKeepsTheOldFile) {
    put(path("out"), "old");
    // A file size limit makes the write past it fail (EFBIG, its signal ignored).
    struct rlimit saved;
    // The old limit and SIGXFSZ handler are saved so both can be restored. Ignoring the signal
    // turns a write past the 4096-byte soft limit into an error instead of killing the process.
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    {
        WholeFileWriter file(qestl::widen(path("out").c_str()));
        ASSERT_TRUE(file.writesAtPositions());
        file.write("head", 4);
        // The write at 1 MiB exceeds the limit, yet the call reports success; the failure only
        // appears when commit returns false.
        EXPECT_TRUE(file.writeAt(1 << 20, "far", 3)) << "kept for the commit, like a failed write";
        EXPECT_FALSE(file.commit());
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // The handler is restored after the limit, so no write between the two can raise an unhandled
    // SIGXFSZ.
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(get(path("out")), "old");
    EXPECT_EQ(entries(), 1u) << "no temporary left";
}

TEST_F(WholeFile, APlantedSymlinkIsNeverFollowed) {
    // Whatever the temporary is called, no link in the directory is written
    // through: plant links under every name a careless writer might pick.
    put(path("victim"), "safe");
    // Three links under likely temporary names all point at "victim". Its unchanged "safe" content
    // shows the writer opened none of them.
    for (const char* name : {"out.korvo-part", "out.tmp", ".out.tmp"})
        fs::create_symlink(path("victim"), path(name));
    ASSERT_TRUE(writeWhole(path("out"), "built"));
    EXPECT_EQ(get(path("victim")), "safe");
    EXPECT_EQ(get(path("out")), "built");
}

TEST_F(WholeFile, ATargetNamedAtTheLengthLimitIsWritten) {
    // Names of 250 and 255 bytes, 255 being the usual name limit on Linux file systems, leave no
    // room for a suffix. The write succeeding shows the temporary is not named by lengthening the
    // target's name.
    for (size_t length : {250u, 255u}) {
        const std::string name(length, 'n');
        ASSERT_TRUE(writeWhole(path(name), "long")) << length;
        EXPECT_EQ(get(path(name)), "long");
    }
}

TEST_F(WholeFile, ASignalWhileWritingRemovesTheTemporary) {
    // EXPECT_EXIT runs each body in a child process. KilledBySignal requires that child to still
    // die by the raised signal, and the empty directory afterwards shows the temporary was removed
    // first.
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGALRM, SIGXCPU, SIGRTMIN}) {
        EXPECT_EXIT(
            {
                WholeFileWriter file(qestl::widen(path("out").c_str()));
                file.write("partial", 7);
                std::raise(signal);
            },
            testing::KilledBySignal(signal), "");
        EXPECT_EQ(entries(), 0u) << signal;
    }
}

TEST_F(WholeFile, OnlyRegularFilesAreReadWhole) {
    qestl::ByteVector bytes;
    put(path("plain"), "text");
    ASSERT_TRUE(readWholeFile(qestl::widen(path("plain").c_str()), bytes));
    EXPECT_EQ(bytes.size(), 4u);
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
    EXPECT_FALSE(readWholeFile(qestl::widen(path("pipe").c_str()), bytes)) << "no writer: would block for ever";
    // A directory is refused like the FIFO.
    EXPECT_FALSE(readWholeFile(qestl::widen(dir_.string().c_str()), bytes));
}

TEST_F(WholeFile, AFileIsReadToItsEndOrNotAtAll) {
    std::string text;
    for (int i = 0; i < 1000; ++i) text.push_back(char('a' + i % 26));
    put(path("long"), text);
    const qestl::qestringW name = qestl::widen(path("long").c_str());
    qestl::ByteVector bytes;
    ASSERT_EQ(readFileWhole(name, bytes, kNoSizeLimit, 7), WholeRead::Read);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()), text);
    // A limit equal to the 1000-byte size is accepted; one byte less gives TooLarge and clears the
    // buffer.
    EXPECT_EQ(readFileWhole(name, bytes, 1000, 7), WholeRead::Read);
    EXPECT_EQ(readFileWhole(name, bytes, 999, 7), WholeRead::TooLarge);
    EXPECT_TRUE(bytes.empty()) << "no part of a file";
    // A file whose size says nothing of its content is read all the same.
    ASSERT_EQ(readFileWhole(u"/proc/self/status", bytes, kNoSizeLimit, 7), WholeRead::Read);
    EXPECT_GT(bytes.size(), 100u);
    // A missing file gives Unopened, with the size limit and last argument left at their defaults.
    EXPECT_EQ(readFileWhole(qestl::widen(path("missing").c_str()), bytes), WholeRead::Unopened);
}

// A compile killed outright leaves no temporary: none is ever named where
// the file system has files without names, and the next output into the
// folder removes one whose maker is gone.
TEST_F(WholeFile, NoTemporaryOutlivesAKilledWriter) {
    // The child flushes and then dies by SIGKILL, which no handler can catch, so no clean-up code
    // of its own runs.
    const pid_t killed = ::fork();
    if (killed == 0) {
        WholeFileWriter writer(qestl::widen(path("out").c_str()));
        writer.write("partial", 7);
        writer.flush();
        ::raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(killed, &status, 0), killed);
    ASSERT_TRUE(WIFSIGNALED(status));
    // Three planted files test clean-up. The dead child's name with an eight-character tail is
    // removed. The name carrying the still-running parent's pid is kept, and so is the dead pid
    // with a differently shaped tail.
    const std::string dead = ".korvo-tmp-" + std::to_string(killed) + "-";
    put(path(dead + "abcdefgh"), "left by a killed compile");
    put(path(".korvo-tmp-" + std::to_string(::getppid()) + "-abcdefgh"), "its maker still runs");
    put(path(dead + "other"), "not a name korvo gives");
    ASSERT_TRUE(writeWhole(path("out"), "whole"));
    EXPECT_EQ(get(path("out")), "whole");
    EXPECT_FALSE(fs::exists(path(dead + "abcdefgh")));
    // The three entries are "out", the live maker's file and the "other" file; the killed child
    // left no temporary of its own.
    EXPECT_EQ(entries(), 3u);
}

}  // namespace
