/*
 * Turns key events into channel values and hands them to observers once per tick. KeyName reduces
 * an event to a name; OnKeyDown and ReleaseKey move the channels that follow that name and number
 * their moves from one rising counter. Update gathers the marked channels, sorts them by that
 * number and notifies them. Each channel keeps its first change since the last flush apart from
 * its current value, which lets a press and its release be heard in two flushes.
 */
#include "control/KeyboardService.h"

#include <wx/defs.h>
#include <wx/event.h>

#include <algorithm>
#include <clocale>
#include <cwctype>
#include <locale.h>

namespace {

struct KeyNameEntry {
    int keyCode;
    const wchar_t* name;
};

// Keys whose code names them; the keypad's left key is "#LEF", unlike the
// main one.
constexpr KeyNameEntry kNamedKeys[] = {
    {WXK_BACK, L"BSP"},
    {WXK_TAB, L"TAB"},
    {WXK_RETURN, L"RET"},
    {WXK_ESCAPE, L"ESC"},
    {WXK_SPACE, L"SP"},
    {WXK_DELETE, L"DEL"},
    {WXK_START, L"SRT"},
    {WXK_SHIFT, L"SFT"},
    {WXK_CONTROL, L"CTL"},
    // wxWidgets 3 reports the Alt key as WXK_ALT; WXK_MENU was its code before.
    {WXK_ALT, L"ALT"},
    {WXK_MENU, L"ALT"},
    {WXK_PAUSE, L"PSE"},
    {WXK_END, L"END"},
    {WXK_HOME, L"HOM"},
    {WXK_LEFT, L"LFT"},
    {WXK_UP, L"UP"},
    {WXK_RIGHT, L"RGT"},
    {WXK_DOWN, L"DWN"},
    {WXK_INSERT, L"INS"},
    {WXK_NUMLOCK, L"NML"},
    {WXK_SCROLL, L"SCL"},
    {WXK_PAGEUP, L"PGU"},
    {WXK_PAGEDOWN, L"PGD"},
    {WXK_NUMPAD_SPACE, L"#SP"},
    {WXK_NUMPAD_TAB, L"#TAB"},
    {WXK_NUMPAD_ENTER, L"#RET"},
    {WXK_NUMPAD_HOME, L"#HOM"},
    {WXK_NUMPAD_LEFT, L"#LEF"},
    {WXK_NUMPAD_UP, L"#UP"},
    {WXK_NUMPAD_RIGHT, L"#RGT"},
    {WXK_NUMPAD_DOWN, L"#DWN"},
    {WXK_NUMPAD_PAGEUP, L"#PUP"},
    {WXK_NUMPAD_PAGEDOWN, L"#PDW"},
    {WXK_NUMPAD_END, L"#END"},
    {WXK_NUMPAD_BEGIN, L"#BEG"},
    {WXK_NUMPAD_INSERT, L"#INS"},
    {WXK_NUMPAD_DELETE, L"#DEL"},
    {WXK_NUMPAD_EQUAL, L"#="},
    {WXK_NUMPAD_MULTIPLY, L"#*"},
    {WXK_NUMPAD_ADD, L"#+"},
    {WXK_NUMPAD_SEPARATOR, L"#SEP"},
    {WXK_NUMPAD_SUBTRACT, L"#-"},
    {WXK_NUMPAD_DECIMAL, L"#."},
    {WXK_NUMPAD_DIVIDE, L"#/"},
};

// Upper-cases by Unicode's rules whatever the process locale is, so a key's
// name does not depend on the user's language settings.
wchar_t UpperCase(wchar_t c)
{
    // Made on the first call and kept for the life of the process. When the C.UTF-8 locale can't
    // be had the handle is null, and the process locale decides instead.
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    const wint_t w = static_cast<wint_t>(c);
    return static_cast<wchar_t>(utf8 ? towupper_l(w, utf8) : std::towupper(w));
}

} // namespace

void KeyboardChannel::Move(float value, std::uint64_t stamp)
{
    // A repeated key-down of a held key brings 1.0 again and ends here, so the channel keeps the
    // place of its first press.
    if (value == GetValue())
        return;
    if (!m_hasFirst && value != m_heard) {
        m_first = value;
        m_hasFirst = true;
        m_stamp = stamp;
    }
    SetValue(value, true);
}

void KeyboardChannel::Notify()
{
    if (!HasChanged())
        return;
    const float latest = GetValue();
    // For a tap within one tick, m_first is 1.0 and latest 0.0: observers hear 1.0 now, and 0.0 is
    // carried to the next flush. Press, release and press again within one tick leave both at 1.0,
    // so observers hear a single press.
    const bool later = m_hasFirst && m_first != latest;
    if (later)
        StoreValue(m_first);
    m_heard = GetValue();
    m_hasFirst = false;
    Channel::Notify();
    if (later) {
        // The later value is the first change of the next flush.
        m_first = latest;
        m_hasFirst = true;
        // Stamps of real moves start at 1, so 0 sorts the carried change ahead of them.
        m_stamp = 0;
        StoreValue(latest);
        SetChanged();
    }
}

KeyboardService::KeyboardService() : ControllerSource(L"keyboard", L"keyboard") {}

KeyboardService::~KeyboardService()
{
    // Leaving comes first: it waits for readers under the service's read lock, so none of them is
    // still using a channel when the list is cleared.
    LeaveService();
    m_sniffers.Clear(false);
    m_channels.Clear(false);
}

std::wstring KeyboardService::KeyName(int keyCode, wchar_t character)
{
    // The table goes before the character, since keys such as space and Tab have a character too
    // and would otherwise be named by it instead of "SP" or "TAB".
    for (const KeyNameEntry& entry : kNamedKeys)
        if (entry.keyCode == keyCode)
            return entry.name;
    if (keyCode >= WXK_NUMPAD0 && keyCode <= WXK_NUMPAD9)
        return std::wstring(L"#") + static_cast<wchar_t>(L'0' + (keyCode - WXK_NUMPAD0));
    if (keyCode >= WXK_F1 && keyCode <= WXK_F24)
        return L"F" + std::to_wstring(keyCode - WXK_F1 + 1);
    if (keyCode >= WXK_NUMPAD_F1 && keyCode <= WXK_NUMPAD_F4)
        return L"#F" + std::to_wstring(keyCode - WXK_NUMPAD_F1 + 1);
    // No name at all: the empty string makes OnKeyDown and ReleaseKey ignore the key.
    if (character == WXK_NONE)
        return std::wstring();
    return std::wstring(1, UpperCase(character));
}

bool KeyboardService::IsKeyName(const std::wstring& name)
{
    if (name.size() == 1)
        return true;
    for (const KeyNameEntry& entry : kNamedKeys)
        if (name == entry.name)
            return true;
    // Reads the rest of the name as one or two digits without a leading zero. With the range 1 to
    // 24, "F5" and "F24" pass, while "F05", "F25" and "F100" fail.
    auto number = [&](std::size_t from, int low, int high) {
        if (name.size() <= from || name.size() > from + 2 || name[from] == L'0')
            return false;
        int value = 0;
        for (std::size_t i = from; i < name.size(); ++i) {
            if (name[i] < L'0' || name[i] > L'9')
                return false;
            value = value * 10 + (name[i] - L'0');
        }
        return value >= low && value <= high;
    };
    if (name.size() == 2 && name[0] == L'#' && name[1] >= L'0' && name[1] <= L'9')
        return true;
    // An empty name may get this far: name[0] is then the terminating null, and the result is
    // false.
    if (name[0] == L'F')
        return number(1, 1, 24);
    return name.compare(0, 2, L"#F") == 0 && number(2, 1, 4);
}

bool KeyboardService::IsMapped(const std::wstring& keyName)
{
    IteratorPtr<KeyboardChannel> it(m_channels.CreateIterator());
    for (it->First(); !it->IsDone(); it->Next())
        if (it->Current()->GetKey() == keyName)
            return true;
    return false;
}

KeyboardChannel* KeyboardService::FindChannel(const std::wstring& spec)
{
    IteratorPtr<KeyboardChannel> it(m_channels.CreateIterator());
    for (it->First(); !it->IsDone(); it->Next())
        if (it->Current()->GetName() == spec)
            return it->Current();
    return nullptr;
}

Channel* KeyboardService::GetChannel(const std::wstring& spec)
{
    if (KeyboardChannel* channel = FindChannel(spec))
        return channel;
    // "M+" is no key name, so it becomes a switch on key "M"; "#+" is one and stays a plain key,
    // while "#++" is a switch on "#+". Channels are told apart by the whole spec, so "M" and "M+"
    // are two channels on one key.
    const bool toggle = spec.size() > 1 && spec.back() == L'+' && !IsKeyName(spec);
    auto* channel = new KeyboardChannel(spec, toggle ? spec.substr(0, spec.size() - 1) : spec, toggle);
    m_channels.Append(channel);
    return channel;
}

void KeyboardService::Update(double)
{
    m_flush.clear();
    IteratorPtr<KeyboardChannel> it(m_channels.CreateIterator());
    for (it->First(); !it->IsDone(); it->Next())
        if (it->Current()->HasChanged())
            m_flush.push_back(it->Current());
    // The sort must be stable: carried-over changes all have stamp 0 and keep the order in which
    // their channels were asked for.
    std::stable_sort(m_flush.begin(), m_flush.end(), [](const KeyboardChannel* a, const KeyboardChannel* b) {
        return a->GetStamp() < b->GetStamp();
    });
    for (KeyboardChannel* channel : m_flush)
        channel->Notify();
}

void KeyboardService::OnKeyDown(const wxKeyEvent& event)
{
    const std::wstring name = KeyName(event.GetKeyCode(), static_cast<wchar_t>(event.GetUnicodeKey()));
    if (name.empty())
        return;
    if (m_enabled) {
        IteratorPtr<KeyboardChannel> it(m_channels.CreateIterator());
        for (it->First(); !it->IsDone(); it->Next()) {
            KeyboardChannel* channel = it->Current();
            if (channel->GetKey() != name)
                continue;
            // Counted per channel, so two channels on one key get different stamps, in list order.
            // A number spent on a move that changes nothing leaves a harmless gap.
            ++m_moves;
            if (channel->IsToggle())
                channel->Move(channel->GetValue() > 0.5f ? 0.0f : 1.0f, m_moves);
            else
                channel->Move(1.0f, m_moves);
        }
    }
    IteratorPtr<KeyboardSniffer> it(m_sniffers.CreateIterator());
    for (it->First(); !it->IsDone(); it->Next())
        it->Current()->Receive(name);
}

void KeyboardService::OnKeyUp(const wxKeyEvent& event)
{
    ReleaseKey(KeyName(event.GetKeyCode(), static_cast<wchar_t>(event.GetUnicodeKey())));
}

void KeyboardService::ReleaseKey(const std::wstring& keyName)
{
    if (keyName.empty() || !m_enabled)
        return;
    IteratorPtr<KeyboardChannel> it(m_channels.CreateIterator());
    for (it->First(); !it->IsDone(); it->Next())
        if (it->Current()->GetKey() == keyName && !it->Current()->IsToggle())
            it->Current()->Move(0.0f, ++m_moves);
}
