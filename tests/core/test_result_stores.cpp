// The two result stores behind one interface: lines added in batches come
// back whole, as they came or in an order over them; an order over other
// lines gives them as they came, never wrong lines; a sink's answer and a
// store's failure come back as the answer.

#include <unistd.h>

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
    SinkAnswer Lines(const LineBatch& batch) override {
        for (size_t i = 0; i < batch.Count; ++i)
            Text += batch.Line(i);
        Batches++;
        return Batches < StopAfter;
    }
    SinkAnswer SortedLines(const std::shared_ptr<ResultLines>& lines) override {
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
        ASSERT_TRUE(store->SendAll(sink));
        EXPECT_EQ(sink.Text, all);
        // Sent again: the lines are still held.
        TextSink again;
        ASSERT_TRUE(store->SendAll(again));
        EXPECT_EQ(again.Text, all);

        TextSink ordered;
        ASSERT_TRUE(store->SendInOrder(OrderOf({4, 0, 3, 1, 2}), ordered));
        EXPECT_EQ(ordered.Text, "line4\nline0\nline3\nline1\nline2\n");
        // A memory store hands its lines over as one ordered result.
        EXPECT_EQ(ordered.Sorted, GetParam() == CacheType::Memory);
    }
    {
        // An order over more or fewer lines than are held is not followed.
        for (const std::vector<uint32_t>& order :
             {std::vector<uint32_t>{1, 0}, std::vector<uint32_t>{5, 4, 3, 2, 1, 0}}) {
            std::unique_ptr<ResultStore> store = Filled();
            TextSink sink;
            ASSERT_TRUE(store->SendInOrder(OrderOf(order), sink));
            EXPECT_EQ(sink.Text, all);
        }
    }
    {
        // A sink that says no stops the sending, and its answer comes back.
        std::unique_ptr<ResultStore> store = Filled();
        TextSink sink;
        sink.StopAfter = 1;
        const SinkAnswer said = store->SendAll(sink);
        EXPECT_FALSE(said);
        EXPECT_EQ(said.Failure(), nullptr);
        EXPECT_EQ(sink.Batches, 1u);
    }
}

TEST_P(ResultStoreTest, AnEmptyStoreSendsNothing) {
    std::unique_ptr<ResultStore> store = MakeResultStore(GetParam(), folder_.Path());
    ASSERT_TRUE(store->StartLines());
    ASSERT_TRUE(store->EndLines());
    TextSink sink;
    EXPECT_TRUE(store->SendAll(sink));
    EXPECT_TRUE(store->SendInOrder(OrderOf({}), sink));
    EXPECT_EQ(sink.Text, "");
    EXPECT_EQ(store->LineCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Caches, ResultStoreTest,
                         ::testing::Values(CacheType::Memory, CacheType::Disk),
                         [](const auto& info) {
                             return info.param == CacheType::Memory ? "Memory" : "Disk";
                         });

TEST(TempFileStoreTest, FailuresComeBackWithTheirProblem) {
    test::TempFolder folder;
    const SinkAnswer made =
        MakeResultStore(CacheType::Disk, folder.Path() + "/no/such/folder")->StartLines();
    EXPECT_FALSE(made);
    ASSERT_NE(made.Failure(), nullptr);

    // A file cut short after its lines were written no longer holds them.
    std::unique_ptr<ResultStore> store = MakeResultStore(CacheType::Disk, folder.Path());
    ASSERT_TRUE(store->StartLines());
    AddLines(*store, 0, 50);
    ASSERT_TRUE(store->EndLines());
    ASSERT_EQ(::ftruncate(store->File()->Fd, 20), 0);
    std::vector<uint32_t> reversed(50);
    for (uint32_t i = 0; i < 50; ++i)
        reversed[i] = 49 - i;
    TextSink sink;
    const SinkAnswer read = store->SendInOrder(OrderOf(reversed), sink);
    EXPECT_FALSE(read);
    ASSERT_NE(read.Failure(), nullptr);
    EXPECT_EQ(read.Failure()->Kind, ProblemKind::Read);
    EXPECT_EQ(sink.Text, "");
}

}  // namespace
}  // namespace tallyrook
