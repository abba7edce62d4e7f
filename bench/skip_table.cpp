// skip_table: how many spans the index lets a search of a rare term skip.
//
//   skip_table [--shift=N] [--per-kind=N] [--target-lines=N] [--max-share=F]
//              [--terms=FILE] FILE_OR_FOLDER...
//
// Signs every span of the logs as `--index` does (the lines starting in
// 2^shift bytes, the last one read on to its LF), picks rare terms of each
// kind from the logs' fields (addresses, account numbers, item ids, bare
// numbers, player and item names, minutes, amounts), then finds for each
// term the spans whose lines hold it (letters of either case) and the spans
// its signature bits let through. Prints one row per term: the spans holding
// it, the share of the other spans it skips, the bytes a search reads, and
// the index's size as a share of the logs. A span holding a term that its
// bits rule out is a wrong answer: it is printed and the status is 1.
//
// --terms=FILE reads `KIND<TAB>TERM` lines instead of picking terms;
// --save-terms=FILE writes the terms used so.
// Terms are picked with at most max-share (0.05) of the spans and as close
// to target-lines lines (400) as there are.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/Ascii.h"
#include "engine/SpanSignature.h"
#include "sources/LineRules.h"

namespace fs = std::filesystem;
using namespace tallyrook;

namespace {

// This thread's processor time: on a busy machine, what signing costs
// rather than how long it waited for a core.
double ThreadSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Mapped {
    const char* Data = nullptr;
    size_t Size = 0;
};

Mapped Map(const std::string& path) {
    Mapped m;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return m;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        void* p = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (p != MAP_FAILED) {
            ::madvise(p, static_cast<size_t>(st.st_size), MADV_SEQUENTIAL);
            m.Data = static_cast<const char*>(p);
            m.Size = static_cast<size_t>(st.st_size);
        }
    }
    ::close(fd);
    return m;
}

// One span: the bytes from its start to its last line's LF, and where its
// first line starts (the bytes before belong to the span before).
struct Span {
    size_t File = 0;
    size_t Begin = 0, LinesBegin = 0, End = 0;
};

// Where span [begin, end) of the file ends when its last line is read on to
// its LF (at most kMaxLineLength plain bytes past the span, as SignSpan).
size_t SpanEnd(const Mapped& m, size_t end) {
    if (end >= m.Size || m.Data[end - 1] == '\n') return std::min(end, m.Size);
    size_t plain = 0, at = end;
    for (; at < m.Size; ++at) {
        const char c = m.Data[at];
        if (c == '\n' || plain >= kMaxLineLength + 2) break;
        plain += c != '\r';
    }
    return at;
}

struct Kind {
    const char* Name;
    const char* Prefix;  // the field's start
    bool KeepPrefix;     // the term is the whole field, prefix and all
    bool DigitsOnly;     // the term is the field's digits (a bare number)
};
const Kind kKinds[] = {
    {"ip", "IP:", false, false},        {"account", "account:", false, false},
    {"id", "id:", true, false},         {"number", "id:", false, true},
    {"name", "name:", false, false},    {"item", "item:", false, false},
    {"amount", "value:", false, false}, {"minute", "", false, false},
};
constexpr size_t kKindCount = std::size(kKinds);

struct ValueStat {
    uint64_t Lines = 0, Spans = 0;
    uint64_t LastSpan = UINT64_MAX;
};

// Counts each kind's values in the lines of [from, to) (span `span`).
void CountValues(const char* p, size_t n, uint64_t span,
                 std::vector<std::unordered_map<std::string, ValueStat>>& values) {
    auto note = [&](size_t kind, std::string_view v) {
        if (v.empty()) return;
        ValueStat& s = values[kind][std::string(v)];
        ++s.Lines;
        if (s.LastSpan != span) {
            s.LastSpan = span;
            ++s.Spans;
        }
    };
    size_t at = 0;
    while (at < n) {
        const char* lf = static_cast<const char*>(std::memchr(p + at, '\n', n - at));
        const size_t end = lf ? static_cast<size_t>(lf - p) : n;
        std::string_view line(p + at, end - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.size() >= 16 && line[4] == '-' && line[13] == ':') note(7, line.substr(0, 16));
        for (size_t f = 0; f <= line.size();) {
            size_t tab = line.find('\t', f);
            if (tab == std::string_view::npos) tab = line.size();
            const std::string_view field = line.substr(f, tab - f);
            for (size_t k = 0; k + 1 < kKindCount; ++k) {
                const std::string_view prefix = kKinds[k].Prefix;
                if (field.substr(0, prefix.size()) != prefix) continue;
                std::string_view v = field.substr(kKinds[k].KeepPrefix ? 0 : prefix.size());
                if (kKinds[k].DigitsOnly && v.find_first_not_of("0123456789") != v.npos) continue;
                note(k, v);
            }
            f = tab + 1;
        }
        // ITEM lines: the fifth field is the player.
        if (line.find("\tITEM\t") != std::string_view::npos) {
            size_t f = 0;
            for (int i = 0; i < 4 && f != std::string_view::npos; ++i)
                f = line.find('\t', f) + 1;
            if (f != 0 && f < line.size()) note(4, line.substr(f, line.find('\t', f) - f));
        }
        at = end + 1;
    }
}

std::string Folded(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = AsciiLower(c);
    return out;
}

struct Term {
    std::string Kind, Text;
};

bool AllSet(const uint64_t* bits, const std::vector<uint32_t>& slots) {
    for (uint32_t s : slots)
        if (!((bits[s >> 6] >> (s & 63)) & 1)) return false;
    return true;
}

std::string Thousands(uint64_t v) {
    const std::string digits = std::to_string(v);
    std::string s;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) s += ',';
        s += digits[i];
    }
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    unsigned shift = 20;
    size_t perKind = 3;
    double maxShare = 0.05;
    int64_t targetLines = 400;
    std::string termsFile, saveTerms;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--shift=", 0) == 0)
            shift = static_cast<unsigned>(std::stoul(a.substr(8)));
        else if (a.rfind("--per-kind=", 0) == 0)
            perKind = std::stoul(a.substr(11));
        else if (a.rfind("--max-share=", 0) == 0)
            maxShare = std::stod(a.substr(12));
        else if (a.rfind("--target-lines=", 0) == 0)
            targetLines = std::stoll(a.substr(15));
        else if (a.rfind("--terms=", 0) == 0)
            termsFile = a.substr(8);
        else if (a.rfind("--save-terms=", 0) == 0)
            saveTerms = a.substr(13);
        else if (a.rfind("--", 0) == 0) {
            std::fprintf(stderr, "skip_table: bad option %s\n", a.c_str());
            return 2;
        } else if (fs::is_directory(a)) {
            std::vector<std::string> files;
            for (const auto& e : fs::directory_iterator(a))
                if (e.is_regular_file()) files.push_back(e.path().string());
            std::sort(files.begin(), files.end());
            paths.insert(paths.end(), files.begin(), files.end());
        } else {
            paths.push_back(a);
        }
    }
    if (paths.empty() || shift < 12 || shift > 30) {
        std::fputs(
            "usage: skip_table [--shift=N] [--per-kind=N] [--target-lines=N] "
            "[--max-share=F] [--terms=FILE] [--save-terms=FILE] FILE_OR_FOLDER...\n",
            stderr);
        return 2;
    }

    // Pass 1: sign every span and count the values of each kind.
    std::vector<Mapped> files;
    std::vector<Span> spans;
    const size_t words = SignatureWords(shift);
    std::vector<uint64_t> sigs;
    std::vector<std::unordered_map<std::string, ValueStat>> values(kKindCount);
    SignatureBuilder builder(shift);
    constexpr size_t kRead = size_t{256} << 10;
    std::vector<char> buffer(kRead);
    double signSeconds = 0;
    uint64_t bytes = 0, signedBytes = 0;
    for (size_t f = 0; f < paths.size(); ++f) {
        const Mapped m = Map(paths[f]);
        files.push_back(m);
        bytes += m.Size;
        for (size_t begin = 0; begin < m.Size; begin += size_t{1} << shift) {
            Span s;
            s.File = f;
            s.Begin = begin;
            const size_t end = std::min(m.Size, begin + (size_t{1} << shift));
            s.End = SpanEnd(m, end);
            size_t lines = begin;
            if (begin > 0) {
                const void* lf = std::memchr(m.Data + begin - 1, '\n', end - begin + 1);
                lines = lf ? static_cast<size_t>(static_cast<const char*>(lf) - m.Data) + 1 : end;
            }
            s.LinesBegin = std::min(lines, end);
            sigs.resize(sigs.size() + words, 0);
            // In reads of 256 KiB, as a signing thread hands them over; only
            // the builder's time counts.
            for (size_t at = begin; at < s.End; at += kRead) {
                const size_t n = std::min(kRead, s.End - at);
                std::memcpy(buffer.data(), m.Data + at, n);
                const double t0 = ThreadSeconds();
                builder.Add(buffer.data(), n);
                signSeconds += ThreadSeconds() - t0;
            }
            const double t0 = ThreadSeconds();
            builder.Finish(sigs.data() + sigs.size() - words);
            signSeconds += ThreadSeconds() - t0;
            signedBytes += s.End - begin;
            CountValues(m.Data + s.LinesBegin, s.End - s.LinesBegin, spans.size(), values);
            spans.push_back(s);
        }
    }
    if (spans.empty()) return 2;

    // The terms.
    std::vector<Term> terms;
    if (!termsFile.empty()) {
        std::ifstream in(termsFile);
        for (std::string line; std::getline(in, line);) {
            const size_t tab = line.find('\t');
            if (tab != std::string::npos)
                terms.push_back({line.substr(0, tab), line.substr(tab + 1)});
        }
    } else {
        const uint64_t maxSpans = std::max<uint64_t>(
            1, static_cast<uint64_t>(maxShare * static_cast<double>(spans.size())));
        for (size_t k = 0; k < kKindCount; ++k) {
            std::vector<std::pair<std::string, ValueStat>> c;
            for (const auto& [v, s] : values[k])
                if (s.Spans <= maxSpans && v.size() >= 3) c.emplace_back(v, s);
            // Closest to the target first; ties by the value, for the same
            // pick on every run.
            std::sort(c.begin(), c.end(), [&](const auto& a, const auto& b) {
                const int64_t da = std::llabs(static_cast<int64_t>(a.second.Lines) - targetLines);
                const int64_t db = std::llabs(static_cast<int64_t>(b.second.Lines) - targetLines);
                return da != db ? da < db : a.first < b.first;
            });
            for (size_t i = 0; i < c.size() && i < perKind; ++i)
                terms.push_back({kKinds[k].Name, c[i].first});
        }
    }

    if (!saveTerms.empty()) {
        std::ofstream out(saveTerms);
        for (const Term& t : terms)
            out << t.Kind << '\t' << t.Text << '\n';
    }

    // Pass 2: the spans holding each term, and those its bits let through.
    struct Row {
        uint64_t Lines = 0, Holding = 0, Through = 0, ReadBytes = 0, Wrong = 0;
        std::vector<uint32_t> Slots;
        std::string Folded;
    };
    std::vector<Row> rows(terms.size());
    for (size_t t = 0; t < terms.size(); ++t) {
        rows[t].Slots = TermSlots(terms[t].Text, shift);
        rows[t].Folded = Folded(terms[t].Text);
    }
    std::string text;
    for (size_t k = 0; k < spans.size(); ++k) {
        const Span& s = spans[k];
        const char* p = files[s.File].Data;
        text.assign(p + s.LinesBegin, s.End - s.LinesBegin);
        for (char& c : text)
            c = AsciiLower(c);
        const uint64_t* bits = sigs.data() + k * words;
        for (Row& r : rows) {
            uint64_t lines = 0;
            size_t lastLine = SIZE_MAX;
            for (size_t at = text.find(r.Folded); at != std::string::npos;
                 at = text.find(r.Folded, at + 1)) {
                const size_t lineStart = text.rfind('\n', at);
                if (lineStart != lastLine) ++lines;
                lastLine = lineStart;
            }
            const bool through = AllSet(bits, r.Slots);
            r.Lines += lines;
            r.Holding += lines > 0;
            r.Through += through;
            if (through) r.ReadBytes += std::min(s.End, s.Begin + (size_t{1} << shift)) - s.Begin;
            if (lines > 0 && !through) {
                ++r.Wrong;
                std::fprintf(stderr, "WRONG: span %zu holds %s but its bits rule it out\n", k,
                             r.Folded.c_str());
            }
        }
    }

    // The signatures' fill, and the index's size: the signatures, 16 bytes
    // of times per span and a header of about 100 bytes per file.
    uint64_t setBits = 0, firstHalf = 0;
    for (size_t i = 0; i < sigs.size(); ++i) {
        const auto n = static_cast<uint64_t>(__builtin_popcountll(sigs[i]));
        setBits += n;
        if (i % words < words / 2) firstHalf += n;
    }
    const double indexBytes = static_cast<double>(spans.size()) * (words * 8 + 16) +
                              100.0 * static_cast<double>(files.size());
    std::printf("logs: %s bytes in %zu files, %s spans of %u KiB; signature %zu bytes a span\n",
                Thousands(bytes).c_str(), files.size(), Thousands(spans.size()).c_str(),
                1u << (shift - 10), words * 8);
    const double halfBits = 32.0 * static_cast<double>(sigs.size());
    std::printf(
        "index: %.2f %% of the logs; bits set: %.1f %% of the first half (trigrams), "
        "%.1f %% of the second (grams of numbers)\n",
        100.0 * indexBytes / static_cast<double>(bytes),
        100.0 * static_cast<double>(firstHalf) / halfBits,
        100.0 * static_cast<double>(setBits - firstHalf) / halfBits);
    std::printf("signing: %.2f GiB/s of one thread's processor time (%.1f s for %.2f GiB)\n",
                static_cast<double>(signedBytes) / signSeconds / (1 << 30), signSeconds,
                static_cast<double>(signedBytes) / (1 << 30));
    std::printf("%-8s %-28s %7s %8s %9s %9s %8s\n", "kind", "term", "lines", "holding", "skipped",
                "of others", "read");
    int status = 0;
    for (size_t t = 0; t < terms.size(); ++t) {
        const Row& r = rows[t];
        const uint64_t others = spans.size() - r.Holding;
        const uint64_t skipped = spans.size() - r.Through;
        std::printf(
            "%-8s %-28s %7s %8s %9s %8.1f%% %7.2f%%%s\n", terms[t].Kind.c_str(),
            terms[t].Text.c_str(), Thousands(r.Lines).c_str(), Thousands(r.Holding).c_str(),
            Thousands(skipped).c_str(),
            others ? 100.0 * static_cast<double>(skipped) / static_cast<double>(others) : 100.0,
            100.0 * static_cast<double>(r.ReadBytes) / static_cast<double>(bytes),
            r.Wrong ? "  WRONG ANSWERS" : "");
        if (r.Wrong) status = 1;
    }
    return status;
}
