// The CPU side of the shared GPU resources: the colour tables.
#include "tests/support/ServiceFixture.h"
#include "core/Memory.h"
#include "core/pixels/PixelBuffer.h"
#include "gpu/textures/ColorTables.h"
#include "gpu/GPUResourceService.h"
#include "tests/support/CountingMemory.h"

#include <cstring>

namespace {

// Swaps the process-wide memory for one that counts allocations and can refuse them, so the tests
// see how the resource service uses memory.
struct ColorTableTest : ServiceFixture {
    void SetUp() override
    {
        ServiceFixture::SetUp();
        // A service left from earlier is dropped before the counting memory goes in, so the next
        // GetInstance builds a new one whose tables are allocated and freed through the same
        // memory.
        DeleteSingleton<GPUResourceService>();
        memory = new CountingMemory;
        Memory::Install(memory);
    }
    void TearDown() override
    {
        // The service goes before the memory is uninstalled, because its tables have to be freed
        // through the memory that allocated them.
        DeleteSingleton<GPUResourceService>();
        Memory::Uninstall();
        ServiceFixture::TearDown();
    }
    static GPUResourceService* Resources() { return GPUResourceService::GetInstance(); }

    CountingMemory* memory = nullptr;
};

// Each table row (a, b) holds the first edge entries of the cube's row.
void ExpectCorner(const PixelBuffer* table, const ColorCubeEntry* cube, int edge)
{
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetWidth(), edge);
    EXPECT_EQ(table->GetHeight(), edge * edge);
    EXPECT_EQ(table->GetPixelKind(), PixelKindBgra32);
    // The cube has 32 entries a side, so its row (a, b) starts at entry (a * 32 + b) * 32, while
    // the table packs its rows by edge. With edge 20, a = 1 and b = 2, table row 22 is compared
    // with the 20 entries from 1088 on, 80 bytes.
    for (int a = 0; a < edge; ++a)
        for (int b = 0; b < edge; ++b)
            ASSERT_EQ(std::memcmp(table->GetRow(a * edge + b), cube + (a * 32 + b) * 32, edge * 4), 0) << a << " " << b;
}

TEST_F(ColorTableTest, TablesHoldTheCornerOfTheCubeThatTheCardHolds)
{
    // In these cases the edge is the smaller of 32 and the card's largest size: 32 for 4096, 20
    // for 20, 16 for 16.
    const struct {
        bool npot;
        int maxSize, edge;
    } cases[] = {{true, 4096, 32}, {true, 20, 20}, {false, 16, 16}};
    for (const auto& c : cases) {
        Level()->ApplyCaps(Card(c.npot, c.maxSize));
        EXPECT_TRUE(Resources()->BuildColorTables());
        EXPECT_EQ(Resources()->GetCubeEdge(), c.edge);
        ExpectCorner(Resources()->GetRgbToHsvTable(), BuildRgbToHsvTable(), c.edge);
        ExpectCorner(Resources()->GetHsvToRgbTable(), BuildHsvToRgbTable(), c.edge);
    }
    // Deleting the service frees the last tables, so that the two counts can be equal.
    DeleteSingleton<GPUResourceService>();
    EXPECT_EQ(memory->frees, memory->allocations);
}

TEST_F(ColorTableTest, TablesThatCannotBeMadeAreReported)
{
    Level()->ApplyCaps(Card(true, 4096));
    // One table of edge 32 is 32 by 1024 pixels of 4 bytes, 131072 bytes. The limit is one byte
    // less, so the first table already fails.
    memory->limit = 32 * 1024 * 4 - 1;
    EXPECT_FALSE(Resources()->BuildColorTables());
    EXPECT_EQ(Resources()->GetRgbToHsvTable(), nullptr);
    EXPECT_EQ(Resources()->GetHsvToRgbTable(), nullptr);
    EXPECT_TRUE(trace->Has(L"ERROR: Not enough memory for the colour tables"));

    // Default caps leave no usable edge. The memory limit is lifted first, so this failure can
    // only come from the caps.
    Level()->ApplyCaps(GPUCaps());
    memory->limit = SIZE_MAX;
    EXPECT_FALSE(Resources()->BuildColorTables());
    EXPECT_EQ(Resources()->GetCubeEdge(), 0);
    EXPECT_TRUE(trace->Has(L"ERROR: The card holds no colour table texture"));
}

} // namespace
