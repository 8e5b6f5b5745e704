// The chart's summary of the log against the chart's own full read: the same
// readings (summed per block, and read again from a block's byte), the same
// averages, the same bad line, however the log grows, and kept on disk only
// while it still stands for the log.

#include "BlockSummary.h"
#include "BlockSummaryCache.h"
#include "BlockSummaryFile.h"
#include "ContentHash.h"
#include "LogBuilder.h"
#include "LogTimeline.h"
#include "TimelineFill.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

int Wander(size_t i)
{
    return 18 + static_cast<int>(std::lround(6 * std::sin(static_cast<double>(i) / 40.0)));
}

int Jumpy(size_t i)
{
    return Wander(i) + (i % 37 == 36 ? 12 : 0);
}

struct LogCase {
    const char* name;
    std::function<std::string()> log;
};

// Long enough for several blocks: 500 readings are about an hour and a half.
const LogCase LogCases[] = {
    {"Plain", [] { return LogBuilder().Readings(900, Wander).Text(); }},
    {"TemperatureJumps", [] { return LogBuilder().Readings(700, Jumpy).Text(); }},
    {"Gaps",
     [] {
         return LogBuilder()
             .Readings(200, Wander)
             .Wait(7200)
             .Readings(150, Jumpy)
             .Wait(40)
             .Readings(100, Wander)
             .Wait(25)
             .Readings(90, Wander)
             .Text();
     }},
    {"ClockSetBack", [] { return LogBuilder().Readings(400, Wander).Wait(-1800).Readings(400, Jumpy).Text(); }},
    {"ClockStandsStill",
     [] {
         LogBuilder builder;
         for (int i = 0; i < 5000; ++i) {
             builder.Reading(std::to_string(i % 30));
         }
         return builder.Readings(50, Wander).Text();
     }},
    {"LineFeeds", [] { return LogBuilder().Readings(600, Jumpy).Text("\n"); }},
    {"CarriageReturns", [] { return LogBuilder().Readings(600, Jumpy).Text("\r"); }},
    {"NoFinalLineBreak", [] { return LogBuilder().Readings(601, Wander).Text("\r\n", false); }},
    {"BadLineInTheMiddle",
     [] { return LogBuilder().Readings(300, Wander).Reading("x5").Readings(100, Wander).Text(); }},
    {"BadLineFirst", [] { return LogBuilder().Reading("--").Readings(10, Wander).Text(); }},
    {"EmptyLineAtTheEnd", [] { return LogBuilder().Readings(250, Jumpy).Line("").Text(); }},
    {"UndatedLines",
     [] {
         return LogBuilder()
             .Readings(200, Wander)
             .Line("31.02.2005 12:47:05 21")
             .Line("xx.03.2005 12:47:15 22")
             .Readings(300, Wander)
             .Text();
     }},
    {"FarFuture", [] { return LogBuilder(253402297000).Readings(20, Wander).Text(); }},
    {"OneLine", [] { return LogBuilder().Readings(1, Wander).Text(); }},
    {"Empty", [] { return std::string(); }},
};

LocalClock Utc()
{
    return LocalClock(QTimeZone::utc());
}

// A point as the cache notes it at the summary's end, with made-up hashes.
LogPoint PointOf(const BlockSummary& summary, const BlockSummaryFile::Key& key)
{
    return {key.device, key.inode, summary.Covered(), 5, LogPoint::TailFrom(summary.Covered()), 7};
}

// As the cache reads a log: pieces of pieceSize, the bytes after the last
// whole line waiting for the rest of it.
void Feed(BlockSummary& summary, std::string_view bytes, size_t pieceSize)
{
    std::string pending;
    for (size_t at = 0; at < bytes.size(); at += pieceSize) {
        pending.append(bytes.substr(at, pieceSize));
        pending.erase(0, static_cast<size_t>(summary.Append(pending)));
    }
}

std::unique_ptr<BlockSummary> AtOnce(const std::string& log)
{
    auto summary = std::make_unique<BlockSummary>(Utc());
    summary->Append(log);
    return summary;
}

// The log's whole lines: what the summary covers of it.
std::string WholeLines(const std::string& log)
{
    const size_t last = log.find_last_of("\r\n");
    return last == std::string::npos ? std::string() : log.substr(0, last + 1);
}

std::vector<BlockSummary::Reading> AllReadings(const BlockSummary& summary, const std::string& log)
{
    if (summary.Empty()) {
        return {};
    }
    return summary.ReadingsOf(0, summary.Blocks().size(), std::string_view(log).substr(summary.Blocks()[0].offset));
}

void ExpectSame(const BlockSummary& got, const BlockSummary& expected, const std::string& context)
{
    EXPECT_EQ(got.Covered(), expected.Covered()) << context;
    EXPECT_EQ(got.Blocks(), expected.Blocks()) << context;
    EXPECT_EQ(got.Averages(), expected.Averages()) << context;
    EXPECT_EQ(got.StoppedAt(), expected.StoppedAt()) << context;
    EXPECT_EQ(got.Lines(), expected.Lines()) << context;
    EXPECT_EQ(got.UndatedLines(), expected.UndatedLines()) << context;
    EXPECT_EQ(got.FirstUndatedLine(), expected.FirstUndatedLine()) << context;
    EXPECT_EQ(got.Base(), expected.Base()) << context;
}

class BlockSummaryTest : public testing::TestWithParam<LogCase> {};

// Read again from the blocks' bytes, the readings are the chart's full
// read of the log's whole lines, time for time and stroke for stroke; each
// block sums up its own, and the averages are the chart's final ones.
TEST_P(BlockSummaryTest, SameAsAFullRead)
{
    const std::string log = GetParam().log();
    const std::string lines = WholeLines(log);
    const auto summary = AtOnce(log);
    LogTimeline chart(Utc());
    chart.Append(lines);
    chart.Commit();

    const LogTimeline::Readings& series = chart.ReadingSeries();
    const std::vector<BlockSummary::Reading> readings = AllReadings(*summary, log);
    ASSERT_EQ(readings.size(), series.Size());
    ASSERT_EQ(summary->ReadingCount(), series.Size());
    for (size_t i = 0; i < readings.size(); ++i) {
        ASSERT_EQ(readings[i].time, series.Time(i)) << i;
        ASSERT_EQ(readings[i].value, series.At(i)) << i;
        ASSERT_EQ(readings[i].startsStroke, series.StartsStroke(i)) << i;
    }
    size_t index = 0;
    for (const BlockSummary::Block& block : summary->Blocks()) {
        BlockSummary::Block sums{block.offset,
                                 readings[index].time,
                                 readings[index].time,
                                 block.instantBefore,
                                 0,
                                 0,
                                 readings[index].value,
                                 0,
                                 INT16_MAX,
                                 INT16_MIN,
                                 readings[index].startsStroke};
        for (size_t i = index; i < index + block.count; ++i) {
            sums.lastTime = readings[i].time;
            sums.sum += readings[i].value;
            ++sums.count;
            sums.last = readings[i].value;
            sums.min = std::min(sums.min, readings[i].value);
            sums.max = std::max(sums.max, readings[i].value);
            if (i > index) {
                ASSERT_FALSE(readings[i].startsStroke) << "a block holds no gap";
            }
        }
        EXPECT_EQ(block, sums);
        EXPECT_LE(block.lastTime - block.firstTime, BlockSummary::BlockSeconds);
        index += block.count;
    }

    const LogTimeline::Averages& averages = chart.AverageSeries();
    const std::vector<BlockSummary::Average> kept = summary->Averages();
    ASSERT_LE(kept.size(), averages.Size());
    // The chart also shows the windows still open; the summary holds final ones.
    EXPECT_GE(kept.size() + 2, averages.Size());
    for (size_t i = 0; i < kept.size(); ++i) {
        const BlockSummary::Average& average = kept[i];
        EXPECT_EQ(average.time, averages.Time(i)) << i;
        EXPECT_EQ(average.value, averages.At(i)) << i;
        EXPECT_EQ(average.startsStroke, averages.StartsStroke(i)) << i;
    }
    EXPECT_EQ(summary->StoppedAt().has_value(), chart.StoppedAt().has_value());
    if (summary->StoppedAt() && chart.StoppedAt()) {
        EXPECT_EQ(summary->StoppedAt()->line, chart.StoppedAt()->line);
        EXPECT_EQ(summary->StoppedAt()->reason, chart.StoppedAt()->reason);
    }
    EXPECT_EQ(summary->Lines(), chart.Lines());
    EXPECT_EQ(summary->UndatedLines(), chart.UndatedLines());
}

// Grown in pieces of any size, and saved and loaded again between pieces as
// a later run would, it is the summary made at once.
TEST_P(BlockSummaryTest, GrownInStepsSameAsAtOnce)
{
    const std::string log = GetParam().log();
    const auto whole = AtOnce(log);
    for (const size_t pieceSize : {size_t{1}, size_t{23}, size_t{24}, size_t{25}, size_t{1000}, size_t{70000}}) {
        BlockSummary inOne(Utc());
        Feed(inOne, log, pieceSize);
        ExpectSame(inOne, *whole, "piece " + std::to_string(pieceSize));

        const BlockSummaryFile::Key key{1, 2, Utc().Fingerprint()};
        auto resumed = std::make_unique<BlockSummary>(Utc());
        const size_t step = std::max<size_t>(pieceSize, 300);
        for (size_t at = 0; at < log.size(); at = std::min(log.size(), at + step)) {
            const size_t from = static_cast<size_t>(resumed->Covered());
            Feed(*resumed, std::string_view(log).substr(from, at + step - from), pieceSize);
            const LogPoint point = PointOf(*resumed, key);
            auto decoded = BlockSummaryFile::Decode(BlockSummaryFile::Encode(*resumed, key, point), key, Utc());
            ASSERT_TRUE(decoded);
            EXPECT_EQ(decoded->point, point);
            resumed = std::move(decoded->summary);
        }
        ExpectSame(*resumed, *whole, "saved between pieces of " + std::to_string(pieceSize));
    }
}

// Written and read back through a file piece by piece (as the cache keeps
// it), it is the summary; the same file cut or with a byte changed anywhere
// is refused.
TEST_P(BlockSummaryTest, FileReadInPiecesSameAsTheBytes)
{
    const auto whole = AtOnce(GetParam().log());
    const BlockSummaryFile::Key key{1, 2, Utc().Fingerprint()};
    const LogPoint point = PointOf(*whole, key);
    std::string pieces;
    ASSERT_TRUE(BlockSummaryFile::EncodeTo(*whole, key, point, [&](std::string_view piece) {
        pieces.append(piece);
        return true;
    }));
    const std::string bytes = BlockSummaryFile::Encode(*whole, key, point);
    EXPECT_EQ(pieces, bytes);
    EXPECT_FALSE(BlockSummaryFile::EncodeTo(*whole, key, point, [](std::string_view) { return false; }));

    QTemporaryDir folder;
    const std::string path = QDir(folder.path()).filePath(QStringLiteral("kept.summary")).toStdString();
    const auto write = [&path](std::string_view text) {
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(text.data(), static_cast<std::streamsize>(text.size()));
    };
    write(bytes);
    auto decoded = BlockSummaryFile::DecodeFile(path, key, Utc());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->point, point);
    ExpectSame(*decoded->summary, *whole, "read from a file");
    {
        // Its file let go of: what it holds still answers, a sealed page
        // not held reads as broken.
        auto letGo = BlockSummaryFile::DecodeFile(path, key, Utc());
        ASSERT_TRUE(letGo);
        BlockSummary& summary = *letGo->summary;
        summary.LetGoOfSealed();
        EXPECT_EQ(summary.BlockCount(), whole->BlockCount());
        EXPECT_EQ(summary.AverageCount(), whole->AverageCount());
        EXPECT_EQ(summary.ReadingCount(), whole->ReadingCount());
        EXPECT_EQ(summary.Covered(), whole->Covered());
        if (!whole->Empty()) {
            EXPECT_EQ(summary.LastBlock(), whole->LastBlock());
        }
        if (summary.SealedAverages() > 0) {
            EXPECT_ANY_THROW(summary.Averages());
            EXPECT_TRUE(summary.Broken());
        }
    }
    EXPECT_FALSE(BlockSummaryFile::DecodeFile(path, BlockSummaryFile::Key{1, 3, key.zone}, Utc()));
    // The head, the index and the trailer are checked as the file is opened;
    // a page as it is read.
    uint64_t indexAt = 0;
    std::memcpy(&indexAt, bytes.data() + bytes.size() - 16, sizeof indexAt);
    for (const size_t at : {size_t{0}, static_cast<size_t>(indexAt) + 3, bytes.size() - 20, bytes.size() - 1}) {
        std::string changed = bytes;
        changed[at] = static_cast<char>(changed[at] ^ 0x20);
        write(changed);
        EXPECT_FALSE(BlockSummaryFile::DecodeFile(path, key, Utc())) << "byte " << at;
    }
    const size_t pages =
        (whole->BlockCount() - std::min<size_t>(1, whole->BlockCount())) * 41 + whole->AverageCount() * 17;
    if (pages > 0) {
        for (const size_t at : {static_cast<size_t>(indexAt) - pages, static_cast<size_t>(indexAt) - 1}) {
            std::string changed = bytes;
            changed[at] = static_cast<char>(changed[at] ^ 0x20);
            write(changed);
            auto garbled = BlockSummaryFile::DecodeFile(path, key, Utc());
            ASSERT_TRUE(garbled) << "byte " << at;
            EXPECT_FALSE(garbled->summary->Broken());
            EXPECT_ANY_THROW({
                garbled->summary->Blocks();
                garbled->summary->Averages();
            }) << "byte "
               << at;
            EXPECT_TRUE(garbled->summary->Broken());
        }
    }
    write(std::string_view(bytes).substr(0, bytes.size() - 1));
    EXPECT_FALSE(BlockSummaryFile::DecodeFile(path, key, Utc()));
    EXPECT_FALSE(BlockSummaryFile::DecodeFile(path + ".missing", key, Utc()));
}

// A span read from its first block's byte, with the bytes up to its last
// block's end only, is that span of the full read.
TEST_P(BlockSummaryTest, SpanReadFromItsOffset)
{
    const std::string log = GetParam().log();
    const auto summary = AtOnce(log);
    const std::vector<BlockSummary::Reading> all = AllReadings(*summary, log);
    const size_t blocks = summary->Blocks().size();
    size_t before = 0;
    for (size_t first = 0; first < blocks; ++first) {
        for (const size_t end : {first + 1, first + 2, (first + blocks) / 2 + 1, blocks}) {
            if (end > blocks || end <= first) {
                continue;
            }
            const uint64_t from = summary->Blocks()[first].offset;
            const std::string_view bytes = std::string_view(log).substr(from, summary->EndOffset(end) - from);
            const auto span = summary->ReadingsOf(first, end, bytes);
            size_t count = 0;
            for (size_t b = first; b < end; ++b) {
                count += summary->Blocks()[b].count;
            }
            ASSERT_EQ(span.size(), count) << first << ".." << end;
            for (size_t i = 0; i < span.size(); ++i) {
                ASSERT_EQ(span[i], all[before + i]) << first << ".." << end << " reading " << i;
            }
        }
        before += summary->Blocks()[first].count;
    }
}

// Filled from the summary for the whole log, with the log's last line still
// being written, the chart's log is the chart's full read: every reading,
// every average (the windows still open too), the bad line, the counts.
TEST_P(BlockSummaryTest, FilledForTheWholeLogSameAsTheFullRead)
{
    const std::string log = GetParam().log();
    BlockSummary summary(Utc());
    const uint64_t taken = summary.Append(log);
    const BlockSummary::Ending ending = summary.EndingWith(std::string_view(log).substr(taken));
    LogTimeline filled(Utc());
    const auto coverage = TimelineFill::Fill(filled, summary, ending, std::nullopt, [&](size_t first, size_t end) {
        return summary.ReadingsOf(first, end, std::string_view(log).substr(summary.Blocks()[first].offset));
    });
    EXPECT_FALSE(coverage.fromBlocks);
    LogTimeline full(Utc());
    full.Append(log);
    full.Commit();

    const auto same = [](const auto& got, const auto& expected) {
        ASSERT_EQ(got.Size(), expected.Size());
        for (size_t i = 0; i < got.Size(); ++i) {
            ASSERT_EQ(got.Time(i), expected.Time(i)) << i;
            ASSERT_EQ(got.At(i), expected.At(i)) << i;
            ASSERT_EQ(got.StartsStroke(i), expected.StartsStroke(i)) << i;
        }
    };
    same(filled.ReadingSeries(), full.ReadingSeries());
    same(filled.AverageSeries(), full.AverageSeries());
    EXPECT_EQ(filled.StoppedAt(), full.StoppedAt());
    EXPECT_EQ(filled.Lines(), full.Lines());
    EXPECT_EQ(filled.UndatedLines(), full.UndatedLines());
    EXPECT_EQ(filled.FirstUndatedLine(), full.FirstUndatedLine());
    EXPECT_EQ(filled.AveragesEnd(), full.AveragesEnd());
    if (full.Extent()) {
        EXPECT_EQ(filled.Base(), full.Base());
    }
}

// The chart's log draws the summary's own averages, not a copy: as the
// summary grows under it (a line at a time, a last line not yet ended), and
// after the summary is gone (a log made again), what it draws stays whole,
// and a fill brings it to what a full read of the log so far shows.
TEST_P(BlockSummaryTest, SharedAveragesStayWholeAsTheSummaryGrows)
{
    const std::string log = GetParam().log();
    const auto averagesOf = [](const LogTimeline& chart) {
        std::vector<BlockSummary::Average> averages;
        const LogTimeline::Averages& series = chart.AverageSeries();
        for (size_t i = 0; i < series.Size(); ++i) {
            averages.push_back({series.Time(i), series.At(i), series.StartsStroke(i)});
        }
        return averages;
    };
    auto summary = std::make_unique<BlockSummary>(Utc());
    LogTimeline chart(Utc());
    const auto fill = [&](size_t end) {
        const std::string_view shown = std::string_view(log).substr(0, end);
        const BlockSummary::Ending ending = summary->EndingWith(shown.substr(summary->Covered()));
        TimelineFill::Fill(chart, *summary, ending, std::nullopt, [&](size_t first, size_t last) {
            return summary->ReadingsOf(first, last, shown.substr(summary->Blocks()[first].offset));
        });
        LogTimeline full(Utc());
        full.Append(shown);
        full.Commit();
        EXPECT_EQ(averagesOf(chart), averagesOf(full)) << "at " << end;
    };
    // Steps that end mid-line too, so that an ending's averages are shown.
    for (size_t end = 0; end < log.size();) {
        end = std::min(log.size(), end + 997);
        summary->Append(std::string_view(log).substr(summary->Covered(), end - summary->Covered()));
        if (end > 997) {
            // Grown under the chart's log: the ending's averages taken back.
            EXPECT_EQ(averagesOf(chart), summary->Averages()) << "grown to " << end;
        }
        fill(end);
    }
    const std::vector<BlockSummary::Average> drawn = averagesOf(chart);
    summary = std::make_unique<BlockSummary>(Utc());
    EXPECT_EQ(averagesOf(chart), drawn);
    summary->Append(log);
    fill(log.size());
}

INSTANTIATE_TEST_SUITE_P(Logs, BlockSummaryTest, testing::ValuesIn(LogCases),
                         [](const testing::TestParamInfo<LogCase>& info) { return std::string(info.param.name); });

// What the cache is given to check, spoiled one way at a time: each is made
// again from the whole log, and then equals a summary made at once.
class BlockSummaryCacheTest : public testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        logPath_ = folder_.filePath(QStringLiteral("История.txt"));
        cacheFolder_ = folder_.filePath(QStringLiteral("cache"));
        log_ = LogBuilder().Readings(1500, Jumpy).Text();
        Write(log_);
    }

    void Write(const std::string& bytes, std::ios::openmode mode = std::ios::binary | std::ios::trunc)
    {
        // From UTF-16: a narrow name is the ANSI code page's on Windows.
        std::ofstream(std::filesystem::path(logPath_.toStdU16String()), mode) << bytes;
    }

    BlockSummaryCache Cache(LocalClock clock = Utc()) const { return BlockSummaryCache(logPath_, cacheFolder_, clock); }

    void ExpectFresh(const BlockSummaryCache::Opened& opened, const std::string& log)
    {
        EXPECT_FALSE(opened.error);
        ExpectSame(*opened.summary, *AtOnce(log), "");
    }

    QTemporaryDir folder_;
    QString logPath_;
    QString cacheFolder_;
    std::string log_;
};

TEST_F(BlockSummaryCacheTest, KeptSummaryReadsOnlyWhatWasAdded)
{
    const auto first = Cache().Open();
    EXPECT_TRUE(first.rebuilt);
    EXPECT_EQ(first.bytesRead, log_.size());
    ExpectFresh(first, log_);
    EXPECT_TRUE(QFile::exists(Cache().SummaryPath()));
    EXPECT_TRUE(Cache().SummaryPath().startsWith(cacheFolder_));

    const auto second = Cache().Open();
    EXPECT_FALSE(second.rebuilt);
    EXPECT_EQ(second.bytesRead, 0u);
    ExpectFresh(second, log_);

    const std::string more = LogBuilder(LogBuilder::Start + 20000).Readings(40, Wander).Text();
    Write(more, std::ios::binary | std::ios::app);
    const auto third = Cache().Open();
    EXPECT_FALSE(third.rebuilt);
    EXPECT_EQ(third.bytesRead, more.size());
    ExpectFresh(third, log_ + more);

    // A follower's update, through the summary it holds.
    auto followed = Cache().Open();
    Write(more, std::ios::binary | std::ios::app);
    Cache().Update(followed);
    EXPECT_FALSE(followed.rebuilt);
    EXPECT_EQ(followed.bytesRead, more.size());
    ExpectFresh(followed, log_ + more + more);
}

TEST_F(BlockSummaryCacheTest, ASummaryThatNoLongerMatchesIsMadeAgain)
{
    struct Spoil {
        const char* name;
        std::function<std::string(BlockSummaryCacheTest&)> apply;  // the log afterwards
        LocalClock clock = Utc();
    };
    const std::vector<Spoil> spoils = {
        {"LogReplaced",
         [](BlockSummaryCacheTest& test) {
             const QString other = test.logPath_ + QStringLiteral(".new");
             QFile::copy(test.logPath_, other);
             QFile::remove(test.logPath_);
             QFile::rename(other, test.logPath_);
             return test.log_;
         }},
        {"LogCut",
         [](BlockSummaryCacheTest& test) {
             const std::string cut = test.log_.substr(0, test.log_.size() / 2 - 7);
             test.Write(cut);
             return cut;
         }},
        {"LogEditedBeforeTheCoveredEnd",
         [](BlockSummaryCacheTest& test) {
             std::string edited = test.log_;
             edited[edited.size() - 5] = edited[edited.size() - 5] == '1' ? '2' : '1';
             test.Write(edited);
             return edited;
         }},
        {"LogEditedAtItsHead",
         [](BlockSummaryCacheTest& test) {
             std::string edited = test.log_;
             edited[21] = edited[21] == '1' ? '2' : '1';
             test.Write(edited);
             return edited;
         }},
        {"LogCutAndWrittenAgainLonger",
         [](BlockSummaryCacheTest& test) {
             const std::string other = LogBuilder().Readings(1600, Wander).Text();
             test.Write(other);
             return other;
         }},
        {"SummaryGarbled",
         [](BlockSummaryCacheTest& test) {
             QFile file(test.Cache().SummaryPath());
             file.open(QIODevice::ReadWrite);
             QByteArray bytes = file.readAll();
             // In its index (a page garbled is found as it is read).
             bytes[bytes.size() - 30] = static_cast<char>(bytes[bytes.size() - 30] ^ 0x20);
             file.seek(0);
             file.write(bytes);
             return test.log_;
         }},
        {"SummaryCutShort",
         [](BlockSummaryCacheTest& test) {
             QFile(test.Cache().SummaryPath()).resize(100);
             return test.log_;
         }},
        {"SummaryOfAnotherFormatVersion",
         [](BlockSummaryCacheTest& test) {
             QFile file(test.Cache().SummaryPath());
             file.open(QIODevice::ReadWrite);
             std::string bytes = file.readAll().toStdString();
             const size_t versionAt = bytes.find('\n') + 1;
             const uint32_t other = BlockSummaryFile::FormatVersion + 1;
             std::memcpy(bytes.data() + versionAt, &other, sizeof other);
             const uint64_t checksum = ContentHash(std::string_view(bytes).substr(0, bytes.size() - sizeof checksum));
             std::memcpy(bytes.data() + bytes.size() - sizeof checksum, &checksum, sizeof checksum);
             file.seek(0);
             file.write(bytes.data(), static_cast<qint64>(bytes.size()));
             return test.log_;
         }},
        {"AnotherTimeZone", [](BlockSummaryCacheTest& test) { return test.log_; },
         LocalClock(QTimeZone(QByteArrayLiteral("Europe/Berlin")))},
    };
    for (const Spoil& spoil : spoils) {
        SCOPED_TRACE(spoil.name);
        Write(log_);
        QFile::remove(Cache().SummaryPath());
        ASSERT_TRUE(Cache().Open().rebuilt);
        const std::string log = spoil.apply(*this);
        const auto opened = Cache(spoil.clock).Open();
        EXPECT_TRUE(opened.rebuilt);
        EXPECT_FALSE(opened.error);
        BlockSummary fresh(spoil.clock);
        fresh.Append(log);
        ExpectSame(*opened.summary, fresh, spoil.name);
    }
}

TEST_F(BlockSummaryCacheTest, SpanReadFromTheFile)
{
    const auto opened = Cache().Open();
    const BlockSummary& summary = *opened.summary;
    const auto all = AllReadings(summary, log_);
    const size_t first = summary.Blocks().size() / 3;
    const size_t end = first + 2;
    const auto span = Cache().ReadingsOf(summary, first, end);
    size_t before = 0;
    for (size_t b = 0; b < first; ++b) {
        before += summary.Blocks()[b].count;
    }
    ASSERT_EQ(span.size(), summary.Blocks()[first].count + summary.Blocks()[first + 1].count);
    EXPECT_TRUE(std::equal(span.begin(), span.end(), all.begin() + static_cast<std::ptrdiff_t>(before)));
}

TEST_F(BlockSummaryCacheTest, AMissingLogIsAnErrorAndAnEmptySummary)
{
    QFile::remove(logPath_);
    const auto opened = Cache().Open();
    ASSERT_TRUE(opened.error);
    EXPECT_TRUE(opened.error->contains(QStringLiteral("История.txt"))) << opened.error->toStdString();
    EXPECT_TRUE(opened.summary->Empty());
}

}  // namespace
