// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "options.h"
#include "safe_file.h"
#include "sweep.h"

namespace cli {

// What makes two runs of a sweep the same rows, one line each in the head of a journal
// or a part file. share is "K/N".
struct SweepIdentity {
    std::string version, model, options, grid, flights, share;
};
SweepIdentity IdentityOf(const Options& o, const study::Grid& grid);

// Share K of N of a grid of `total` flights: K, K + N, K + 2N, ... (interleaved, so that
// long and short flights spread evenly over the shares).
std::vector<std::size_t> ShareIndices(std::size_t total, unsigned shard, unsigned shards);

// Both files are a head of '#' lines (the kind, then the identity), the sweep's CSV
// header, then one line per flight: its index in the grid, a comma and its CSV row.
// A journal holds the rows in the order they finished; a part, in grid order.
enum class RowsKind { Journal, Part };
std::string RowsHead(RowsKind kind, const SweepIdentity& identity, const study::Grid& grid);
void AppendIndexedRow(std::string& out, std::size_t index, std::string_view row);

// The journal of the sweep written to output: named after the file the output replaces
// (its links followed), so that a run through a link and one on the file meet at one
// journal and its lock.
std::string JournalPath(const std::string& output);

// The rows of a sweep as they finish, in a journal that one process holds at a time (an
// OFD lock on the file, which NFS carries to its server and which goes with the process,
// however it ends). A thread writes the rows at most 10 ms after they come, many in one
// write, so a killed process loses at most those; it flushes them to the disk within a
// second and on Sync.
class Journal {
public:
    Journal() = default;
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;
    ~Journal() { Close(); }

    // What Create and Open found at the path: Busy, another process's journal; Exists, a
    // journal of an earlier run, for Create; Missing, none, for Open.
    enum class Taken { Yes, Busy, Exists, Missing, Failed };
    // A new journal holding `head`, locked before it appears at path.
    Taken Create(const std::string& path, std::string_view head);
    // The journal at path, locked, to be read and then continued.
    Taken Open(const std::string& path);
    // After Open: cut to its first `keep` bytes (a torn last line dropped), which hold
    // `rows` rows, then written on.
    bool Continue(std::uint64_t keep, std::size_t rows);
    // Takes a line for the file; false after a write failed.
    bool Append(std::string_view line);
    // Every line appended so far in the file: a kill keeps them.
    bool Flush() { return Written(false); }
    // And on the disk: a power cut keeps them.
    bool Sync() { return Written(true); }
    // Closes and deletes the file, once the output holds its rows.
    void Remove();
    void Close();

    // Whether the path still names this journal (not deleted with its folder).
    bool StillThere() const;
    // The rows whole in the file: those it was continued with and those written since.
    std::size_t RowsKept() const;
    const std::string& Path() const { return path_; }
    const std::string& Error() const { return error_; }
    // Why the file could not be locked, where the file system keeps no locks: a warning.
    const std::string& LockWarning() const { return lockWarning_; }

private:
    bool Fail(const std::string& what);
    Taken Lock();
    void StartWriting();
    void WriteBehind(std::stop_token stop);
    bool Written(bool toDisk);

    std::string path_, error_, lockWarning_;
    int fd_ = -1;
    mutable std::mutex mutex_;
    std::condition_variable_any wake_, answer_;
    std::string pending_;  // lines appended, not yet written
    bool dirty_ = false;   // written, not yet on the disk
    bool idle_ = false;    // the writer waits for a line
    bool dropping_ = false;  // removed next: not worth a flush to the disk
    // Flush and Sync ask in turn; askedToDisk_ is the last that Sync asked.
    std::uint64_t asked_ = 0, askedToDisk_ = 0, answered_ = 0;
    std::size_t rows_ = 0;  // whole lines in the file after the head
    std::jthread writer_;
};

// The rows of a share by their place in it, in blocks of text that never move: a
// million rows of a sweep take their bytes and 12 more each.
class ShareRows {
public:
    explicit ShareRows(std::size_t count = 0) : start_(count, 0), size_(count, 0) {}
    std::size_t size() const { return size_.size(); }
    bool Has(std::size_t k) const { return size_[k] != 0; }
    void Set(std::size_t k, std::string_view row) {
        if (blocks_.empty() || blocks_.back().size() + row.size() > BlockBytes) {
            blocks_.emplace_back();
            blocks_.back().reserve(BlockBytes);
        }
        start_[k] = (blocks_.size() - 1) * BlockBytes + blocks_.back().size();
        size_[k] = static_cast<std::uint32_t>(row.size());
        blocks_.back() += row;
    }
    std::string_view Row(std::size_t k) const {
        return std::string_view(blocks_[start_[k] / BlockBytes]).substr(start_[k] % BlockBytes, size_[k]);
    }

private:
    static constexpr std::size_t BlockBytes = 1 << 20;  // far above any row
    std::vector<std::string> blocks_;
    std::vector<std::uint64_t> start_;  // block * BlockBytes + offset
    std::vector<std::uint32_t> size_;
};

// What --resume found in a journal: the rows by their place in the share, how many,
// and how many bytes of the file are whole lines.
struct JournalRows {
    ShareRows rows;
    std::size_t kept = 0;
    std::uint64_t wholeBytes = 0;
};
// Reads the journal at path for a run of `identity` flying share K of N of the grid.
// Returns the one-line reason it cannot be resumed, empty when it can.
std::string ReadJournal(const std::string& path, const SweepIdentity& identity, const study::Grid& grid,
                        unsigned shard, unsigned shards, JournalRows& found);

// The parts of one sweep into its CSV, the same bytes as one unsharded run. Returns the
// one-line reason when they are not every share of one sweep, each once, or a part is
// damaged; empty when out holds the sweep. Gives up once stop is not 0.
std::string MergeParts(const std::vector<std::string>& parts, sim::SafeFile& out, const std::atomic<int>& stop);

}  // namespace cli
