// SPDX-License-Identifier: GPL-3.0-or-later
// The journal's calls into the system, traced: linked with --wrap, each write and
// fdatasync of the journal passes through a recorder here first. What a run appends just
// before it ends must be in the file, and on the disk, once the journal is closed.
#include <mutex>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "scratch_files.h"
#include "sweep_files.h"

namespace {

struct Call {
    std::string name;
    int fd = -1;
};

std::mutex callsMutex;  // the journal's writer thread makes the calls
std::vector<Call> calls;

void Record(const char* name, int fd) {
    const std::lock_guard lock(callsMutex);
    calls.push_back({name, fd});
}

std::vector<Call> Calls() {
    const std::lock_guard lock(callsMutex);
    return calls;
}

}  // namespace

extern "C" {
ssize_t __real_write(int fd, const void* data, size_t size);
int __real_fdatasync(int fd);
int __real_close(int fd);

ssize_t __wrap_write(int fd, const void* data, size_t size) {
    Record("write", fd);
    return __real_write(fd, data, size);
}
int __wrap_fdatasync(int fd) {
    Record("fdatasync", fd);
    return __real_fdatasync(fd);
}
int __wrap_close(int fd) {
    Record("close", fd);
    return __real_close(fd);
}
}

namespace {

const std::string Head = "# veldarin-flight sweep journal\n";

// The journal's descriptor: the one its head was written to.
int JournalFd(const std::vector<Call>& traced) {
    for (const Call& call : traced)
        if (call.name == "write") return call.fd;
    return -1;
}

// The calls on the journal's descriptor after its head was placed, by name.
std::vector<std::string> AfterTheHead(const std::vector<Call>& traced, std::size_t headCalls) {
    const int fd = JournalFd(traced);
    std::vector<std::string> names;
    for (std::size_t k = headCalls; k < traced.size(); ++k)
        if (traced[k].fd == fd) names.push_back(traced[k].name);
    return names;
}

// Rows appended and the journal closed at once, within the writer's batch time: the last
// batch is written, then flushed to the disk, before the file is closed; removed, it is
// written only (it goes, a flush would be wasted).
TEST(JournalClose, TheLastBatchIsWrittenAndFlushedBeforeTheClose) {
    const struct {
        const char* what;
        bool remove;
        std::vector<std::string> calls;
    } cases[] = {
        {"closed", false, {"write", "fdatasync", "close"}},
        {"removed", true, {"write", "close"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Folder dir;
        const std::string path = (dir / "grid.csv.journal").string();
        calls.clear();
        cli::Journal journal;
        ASSERT_EQ(journal.Create(path, Head), cli::Journal::Taken::Yes) << journal.Error();
        const std::size_t headCalls = Calls().size();
        ASSERT_TRUE(journal.Append("0,170,radius\r\n"));
        ASSERT_TRUE(journal.Append("1,175,radius\r\n"));
        if (c.remove) {
            journal.Remove();
            EXPECT_EQ(dir.Names(), std::vector<std::string>{});
        } else {
            journal.Close();
            EXPECT_EQ(ReadAll(path), Head + "0,170,radius\r\n1,175,radius\r\n");
        }
        EXPECT_EQ(AfterTheHead(Calls(), headCalls), c.calls);
    }
}

// Rows that come while the writer is away are all in the file at Flush.
TEST(JournalClose, FlushWritesEveryRowAppendedBeforeIt) {
    Folder dir;
    const std::string path = (dir / "grid.csv.journal").string();
    cli::Journal journal;
    ASSERT_EQ(journal.Create(path, Head), cli::Journal::Taken::Yes) << journal.Error();
    std::string rows;
    for (int i = 0; i < 1000; ++i) {
        const std::string row = std::to_string(i) + ",170,radius\r\n";
        ASSERT_TRUE(journal.Append(row));
        rows += row;
        if (i % 300 == 0) {
            ASSERT_TRUE(journal.Flush());
            EXPECT_EQ(ReadAll(path), Head + rows);
        }
    }
    ASSERT_TRUE(journal.Flush());
    EXPECT_EQ(ReadAll(path), Head + rows);
    EXPECT_EQ(journal.RowsKept(), 1000u);
    journal.Close();
    EXPECT_EQ(ReadAll(path), Head + rows);
}

}  // namespace
