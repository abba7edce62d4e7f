// The two result stores behind one interface: lines added in batches come
// back whole, as they came or in an order over them, and an order over other
// lines is told apart instead of giving wrong lines.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/ResultStores.h"

namespace tallyrook {
namespace {

// Takes the lines it is given, as they are sent, as one text.
class TextSink final : public RunSink {
  public:
    bool Lines(const LineBatch& batch) override {
        for (size_t i = 0; i < batch.Count; ++i)
            Text += batch.Line(i);
        Batches++;
        return Batches < StopAfter;
    }
    bool SortedLines(const std::shared_ptr<ResultLines>& lines) override {
        Sorted = true;
        return RunSink::SortedLines(lines);
    }
    std::string Text;
    size_t Batches = 0;
    size_t StopAfter = SIZE_MAX;
    bool Sorted = false;
};

HugeArray<uint32_t> OrderOf(const std::vector<uint32_t>& order) {
    HugeArray<uint32_t> held(order.size());
    std::copy(order.begin(), order.end(), held.data());
    return held;
}

// Adds "line<i>\n" for i in [from, to) as one batch.
void AddLines(ResultStore& store, int from, int to) {
    std::string text;
    std::vector<uint32_t> starts;
    for (int i = from; i < to; ++i) {
        starts.push_back(static_cast<uint32_t>(text.size()));
        text += "line" + std::to_string(i) + "\n";
    }
    ASSERT_TRUE(store.Lines({text.data(), text.size(), starts.data(), starts.size()}));
}

class ResultStoreTest : public ::testing::TestWithParam<CacheType> {
  protected:
    std::unique_ptr<ResultStore> Filled() {
        std::unique_ptr<ResultStore> store = MakeResultStore(GetParam(), folder_.Path());
        EXPECT_TRUE(store->StartLines());
        AddLines(*store, 0, 3);
        AddLines(*store, 3, 5);
        EXPECT_TRUE(store->EndLines());
        return store;
    }
    test::TempFolder folder_;
};

TEST_P(ResultStoreTest, SendsItsLinesAsTheyCameOrInAnOrder) {
    const std::string all = "line0\nline1\nline2\nline3\nline4\n";
    {
        std::unique_ptr<ResultStore> store = Filled();
        EXPECT_EQ(store->LineCount(), 5u);
        EXPECT_EQ(store->File() != nullptr, GetParam() == CacheType::Disk);
        TextSink sink;
        ASSERT_EQ(store->SendAll(sink), Sent::Done);
        EXPECT_EQ(sink.Text, all);
        // Sent again: the lines are still held.
        TextSink again;
        ASSERT_EQ(store->SendAll(again), Sent::Done);
        EXPECT_EQ(again.Text, all);

        TextSink ordered;
        ASSERT_EQ(store->SendInOrder(OrderOf({4, 0, 3, 1, 2}), ordered), Sent::Done);
        EXPECT_EQ(ordered.Text, "line4\nline0\nline3\nline1\nline2\n");
        // A memory store hands its lines over as one ordered result.
        EXPECT_EQ(ordered.Sorted, GetParam() == CacheType::Memory);
    }
    {
        // An order over more or fewer lines than are held is refused whole.
        std::unique_ptr<ResultStore> store = Filled();
        TextSink sink;
        EXPECT_EQ(store->SendInOrder(OrderOf({1, 0}), sink), Sent::NotTheseLines);
        EXPECT_EQ(store->SendInOrder(OrderOf({0, 1, 2, 3, 4, 5}), sink), Sent::NotTheseLines);
        EXPECT_EQ(sink.Text, "");
        ASSERT_EQ(store->SendAll(sink), Sent::Done);
        EXPECT_EQ(sink.Text, all);
    }
    {
        // A sink that says no stops the sending.
        std::unique_ptr<ResultStore> store = Filled();
        TextSink sink;
        sink.StopAfter = 1;
        EXPECT_EQ(store->SendAll(sink), Sent::Stopped);
        EXPECT_EQ(sink.Batches, 1u);
    }
}

TEST_P(ResultStoreTest, AnEmptyStoreSendsNothing) {
    std::unique_ptr<ResultStore> store = MakeResultStore(GetParam(), folder_.Path());
    ASSERT_TRUE(store->StartLines());
    ASSERT_TRUE(store->EndLines());
    TextSink sink;
    EXPECT_EQ(store->SendAll(sink), Sent::Done);
    EXPECT_EQ(store->SendInOrder(OrderOf({}), sink), Sent::Done);
    EXPECT_EQ(sink.Text, "");
    EXPECT_EQ(store->LineCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Caches, ResultStoreTest,
                         ::testing::Values(CacheType::Memory, CacheType::Disk),
                         [](const auto& info) {
                             return info.param == CacheType::Memory ? "Memory" : "Disk";
                         });

TEST(TempFileStoreTest, AFileThatCannotBeMadeIsTheStoresFailure) {
    test::TempFolder folder;
    std::unique_ptr<ResultStore> store =
        MakeResultStore(CacheType::Disk, folder.Path() + "/no/such/folder");
    EXPECT_FALSE(store->StartLines());
    ASSERT_NE(store->Failure(), nullptr);
}

}  // namespace
}  // namespace tallyrook
