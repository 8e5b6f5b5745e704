// The follower as the web page uses it: the live figures (today's lowest and
// highest reading, the last reading and average, the counts) against a full
// read of the same log, at the start and as the log grows.

#include "BlockSummaryCache.h"
#include "LogBuilder.h"
#include "LogTimeline.h"
#include "SummaryLogFollower.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

LocalClock Utc()
{
    return LocalClock(QTimeZone::utc());
}

int Wander(size_t i)
{
    return 18 + static_cast<int>(std::lround(6 * std::sin(static_cast<double>(i) / 40.0))) + (i % 53 == 7 ? 9 : 0);
}

// The lowest and highest reading at or after instant in a full read.
std::optional<std::pair<int16_t, int16_t>> FullRange(const LogTimeline& log, int64_t instant)
{
    const LogTimeline::Readings& readings = log.ReadingSeries();
    const size_t first = readings.LowerBound(static_cast<double>(instant - log.Base()));
    if (first >= readings.Size()) {
        return std::nullopt;
    }
    const auto range = readings.Summary(first, readings.Size());
    return std::pair<int16_t, int16_t>{range.min, range.max};
}

// Whether a descriptor of this process is open on path, under its name or
// as deleted; nothing where the system does not list them.
std::optional<bool> OpenHere(const std::filesystem::path& path)
{
#ifdef __linux__
    const std::string name = path.string();
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (target == name || target == name + " (deleted)") {
            return true;
        }
    }
    return false;
#else
    (void)path;
    return std::nullopt;
#endif
}

// More blocks than a page holds: an hour's pause after every third reading.
std::string PagesOfBlocks()
{
    LogBuilder log;
    for (int i = 0; i < 700; ++i) {
        log.Readings(3, Wander).Wait(3600);
    }
    return log.Text();
}

class SummaryLogFollowerTest : public testing::Test {
public:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "tervalo_history_tests";
        static char* argv[] = {name, nullptr};
        if (QCoreApplication::instance() == nullptr) {
            new QCoreApplication(argc, argv);  // the follower's file watch
        }
    }

    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        logPath_ = folder_.filePath(QStringLiteral("История.txt"));
    }

    void Append(const std::string& bytes)
    {
        text_ += bytes;
        // From UTF-16: a narrow name is the ANSI code page's on Windows.
        std::ofstream(std::filesystem::path(logPath_.toStdU16String()), std::ios::binary | std::ios::app) << bytes;
    }

    // Every instant where the answer may change: each reading's, a second
    // before and after it, before the first and after the last.
    void ExpectSameAsFullRead(const SummaryLogFollower& follower) const
    {
        LogTimeline full(Utc());
        full.Append(text_);
        full.Commit();
        const LogTimeline::Readings& readings = full.ReadingSeries();
        ASSERT_FALSE(readings.Empty());
        ASSERT_EQ(follower.ReadingCount(), readings.Size());
        const int64_t base = full.Base();
        const auto last = follower.Last();
        ASSERT_TRUE(last.has_value());
        EXPECT_EQ(last->instant, base + readings.Time(readings.Size() - 1));
        EXPECT_EQ(last->value, readings.At(readings.Size() - 1));
        ASSERT_EQ(follower.LastAverage().has_value(), !full.AverageSeries().Empty());
        if (follower.LastAverage()) {
            EXPECT_EQ(*follower.LastAverage(), full.AverageSeries().At(full.AverageSeries().Size() - 1));
        }
        EXPECT_EQ(follower.BadLines(), full.UndatedLines() + (full.StoppedAt() ? 1 : 0));
        std::vector<int64_t> instants = {base - 100, base + readings.Time(readings.Size() - 1) + 100};
        for (size_t i = 0; i < readings.Size(); ++i) {
            for (const int64_t step : {-1, 0, 1}) {
                instants.push_back(base + readings.Time(i) + step);
            }
        }
        for (const int64_t instant : instants) {
            ASSERT_EQ(follower.RangeFrom(instant), FullRange(full, instant)) << "from " << instant - base;
        }
    }

    QTemporaryDir folder_;
    QString logPath_;
    std::string text_;
};

// Blocks of half an hour: a day's start falls inside one, whose readings are
// read from the log; the line still being written counts too.
TEST_F(SummaryLogFollowerTest, TodaysRangeIsTheFullReadsAtEveryInstant)
{
    Append(LogBuilder().Readings(700, Wander).Wait(3600).Readings(300, Wander).Text());
    Append(LogBuilder(LogBuilder::Start + 20000).Reading("31").Text("\r\n", false));
    SummaryLogFollower follower(logPath_, Utc(), folder_.filePath(QStringLiteral("cache")));
    follower.Adopt(SummaryLogFollower::Load(logPath_, Utc(), folder_.filePath(QStringLiteral("cache")), {},
                                            SummaryLogFollower::LoadFill::End));
    follower.SetFillOnDemand(true);
    ExpectSameAsFullRead(follower);

    // The log grows as the logger writes it: the line finished, a clock set
    // back, new highs and lows at the end.
    Append("\r\n"
           + LogBuilder(LogBuilder::Start + 19000)
                 .Readings(200, [](size_t i) { return 40 - static_cast<int>(i % 50); })
                 .Text());
    follower.ReadNew();
    ExpectSameAsFullRead(follower);
}

// A log that stops at a bad line counts it, and the ranges end before it.
TEST_F(SummaryLogFollowerTest, ALogThatStopsAtABadLine)
{
    Append(LogBuilder().Readings(400, Wander).Reading("2x").Readings(20, Wander).Text());
    SummaryLogFollower follower(logPath_, Utc(), folder_.filePath(QStringLiteral("cache")));
    follower.Adopt(SummaryLogFollower::Load(logPath_, Utc(), folder_.filePath(QStringLiteral("cache"))));
    ASSERT_TRUE(follower.StoppedAt().has_value());
    EXPECT_EQ(follower.StoppedAt()->line, 401u);
    ExpectSameAsFullRead(follower);
}

// What the follower holds after a start is read back from the kept file; a
// page of it garbled meanwhile fails the answers that need it, and the next
// read sums the log up again whole, with the same answers as before.
TEST_F(SummaryLogFollowerTest, AKeptPageGarbledMeansTheLogIsReadAgain)
{
    Append(PagesOfBlocks());
    const QString cache = folder_.filePath(QStringLiteral("cache"));
    SummaryLogFollower follower(logPath_, Utc(), cache);
    follower.Adopt(SummaryLogFollower::Load(logPath_, Utc(), cache));
    ASSERT_GT(follower.Summary()->SealedBlocks(), BlockSummary::Sealed::PageBlocks);
    ExpectSameAsFullRead(follower);

    {
        QFile kept(BlockSummaryCache(logPath_, cache, Utc()).SummaryPath());
        ASSERT_TRUE(kept.open(QIODevice::ReadWrite));
        kept.seek(100);  // in the first page of blocks
        kept.write("garbage");
    }
    const uint64_t first = LogBuilder::Start - 1;
    EXPECT_ANY_THROW(follower.RangeFrom(static_cast<int64_t>(first)));
    EXPECT_TRUE(follower.Summary()->Broken());
    // The view moved onto that page, from the event loop: told, not thrown.
    EXPECT_NO_THROW(follower.Focus(TimeSpan{0.0, 3600.0}));
    EXPECT_TRUE(follower.Error().has_value());
    follower.ReadNew();
    ASSERT_FALSE(follower.Summary()->Broken());
    EXPECT_FALSE(follower.Error().has_value());
    ExpectSameAsFullRead(follower);
}

// The web page's follower, whose log is read again on another thread: a kept
// page garbled, the follower lets go of the kept file as it is deleted (on
// Windows a name still open stays, and the read elsewhere could keep no new
// summary there), and answers what it holds until the read is done.
TEST_F(SummaryLogFollowerTest, AGarbledKeptFileReadElsewhereIsLetGoFirst)
{
    Append(PagesOfBlocks());
    const QString cache = folder_.filePath(QStringLiteral("cache"));
    const QString keptName = BlockSummaryCache(logPath_, cache, Utc()).SummaryPath();
    SummaryLogFollower follower(logPath_, Utc(), cache);
    follower.SetReloadElsewhere(true);
    follower.SetFillOnDemand(true);
    follower.Adopt(SummaryLogFollower::Load(logPath_, Utc(), cache, {}, SummaryLogFollower::LoadFill::End));
    const std::filesystem::path kept = std::filesystem::canonical(std::filesystem::path(keptName.toStdU16String()));
    if (const std::optional<bool> open = OpenHere(kept)) {
        ASSERT_TRUE(*open);  // its pages are read from there
    }
    const uint64_t count = follower.ReadingCount();
    const auto last = follower.Last();
    ASSERT_TRUE(last.has_value());

    {
        QFile file(keptName);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.seek(100);  // in the first page of blocks
        file.write("garbage");
    }
    EXPECT_ANY_THROW(follower.RangeFrom(LogBuilder::Start - 1));
    int outdated = 0;
    QObject::connect(&follower, &SummaryLogFollower::Outdated, [&outdated] { ++outdated; });
    follower.ReadNew();
    ASSERT_EQ(outdated, 1);
    EXPECT_FALSE(QFile::exists(keptName));
    if (const std::optional<bool> open = OpenHere(kept)) {
        EXPECT_FALSE(*open);
    }

    // Meanwhile: what it holds, and a view asked for leaves the timeline as
    // it is.
    ASSERT_NE(follower.Log(), nullptr);
    EXPECT_EQ(follower.ReadingCount(), count);
    ASSERT_TRUE(follower.Last().has_value());
    EXPECT_EQ(follower.Last()->instant, last->instant);
    EXPECT_EQ(follower.Last()->value, last->value);
    const size_t held = follower.Log()->ReadingSeries().Size();
    follower.Focus(TimeSpan{0.0, 3600.0});  // the log's first hour: a sealed page
    EXPECT_EQ(follower.Log()->ReadingSeries().Size(), held);
    EXPECT_FALSE(follower.Error().has_value());
    follower.ReadNew();
    EXPECT_EQ(outdated, 1);

    // The read elsewhere, while this follower is still there: the log summed
    // up whole and kept anew.
    LoadedSummary loaded = SummaryLogFollower::Load(logPath_, Utc(), cache, {}, SummaryLogFollower::LoadFill::End);
    EXPECT_TRUE(loaded.opened.rebuilt);
    ASSERT_TRUE(loaded.opened.summary);
    EXPECT_EQ(loaded.opened.keptCovered, loaded.opened.summary->Covered());
    EXPECT_FALSE(BlockSummaryCache(logPath_, cache, Utc()).Open().rebuilt);
    SummaryLogFollower next(logPath_, Utc(), cache);
    next.SetReloadElsewhere(true);
    next.SetFillOnDemand(true);
    next.Adopt(std::move(loaded));
    ExpectSameAsFullRead(next);
}

}  // namespace
