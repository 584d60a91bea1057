/*
 * Probes the output ports one after another while the opened inputs listen. Find attaches a
 * W32IFReceptor to each input it opens and observes it; a matching reply travels on the driver's
 * thread through Receive and Update into two atomics, which Find checks after each wait. The
 * teardown order matters: inputs stop, the finder stops observing, and the receptors are deleted
 * last.
 */
#include "control/midi/MidiInterfaceFinder.h"

#include "control/midi/ControllerIdentity.h"
#include "control/midi/MidiDevice.h"
#include "control/midi/MidiOutDevice.h"
#include "control/midi/MidiService.h"

#include <chrono>
#include <string>
#include <thread>

namespace {

// The ALSA listing already leaves these out; other back ends may not.
bool IsSystemPort(const std::wstring& name)
{
    return name.rfind(L"System", 0) == 0 || name.find(L"Through") != std::wstring::npos;
}

} // namespace

W32IFReceptor::W32IFReceptor(MidiDevice* input) : m_input(input)
{
    m_input->AddReceptor(this);
}

W32IFReceptor::~W32IFReceptor()
{
    m_input->RemoveReceptor(this);
}

// The length is compared first, so the indexed bytes are read from a message of the exact length
// alone.
bool W32IFReceptor::IsControllerReply(const std::uint8_t* bytes, int length)
{
    return length == controller::kIdentityReplyLength && bytes[5] == controller::kMaker[0] &&
           bytes[6] == controller::kMaker[1] && bytes[7] == controller::kMaker[2] && bytes[8] == controller::kFamily;
}

void W32IFReceptor::Receive(const std::uint8_t* bytes, int length)
{
    if (!IsControllerReply(bytes, length))
        return;
    SetChanged();
    NotifyObservers();
}

W32MidiInterfaceFinder::W32MidiInterfaceFinder()
    : W32MidiInterfaceFinder([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); })
{
}

W32MidiInterfaceFinder::W32MidiInterfaceFinder(Wait wait) : m_wait(std::move(wait)) {}

// Find registers the finder with W32IFReceptor objects alone, which makes the cast valid. The
// input is stored before the flag, so a thread that sees m_found set also sees the input.
void W32MidiInterfaceFinder::Update(Observable* source, ObservableData*)
{
    m_input.store(static_cast<W32IFReceptor*>(source)->GetInput());
    m_found.store(true);
}

bool W32MidiInterfaceFinder::Find(MidiDevice** input, MidiOutDevice** output)
{
    // The results of an earlier search must go first, or the first wait would end in a stale hit.
    m_found.store(false);
    m_input.store(nullptr);
    m_output = nullptr;
    MidiService* service = MidiService::Get();
    if (service) {
        T_SimpleList<W32IFReceptor> receptors(true, false);
        T_SimpleList<MidiDevice> opened(false, false);
        {
            IteratorPtr<MidiDevice> it(service->GetInputDevices());
            for (it->First(); !it->IsDone(); it->Next()) {
                MidiDevice* device = it->Current();
                if (IsSystemPort(device->GetName()) || !device->Open())
                    continue;
                device->Start();
                auto* receptor = new W32IFReceptor(device);
                receptor->AddObserver(this);
                receptors.Append(receptor);
                opened.Append(device);
            }
        }
        {
            IteratorPtr<MidiOutDevice> it(service->GetOutputDevices());
            for (it->First(); !it->IsDone(); it->Next()) {
                MidiOutDevice* device = it->Current();
                if (IsSystemPort(device->GetName()))
                    continue;
                const bool open = device->Open();
                if (open) {
                    device->Enable();
                    device->SendIdentityRequest();
                }
                m_wait(kReplyWaitMs);
                if (open) {
                    device->Disable();
                    device->Close();
                }
                // The reply is credited to the output just tried, and the search ends there.
                if (m_found.load()) {
                    m_output = device;
                    break;
                }
            }
        }
        // The inputs stop first, so no late reply reaches a receptor being taken down.
        IteratorPtr<MidiDevice> it(opened.CreateIterator());
        for (it->First(); !it->IsDone(); it->Next()) {
            it->Current()->Stop();
            it->Current()->Close();
        }
        IteratorPtr<W32IFReceptor> r(receptors.CreateIterator());
        for (r->First(); !r->IsDone(); r->Next())
            r->Current()->RemoveObserver(this);
        // Deleting a receptor also detaches it from its device, so the devices must still exist
        // here.
        receptors.Clear(true);
    }
    // Read again after the inputs stopped, so a reply that came after the last check still counts.
    const bool found = m_found.load();
    *input = found ? m_input.load() : nullptr;
    *output = found ? m_output : nullptr;
    return found;
}
