// Four-character ids, devices, containers and the registry that joins them.
#include "core/Device.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const FourCC kViss = MakeFourCC("VISS");

// Joins the containers of id `join` while it is being constructed, or none when `join` is 0. The
// optional counter lives outside the device, so a test can still read it after the device is gone.
class TestDevice : public Device {
public:
    TestDevice(FourCC id, FourCC join = 0, int* deleted = nullptr) : Device(id, L"test device"), m_deleted(deleted)
    {
        if (join)
            DeviceRegistry::GetInstance()->AddToContainers(join, this);
    }
    ~TestDevice() override
    {
        if (m_deleted)
            ++*m_deleted;
    }
    bool Init(int) override { return true; }
    void Exit() override {}
    bool IsReady() override { return true; }
    void Refresh() override {}

private:
    int* m_deleted;
};

class TestContainer : public DeviceContainer {
public:
    explicit TestContainer(FourCC id, bool owning = false) : DeviceContainer(id, L"test container", owning) {}
    bool Init(int) override { return true; }
    void Exit() override {}
    bool IsReady() override { return true; }
    void Refresh() override {}
};

// Uses the container's own iterator, so the result shows the order of the devices as well as which
// ones are there.
std::vector<Device*> Members(DeviceContainer& container)
{
    std::vector<Device*> out;
    IteratorPtr<Device> it(container.CreateIterator());
    for (; !it->IsDone(); it->Next())
        out.push_back(it->Current());
    return out;
}

class DeviceFixture : public ::testing::Test {
protected:
    // Clearing before the test as well drops what earlier tests in the process left in the
    // registry, so the counts below start from zero.
    void SetUp() override { SingletonRegistry::DeleteAll(); }
    void TearDown() override { SingletonRegistry::DeleteAll(); }
};

TEST(FourCC, FirstCharacterInTheLowestByte)
{
    // 'V' is 0x56 and lands in the lowest byte, then 'I' 0x49, 'S' 0x53 and 'S' 0x53 follow
    // upwards, which gives 0x53534956.
    static_assert(MakeFourCC("VISS") == 0x53534956u);
    // The blank counts: "BMP " is not the same id as "BMP" padded with zero.
    static_assert(MakeFourCC("BMP ") == 0x20504D42u);
    static_assert(MakeFourCC("BMP ") != MakeFourCC("BMP\0"));
    EXPECT_EQ(FourCCToString(MakeFourCC("BMP ")), L"BMP ");
    EXPECT_EQ(FourCCToString(0x53534956u), L"VISS");
}

TEST_F(DeviceFixture, DevicesJoinAContainerOfTheirIdInConstructionOrder)
{
    TestContainer container(kViss);
    TestDevice a(MakeFourCC("BMP "), kViss);
    TestDevice b(MakeFourCC("FFMG"), kViss);
    TestDevice loner(MakeFourCC("LONE"));
    EXPECT_EQ(Members(container), (std::vector<Device*>{&a, &b}));
    // The registry counts `loner` too: a device is registered whether or not it joins a container.
    EXPECT_EQ(DeviceRegistry::GetInstance()->GetDevices().GetCount(), 3);
}

TEST_F(DeviceFixture, AnIdNoContainerHasJoinsNothing)
{
    TestContainer container(kViss);
    TestDevice d(MakeFourCC("BMP "), MakeFourCC("NONE"));
    EXPECT_EQ(container.GetCount(), 0);
}

TEST_F(DeviceFixture, EveryContainerOfTheIdReceivesTheDeviceButNoOther)
{
    TestContainer first(kViss);
    // Packs to 0x56495353, against 0x53534956 for "VISS".
    TestContainer other(MakeFourCC("SSIV")); // the same letters, the other byte order
    TestContainer second(kViss);
    TestDevice d(MakeFourCC("BMP "), kViss);
    EXPECT_EQ(Members(first), std::vector<Device*>{&d});
    EXPECT_EQ(Members(second), std::vector<Device*>{&d});
    EXPECT_EQ(other.GetCount(), 0);
}

TEST_F(DeviceFixture, ADeviceMadeBeforeTheContainerJoinsNothing)
{
    // Joining looks at the containers registered at that moment. One created later does not
    // collect the devices that came before it.
    TestDevice early(MakeFourCC("BMP "), kViss);
    TestContainer container(kViss);
    TestDevice late(MakeFourCC("JPEG"), kViss);
    EXPECT_EQ(Members(container), std::vector<Device*>{&late});
}

TEST_F(DeviceFixture, ADeletedContainerLeavesTheRegistry)
{
    auto* gone = new TestContainer(kViss);
    TestContainer kept(kViss);
    delete gone;
    EXPECT_EQ(DeviceRegistry::GetInstance()->GetContainers().GetCount(), 1);
    TestDevice d(MakeFourCC("BMP "), kViss); // would reach the deleted one otherwise
    EXPECT_EQ(Members(kept), std::vector<Device*>{&d});
}

TEST_F(DeviceFixture, ContainersAndDevicesOutlivingTheRegistryDoNotRecreateIt)
{
    auto* container = new TestContainer(kViss);
    auto* device = new TestDevice(MakeFourCC("BMP "), kViss);
    // With false the device must stay alive, since it is deleted by hand below. Taking it out
    // first keeps the container from holding a pointer to a deleted device.
    container->Remove(device, false);
    SingletonRegistry::DeleteAll();
    // PeekInstance looks without creating. GetInstance would make a new registry and spoil the
    // check.
    ASSERT_EQ(DeviceRegistry::PeekInstance(), nullptr);
    // Both destructors now run without a registry to sign off from, and must not bring one back by
    // asking for it.
    delete device;
    delete container;
    EXPECT_EQ(DeviceRegistry::PeekInstance(), nullptr);
}

TEST_F(DeviceFixture, AnOwningContainerDeletesItsDevices)
{
    int deleted = 0;
    {
        TestContainer owning(kViss, true);
        // No pointer is kept, because the owning container takes the device over when it joins.
        // Leaving the scope destroys the container and, through it, both devices.
        new TestDevice(MakeFourCC("BMP "), kViss, &deleted);
        new TestDevice(MakeFourCC("JPEG"), kViss, &deleted);
        EXPECT_EQ(owning.GetCount(), 2);
    }
    EXPECT_EQ(deleted, 2);
    // The deleted devices and their container must have left the registry as well, or it would
    // hold dangling pointers.
    EXPECT_EQ(DeviceRegistry::GetInstance()->GetDevices().GetCount(), 0);
    EXPECT_EQ(DeviceRegistry::GetInstance()->GetContainers().GetCount(), 0);
}

} // namespace
