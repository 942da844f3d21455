// SPDX-License-Identifier: GPL-3.0-or-later
#include "sweep_files.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "flight_csv.h"

namespace cli {

namespace {

constexpr const char* KindLines[] = {"# veldarin-flight sweep journal", "# veldarin-flight sweep part"};

// The identity's lines in the head, in order.
struct IdentityField {
    const char* key;
    std::string SweepIdentity::*value;
};
constexpr IdentityField IdentityFields[] = {
    {"version", &SweepIdentity::version}, {"model", &SweepIdentity::model},
    {"options", &SweepIdentity::options}, {"grid", &SweepIdentity::grid},
    {"flights", &SweepIdentity::flights}, {"share", &SweepIdentity::share},
};

std::string ValueText(const study::FlightOption& option, double value) {
    return option.kind == study::OptionKind::Slider ? std::to_string(static_cast<int>(value))
                                                    : sim::ShortestText(value);
}

// 64-bit FNV-1a: tells one list of cases from another, not a guard against forgery.
void Hash(std::uint64_t& hash, const void* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= static_cast<const unsigned char*>(bytes)[i];
        hash *= 0x100000001b3ULL;
    }
}

std::string CasesText(const study::Cases& cases) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    std::string names;
    for (const study::FlightOption* option : cases.options) {
        if (!names.empty()) names += ',';
        names += option->name;
    }
    Hash(hash, names.data(), names.size());
    for (const double value : cases.values) Hash(hash, &value, sizeof value);
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return "cases=" + names + " values=" + hex;
}

// The options of a head, NAME=VALUE words, by name in their order.
std::vector<std::pair<std::string, std::string>> OptionWords(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> words;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t space = std::min(text.find(' ', start), text.size());
        const std::string word = text.substr(start, space - start);
        const std::size_t equals = word.find('=');
        if (!word.empty())
            words.emplace_back(word.substr(0, equals), equals == std::string::npos ? "" : word.substr(equals + 1));
        start = space + 1;
    }
    return words;
}

// The value a head leaves out: the option's default (the transfer physics is named only
// when set), none for an end.
std::string UnnamedValue(const std::string& name) {
    const study::FlightOption* option = study::FindFlightOption(name);
    if (!option) return "none";
    const double value = study::OptionValue(study::FlightSetup{}, *option);
    if (option->kind == study::OptionKind::Pair) return option->text(study::FlightSetup{});
    return option->kind == study::OptionKind::Choice ? study::ChoiceWord(*option, static_cast<std::size_t>(value))
                                                     : ValueText(*option, value);
}

// Every option whose value differs between two heads' options, with both values, for a
// message: "j2=1, not j2=0; shadow=0, not shadow=1".
std::string OptionDifferences(const std::string& found, const std::string& wanted) {
    const auto a = OptionWords(found), b = OptionWords(wanted);
    std::vector<std::string> names;
    for (const auto* list : {&a, &b})
        for (const auto& [name, value] : *list)
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    auto valueIn = [](const std::vector<std::pair<std::string, std::string>>& list, const std::string& name) {
        for (const auto& [n, value] : list)
            if (n == name) return value;
        return UnnamedValue(name);
    };
    std::string differences;
    for (const std::string& name : names) {
        const std::string x = valueIn(a, name), y = valueIn(b, name);
        if (x == y) continue;
        if (!differences.empty()) differences += "; ";
        differences += name + "=" + x + ", not " + name + "=" + y;
    }
    return differences.empty() ? found + ", not " + wanted : differences;
}

// Why rows of `found` are not rows of `wanted`; empty when they are. The share is left
// to the caller.
std::string Mismatch(const SweepIdentity& found, const SweepIdentity& wanted) {
    if (found.version != wanted.version)
        return "of veldarin-flight " + found.version + ", not " + wanted.version;
    if (found.model != wanted.model) return "of the " + found.model + " model, not " + wanted.model;
    if (found.options != wanted.options)
        return "of other flight options (" + OptionDifferences(found.options, wanted.options) + ")";
    if (found.grid != wanted.grid) return "of another grid (" + found.grid + ", not " + wanted.grid + ")";
    if (found.flights != wanted.flights)
        return "of another grid (" + found.flights + " flights, not " + wanted.flights + ")";
    return {};
}

bool ReadShare(const std::string& text, unsigned& shard, unsigned& shards) {
    const auto slash = text.find('/');
    if (slash == std::string::npos) return false;
    const char* end = text.data() + text.size();
    const auto k = std::from_chars(text.data(), text.data() + slash, shard);
    const auto n = std::from_chars(text.data() + slash + 1, end, shards);
    return k.ec == std::errc() && k.ptr == text.data() + slash && n.ec == std::errc() && n.ptr == end && shard < shards;
}

bool ReadIndex(std::string_view text, std::size_t& index) {
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), index);
    return !text.empty() && parsed.ec == std::errc() && parsed.ptr == text.data() + text.size();
}

// Reads a head from the lines that next() gives (each without its '\n'): its kind, the
// identity and the CSV header with its "\r". Returns the reason when it is none; kind
// stays empty when the first line is of neither kind.
template <typename NextLine>
std::string ReadHead(NextLine& next, std::optional<RowsKind>& kind, SweepIdentity& identity, std::string& csvHeader) {
    std::string_view line;
    if (!next(line) || (line != KindLines[0] && line != KindLines[1])) return "is not of a sweep";
    kind = line == KindLines[0] ? RowsKind::Journal : RowsKind::Part;
    for (const IdentityField& field : IdentityFields) {
        const std::string prefix = std::string("# ") + field.key + "=";
        if (!next(line) || line.substr(0, prefix.size()) != prefix) return "is damaged in its head";
        identity.*field.value = std::string(line.substr(prefix.size()));
    }
    if (!next(line) || line.empty() || line.back() != '\r') return "is damaged in its head";
    csvHeader = std::string(line) + "\n";
    return {};
}

// The lines of a file read as it goes, each without its '\n'.
class FileLines {
public:
    explicit FileLines(const std::string& path) : file_(std::fopen(path.c_str(), "rbe")) {
        if (file_) std::setvbuf(file_.get(), nullptr, _IOFBF, 1 << 16);
    }
    ~FileLines() { std::free(buffer_); }
    bool Opened() const { return file_ != nullptr; }
    bool Failed() const { return file_ && std::ferror(file_.get()); }
    // A last line without its '\n' counts as no line: the caller finds the file short.
    bool operator()(std::string_view& line) {
        const ssize_t n = ::getline(&buffer_, &capacity_, file_.get());
        if (n <= 0 || buffer_[n - 1] != '\n') return false;
        line = std::string_view(buffer_, static_cast<std::size_t>(n - 1));
        ++number_;
        position_ += static_cast<std::uint64_t>(n);
        return true;
    }
    bool AtEnd() { return std::fgetc(file_.get()) == EOF; }
    std::size_t Number() const { return number_; }
    // The bytes of the whole lines read so far.
    std::uint64_t Position() const { return position_; }

private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> file_;
    char* buffer_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t number_ = 0;
    std::uint64_t position_ = 0;
};

std::size_t Commas(std::string_view text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), ',')); }

// A merge holds one file per share open; a job array may have more than the soft limit.
void RaiseOpenFileLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

bool SyncFolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

}  // namespace

SweepIdentity IdentityOf(const Options& o, const study::Grid& grid) {
    SweepIdentity id;
    id.version = VELDARIN_VERSION;
    id.model = study::ModelWord(o.flight);
    const std::vector<const study::FlightOption*> columns = grid.Columns();
    for (const study::FlightOption& option : study::FlightOptions) {
        if (&option == study::FindFlightOption("model") || !option.UsedIn(study::ModelOf(o.flight))) continue;
        if (std::find(columns.begin(), columns.end(), &option) != columns.end()) continue;
        // The transfer physics only when set, so that older heads stay valid.
        if (!study::IsSet(o.flight, option)) continue;
        const double value = study::OptionValue(o.flight, option);
        id.options +=
            std::string(option.name) + "=" +
            (option.kind == study::OptionKind::Choice ? study::ChoiceWord(option, static_cast<std::size_t>(value))
             : option.kind == study::OptionKind::Pair ? option.text(o.flight)
                                                      : ValueText(option, value)) +
            " ";
    }
    id.options += "max-evaluations=";
    id.options += o.maxEvaluations ? std::to_string(o.maxEvaluations) : "none";
    if (o.surfaceRadius != 0) id.options += " surface-radius=" + sim::ShortestText(o.surfaceRadius);
    if (!grid.cases.options.empty()) {
        id.grid = CasesText(grid.cases);
    } else {
        // A sweep's values follow from its ends and count.
        for (const study::Sweep& s : grid.sweeps) {
            if (!id.grid.empty()) id.grid += ' ';
            id.grid += s.option->name;
            id.grid += '=';
            id.grid += sim::ShortestText(s.values.front()) + ":" + sim::ShortestText(s.values.back()) + ":" +
                       std::to_string(s.values.size());
        }
    }
    id.flights = std::to_string(grid.size());
    id.share = std::to_string(o.shard) + "/" + std::to_string(o.shards);
    return id;
}

std::vector<std::size_t> ShareIndices(std::size_t total, unsigned shard, unsigned shards) {
    std::vector<std::size_t> indices;
    indices.reserve(total / shards + 1);
    for (std::size_t i = shard; i < total; i += shards) indices.push_back(i);
    return indices;
}

std::string RowsHead(RowsKind kind, const SweepIdentity& identity, const study::Grid& grid) {
    std::string head = KindLines[static_cast<int>(kind)];
    head += '\n';
    for (const IdentityField& field : IdentityFields)
        head += std::string("# ") + field.key + "=" + identity.*field.value + "\n";
    study::AppendSweepHeader(head, grid);
    return head;
}

void AppendIndexedRow(std::string& out, std::size_t index, std::string_view row) {
    out += std::to_string(index);
    out += ',';
    out += row;
}

// ---- The journal --------------------------------------------------------------------

std::string JournalPath(const std::string& output) { return sim::ReplacedPath(output) + ".journal"; }

namespace {

// Writes all of bytes; the count of those written in done, also on a failure.
bool WriteFully(int fd, std::string_view bytes, std::size_t& done) {
    for (done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool SameInode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

bool Journal::Fail(const std::string& what) {
    if (error_.empty()) error_ = what + ": " + std::strerror(errno);
    return false;
}

Journal::Taken Journal::Lock() {
    // An OFD lock, not flock, which some NFS mounts keep on their own machine, nor a
    // process's POSIX lock, which its next close of any descriptor of the file drops.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd_, F_OFD_SETLK, &lock) == 0) return Taken::Yes;
    if (errno == EAGAIN || errno == EACCES) return Taken::Busy;
    // A file system that keeps no locks still holds the rows.
    lockWarning_ = "cannot lock " + path_ + " (" + std::strerror(errno) + "): a second run on it would not be refused";
    return Taken::Yes;
}

Journal::Taken Journal::Create(const std::string& path, std::string_view head) {
    path_ = path;
    // The head goes to the disk under another name first, so that a journal is never
    // seen without its whole head, even when the process is killed making it.
    std::string temporary = path + ".XXXXXX";
    fd_ = ::mkostemp(temporary.data(), O_APPEND | O_CLOEXEC);
    if (fd_ < 0) {
        Fail("cannot create the journal " + path);
        return Taken::Failed;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    std::size_t done = 0;
    const bool written = ::fchmod(fd_, 0666 & ~mask) == 0 && Lock() == Taken::Yes && WriteFully(fd_, head, done) &&
                         ::fdatasync(fd_) == 0;
    // Linked, not renamed: the link fails where a journal is already there, also one
    // that another run placed a moment ago.
    int placed = written ? ::link(temporary.c_str(), path.c_str()) : -1;
    if (written && placed != 0 && errno != EEXIST) {
        // A file system without hard links.
        const bool free = ::access(path.c_str(), F_OK) != 0;
        if (!free) errno = EEXIST;
        placed = free ? ::rename(temporary.c_str(), path.c_str()) : -1;
    }
    int error = errno;
    ::unlink(temporary.c_str());
    if (placed == 0 && !SyncFolderOf(path)) {
        error = errno;
        ::unlink(path.c_str());
        placed = -1;
    }
    if (placed != 0) {
        ::close(fd_);
        fd_ = -1;
        if (written && error == EEXIST) return Taken::Exists;
        errno = error;
        Fail(written ? "cannot create the journal " + path : "cannot write " + path);
        return Taken::Failed;
    }
    StartWriting();
    return Taken::Yes;
}

Journal::Taken Journal::Open(const std::string& path) {
    path_ = path;
    // A journal removed by its last run between the open and the lock is another's.
    for (int attempt = 0; attempt < 8; ++attempt) {
        fd_ = ::open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
        if (fd_ < 0) {
            if (errno == ENOENT) return Taken::Missing;
            Fail("cannot open the journal " + path);
            return Taken::Failed;
        }
        const Taken taken = Lock();
        if (taken == Taken::Yes && StillThere()) return taken;
        ::close(fd_);
        fd_ = -1;
        if (taken == Taken::Busy) return taken;
    }
    return Taken::Busy;
}

bool Journal::Continue(std::uint64_t keep, std::size_t rows) {
    if (::ftruncate(fd_, static_cast<off_t>(keep)) != 0 || ::fdatasync(fd_) != 0) return Fail("cannot write " + path_);
    rows_ = rows;
    StartWriting();
    return true;
}

bool Journal::StillThere() const {
    struct stat file {};
    struct stat named {};
    return fd_ >= 0 && ::fstat(fd_, &file) == 0 && ::stat(path_.c_str(), &named) == 0 && SameInode(file, named);
}

std::size_t Journal::RowsKept() const {
    const std::lock_guard lock(mutex_);
    return rows_;
}

void Journal::StartWriting() {
    writer_ = std::jthread([this](std::stop_token stop) { WriteBehind(stop); });
}

// The rows of a sweep of short flights come thousands a second: one write each, under
// the lock the flying threads hand their rows on by, would cost more than the rows.
void Journal::WriteBehind(std::stop_token stop) {
    using std::chrono::steady_clock;
    constexpr std::chrono::milliseconds BatchTime{10}, SyncTime{1000};
    std::unique_lock lock(mutex_);
    std::string batch;
    auto lastSync = steady_clock::now();
    auto asked = [this] { return asked_ > answered_; };
    for (;;) {
        const bool stopping = stop.stop_requested();
        const std::uint64_t tickets = asked_;
        const bool toDisk = askedToDisk_ > answered_ || (stopping && !dropping_);
        if (!pending_.empty() && error_.empty()) {
            batch.swap(pending_);
            lock.unlock();
            std::size_t done = 0;
            const bool written = WriteFully(fd_, batch, done);
            const int error = errno;
            lock.lock();
            rows_ += static_cast<std::size_t>(std::count(batch.begin(), batch.begin() + done, '\n'));
            dirty_ = dirty_ || done > 0;
            if (!written) {
                errno = error;
                Fail("cannot write " + path_);
                pending_.clear();
            }
            batch.clear();
        }
        if (dirty_ && (toDisk || steady_clock::now() - lastSync >= SyncTime)) {
            dirty_ = false;
            lock.unlock();
            const bool synced = ::fdatasync(fd_) == 0;
            const int error = errno;
            lock.lock();
            lastSync = steady_clock::now();
            if (!synced) {
                errno = error;
                Fail("cannot write " + path_);
            }
        }
        if (tickets > answered_) {
            answered_ = tickets;
            answer_.notify_all();
        }
        if (stopping) return;
        // The rows that come meanwhile go in the next write.
        wake_.wait_for(lock, stop, BatchTime, asked);
        idle_ = true;
        auto wanted = [&] { return !pending_.empty() || asked(); };
        if (dirty_) {
            wake_.wait_until(lock, stop, lastSync + SyncTime, wanted);
        } else {
            wake_.wait(lock, stop, wanted);
        }
        idle_ = false;
    }
}

bool Journal::Append(std::string_view line) {
    const std::lock_guard lock(mutex_);
    if (!error_.empty() || fd_ < 0) return false;
    pending_ += line;
    if (idle_) wake_.notify_one();
    return true;
}

bool Journal::Written(bool toDisk) {
    std::unique_lock lock(mutex_);
    if (fd_ < 0 || !writer_.joinable()) return false;
    const std::uint64_t ticket = ++asked_;
    if (toDisk) askedToDisk_ = ticket;
    wake_.notify_one();
    answer_.wait(lock, [&] { return answered_ >= ticket; });
    return error_.empty();
}

void Journal::Close() {
    // The writer writes what is left and flushes it before it ends.
    if (writer_.joinable()) {
        writer_.request_stop();
        writer_.join();
    }
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void Journal::Remove() {
    if (writer_.joinable()) {
        {
            // Not flushed to the disk on the way out: it goes.
            const std::lock_guard lock(mutex_);
            dropping_ = true;
        }
        writer_.request_stop();
        writer_.join();
    }
    // Still locked, and only if the name is still this journal's.
    if (StillThere() && ::unlink(path_.c_str()) == 0) SyncFolderOf(path_);
    Close();
}

std::string ReadJournal(const std::string& path, const SweepIdentity& identity, const study::Grid& grid,
                        unsigned shard, unsigned shards, JournalRows& found) {
    FileLines lines(path);
    if (!lines.Opened()) return "cannot read " + path + ": " + std::strerror(errno);
    SweepIdentity journal;
    std::string csvHeader, expectedHeader;
    std::optional<RowsKind> kind;
    const std::string error = ReadHead(lines, kind, journal, csvHeader);
    if (kind != RowsKind::Journal) return path + " is not a journal of a veldarin-flight sweep";
    if (!error.empty()) return path + " " + error;
    if (std::string mismatch = Mismatch(journal, identity); !mismatch.empty()) return path + " is " + mismatch;
    if (journal.share != identity.share) return path + " is of --shard " + journal.share + ", not " + identity.share;
    study::AppendSweepHeader(expectedHeader, grid);
    // A build of the same version with other result columns.
    if (csvHeader != expectedHeader) return path + " is of a veldarin-flight with other columns";

    const std::size_t total = grid.size();
    const std::size_t share = total > shard ? (total - shard + shards - 1) / shards : 0;
    const std::size_t commas = grid.Columns().size() + study::ResultColumns.size() - 1;
    found.rows = ShareRows(share);
    found.kept = 0;
    std::string values;
    for (std::string_view line; lines(line);) {
        const std::string at = path + " is damaged at line " + std::to_string(lines.Number()) + ": ";
        const std::size_t comma = line.find(',');
        std::size_t index = 0;
        if (comma == std::string_view::npos || !ReadIndex(line.substr(0, comma), index))
            return at + "no flight number";
        const std::string flight = "flight " + std::to_string(index);
        if (index >= total) return at + flight + " is not of this sweep";
        if (index % shards != shard)
            return at + flight + " is of share " + std::to_string(index % shards) + "/" + std::to_string(shards);
        const std::string_view rest = line.substr(comma + 1);
        // Two runs that wrote into one journal at once flew some flights twice.
        if (found.rows.Has(index / shards)) {
            if (found.rows.Row(index / shards) == std::string_view(rest.data(), rest.size() + 1)) continue;
            return at + flight + " a second time, with another row";
        }
        values.clear();
        for (const double value : grid.Values(index)) {
            sim::AppendShortest(values, value);
            values += ',';
        }
        if (rest.empty() || rest.back() != '\r' || Commas(rest) != commas || rest.substr(0, values.size()) != values)
            return at + "not the row of flight " + std::to_string(index);
        // The line's own "\r\n" ends the row.
        found.rows.Set(index / shards, std::string_view(rest.data(), rest.size() + 1));
        ++found.kept;
    }
    if (lines.Failed()) return "cannot read " + path + ": " + std::strerror(errno);
    // A torn last line is a row being written when the process ended: flown again.
    found.wholeBytes = lines.Position();
    return {};
}

// ---- The merge ----------------------------------------------------------------------

std::string MergeParts(const std::vector<std::string>& parts, sim::SafeFile& out, const std::atomic<int>& stop) {
    RaiseOpenFileLimit();
    struct Part {
        const std::string* name;
        std::unique_ptr<FileLines> lines;
        SweepIdentity identity;
        unsigned shard = 0, shards = 0;
    };
    std::vector<Part> opened;
    std::string csvHeader;
    for (const std::string& name : parts) {
        Part part{&name, std::make_unique<FileLines>(name), {}, 0, 0};
        if (!part.lines->Opened()) return "cannot read " + name + ": " + std::strerror(errno);
        std::string header;
        std::optional<RowsKind> kind;
        const std::string error = ReadHead(*part.lines, kind, part.identity, header);
        if (error.empty() && kind == RowsKind::Journal) {
            const std::string_view suffix = ".journal";
            const std::string output = name.ends_with(suffix) ? name.substr(0, name.size() - suffix.size()) : name;
            return name + " is the journal of share " + part.identity.share +
                   ", unfinished: the command that made it with --resume (--shard " + part.identity.share + " -o " +
                   output + " --resume) finishes it; then merge the parts";
        }
        if (kind != RowsKind::Part) return name + " is not a part of a veldarin-flight sweep (made with --shard)";
        if (!error.empty()) return name + " " + error;
        if (!ReadShare(part.identity.share, part.shard, part.shards)) return name + " is damaged in its head";
        if (!opened.empty()) {
            const Part& first = opened.front();
            if (std::string mismatch = Mismatch(part.identity, first.identity); !mismatch.empty())
                return name + " is " + mismatch + " of " + *first.name;
            if (part.shards != first.shards)
                return name + " is a share of " + std::to_string(part.shards) + ", " + *first.name + " of " +
                       std::to_string(first.shards);
            if (header != csvHeader) return name + " is of a veldarin-flight with other columns than " + *first.name;
        }
        csvHeader = header;
        opened.push_back(std::move(part));
    }
    if (opened.empty()) return "no parts to merge";

    const unsigned shards = opened.front().shards;
    std::vector<Part*> byShare(shards, nullptr);
    for (Part& part : opened) {
        Part*& holder = byShare[part.shard];
        if (holder)
            return *holder->name + " and " + *part.name + " both hold share " + part.identity.share;
        holder = &part;
    }
    std::string missing;
    std::size_t missingCount = 0;
    for (unsigned k = 0; k < shards; ++k)
        if (!byShare[k]) {
            missing += (missing.empty() ? "" : ", ") + std::to_string(k);
            ++missingCount;
        }
    if (missingCount)
        return (missingCount == 1 ? "share " + missing + " of " + std::to_string(shards) + " is missing (--shard " +
                                        missing + "/" + std::to_string(shards) + ")"
                                  : "shares " + missing + " of " + std::to_string(shards) + " are missing");

    std::size_t total = 0;
    if (!ReadIndex(opened.front().identity.flights, total)) return *opened.front().name + " is damaged in its head";
    const std::size_t commas = Commas(csvHeader);
    out.Write(csvHeader);
    for (std::size_t i = 0; i < total; ++i) {
        if (i % 4096 == 0 && stop.load(std::memory_order_relaxed) != 0) return "interrupted";
        Part& part = *byShare[i % shards];
        std::string_view line;
        if (!(*part.lines)(line)) {
            if (part.lines->Failed()) return "cannot read " + *part.name + ": " + std::strerror(errno);
            return *part.name + " ends before flight " + std::to_string(i) + " of its share: it is not whole";
        }
        const std::string at = *part.name + " is damaged at line " + std::to_string(part.lines->Number()) + ": ";
        const std::size_t comma = line.find(',');
        std::size_t index = 0;
        if (comma == std::string_view::npos || !ReadIndex(line.substr(0, comma), index)) return at + "no flight number";
        if (index != i) return at + "flight " + std::to_string(index) + " where flight " + std::to_string(i) + " belongs";
        const std::string_view row = line.substr(comma + 1);
        if (row.empty() || row.back() != '\r' || Commas(row) != commas) return at + "not a row of the sweep";
        out.Write(row);
        out.Write("\n");
    }
    for (const Part& part : opened)
        if (!part.lines->AtEnd()) return *part.name + " holds more rows than its share";
    return {};
}

}  // namespace cli
