/*
 * Builds the four modal set-up dialogs and carries the user's choices back into a CameraPageModel.
 * ShowCameraPage passes the request to the installed shower if there is one, else to
 * ShowCameraPageDialog, which picks the page class by its number and gives it to Run. Each page
 * fills its widgets from the model in its constructor, and Run calls the page's Read after OK
 * alone, so Cancel leaves the model as it was. The pages keep a reference to the model, which must
 * outlive them, and they touch no device: applying the result is left to the caller.
 */
#include "sources/cameras/CameraPages.h"

#include "core/text/CLocale.h"
#include "core/system/System.h"
#include "core/system/W32System.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// A function-local static is made on first use, so a shower can be installed at any time without
// depending on the order in which globals are constructed.
CameraPageShower& InstalledShower()
{
    static CameraPageShower shower;
    return shower;
}

bool SameRate(const dshow::CaptureFormat& a, const dshow::CaptureFormat& b)
{
    // Multiplying crosswise in 64 bits compares the fractions without rounding: 30/1 and 60/2 both
    // give 60 and are equal, while 30000/1001 and 30/1 give 30000 and 30030 and stay apart.
    return std::int64_t(a.rateNumerator) * b.rateDenominator == std::int64_t(b.rateNumerator) * a.rateDenominator;
}

// Numbers as the C locale writes them, whatever the user's locale.
std::wstring Number(const char* format, double value)
{
    char text[64];
    // Must live until snprintf has run, since that call takes its decimal sign from the current
    // locale.
    CLocaleScope c;
    std::snprintf(text, sizeof text, format, value);
    // Widens char by char, which is enough for the ASCII digits, sign and point printed here.
    return std::wstring(text, text + std::strlen(text));
}

std::wstring Megahertz(std::int64_t hertz)
{
    // Four decimals show steps of 100 Hz: 471250000 becomes "471.2500".
    return Number("%.4f", double(hertz) / 1e6);
}

bool SameSize(const dshow::CaptureFormat& a, const dshow::CaptureFormat& b)
{
    return a.width == b.width && a.height == b.height;
}

// A page's frame: its title with the camera's, the page's rows, OK and
// Cancel (and a button of the page's own to the left of them).
class CameraPage : public wxDialog {
public:
    CameraPage(wxWindow* parent, int page, const std::wstring& camera)
        : wxDialog(parent, wxID_ANY, wxString(CameraPageTitle(page)) + wxS(" - ") + wxString(camera))
    {
    }

protected:
    // Call this last in a page's constructor, because it fits the dialog to what the rows hold at
    // that moment. The rows take the spare height, and the stretch spacer pushes OK and Cancel to
    // the right, away from the extra button.
    void Finish(wxSizer* rows, wxButton* extra = nullptr)
    {
        auto* outer = new wxBoxSizer(wxVERTICAL);
        outer->Add(rows, 1, wxEXPAND | wxALL, 12);
        auto* buttons = new wxBoxSizer(wxHORIZONTAL);
        if (extra)
            buttons->Add(extra, 0, wxRIGHT, 24);
        buttons->AddStretchSpacer();
        if (wxSizer* standard = CreateStdDialogButtonSizer(wxOK | wxCANCEL))
            buttons->Add(standard, 0);
        outer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
        SetSizerAndFit(outer);
        CentreOnParent();
    }
    // Stands in for the rows when a page has nothing to edit, so the page still opens with its OK
    // and Cancel.
    static wxSizer* Nothing(wxWindow* page, const wchar_t* text)
    {
        auto* rows = new wxBoxSizer(wxVERTICAL);
        rows->Add(new wxStaticText(page, wxID_ANY, text));
        return rows;
    }
};

// Page 1: a row per control, a slider, a check box or a choice.
class FilterPage : public CameraPage {
public:
    FilterPage(wxWindow* parent, CameraPageModel& model) : CameraPage(parent, 1, model.camera), m_model(model)
    {
        // Leaving here keeps m_widgets empty, so Read has nothing to go through and OK changes no
        // control.
        if (model.controls.empty()) {
            Finish(Nothing(this, L"The device has no picture controls."));
            return;
        }
        // Two columns, with 8 pixels between rows and 12 between columns; the second one, with the
        // widgets, takes the spare width.
        auto* rows = new wxFlexGridSizer(2, 8, 12);
        rows->AddGrowableCol(1);
        for (dshow::CaptureControl& control : model.controls) {
            rows->Add(new wxStaticText(this, wxID_ANY, control.name), 0, wxALIGN_CENTER_VERTICAL);
            wxWindow* widget = nullptr;
            switch (control.kind) {
            case dshow::CaptureControl::Kind::Integer:
                widget = new wxSlider(this, wxID_ANY, control.value, control.minimum, control.maximum,
                                      wxDefaultPosition, wxSize(260, -1), wxSL_HORIZONTAL | wxSL_VALUE_LABEL);
                break;
            case dshow::CaptureControl::Kind::Boolean: {
                auto* box = new wxCheckBox(this, wxID_ANY, wxString());
                box->SetValue(control.value != 0);
                widget = box;
                break;
            }
            case dshow::CaptureControl::Kind::Menu: {
                auto* choice = new wxChoice(this, wxID_ANY);
                for (const std::wstring& item : control.itemNames)
                    choice->Append(item);
                // A value that is not among the items leaves the choice without a selection, and
                // Read then keeps the control's value as it is.
                choice->SetSelection(ItemOf(control, control.value));
                widget = choice;
                break;
            }
            }
            widget->SetName(control.name);
            widget->Enable(!control.readOnly);
            rows->Add(widget, 1, wxEXPAND | wxALIGN_CENTER_VERTICAL);
            // Read-only controls are pushed too, so that m_widgets[i] belongs to
            // m_model.controls[i]; Read and ResetToDefaults rely on this pairing.
            m_widgets.push_back(widget);
        }
        auto* defaults = new wxButton(this, wxID_ANY, wxS("Default"));
        defaults->SetName(wxS("ID_CAMERA_DEFAULTS"));
        defaults->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ResetToDefaults(); });
        Finish(rows, defaults);
    }

    // The widgets' values into the model.
    void Read()
    {
        for (std::size_t i = 0; i < m_widgets.size(); ++i) {
            dshow::CaptureControl& control = m_model.controls[i];
            // A read-only control keeps the exact value it came with, whatever its disabled widget
            // shows.
            if (control.readOnly)
                continue;
            if (auto* slider = dynamic_cast<wxSlider*>(m_widgets[i])) {
                // A step of 0 or less counts as 1, which keeps the division below from dividing by
                // zero.
                const int step = std::max(control.step, 1);
                // Rounds to the nearest step counted from the minimum, as the slider itself moves
                // freely: with minimum 0 and step 10, 47 gives (47 + 5) / 10 * 10 = 50 and 44
                // gives 40.
                control.value = control.minimum + (slider->GetValue() - control.minimum + step / 2) / step * step;
            } else if (auto* box = dynamic_cast<wxCheckBox*>(m_widgets[i])) {
                control.value = box->GetValue() ? 1 : 0;
            } else if (auto* choice = dynamic_cast<wxChoice*>(m_widgets[i])) {
                const int item = choice->GetSelection();
                if (item >= 0 && item < int(control.itemValues.size()))
                    control.value = control.itemValues[std::size_t(item)];
            }
        }
    }

private:
    // Turns a value into its line in the choice. The lines come from itemNames, so this needs
    // itemNames and itemValues to run parallel.
    static int ItemOf(const dshow::CaptureControl& control, std::int32_t value)
    {
        const auto it = std::find(control.itemValues.begin(), control.itemValues.end(), value);
        return it == control.itemValues.end() ? wxNOT_FOUND : int(it - control.itemValues.begin());
    }
    // The defaults into the widgets.
    void ResetToDefaults()
    {
        // Only the widgets change here; the model follows in Read, so Default and then Cancel
        // changes nothing.
        for (std::size_t i = 0; i < m_widgets.size(); ++i) {
            const dshow::CaptureControl& control = m_model.controls[i];
            if (control.readOnly)
                continue;
            if (auto* slider = dynamic_cast<wxSlider*>(m_widgets[i]))
                slider->SetValue(control.defaultValue);
            else if (auto* box = dynamic_cast<wxCheckBox*>(m_widgets[i]))
                box->SetValue(control.defaultValue != 0);
            else if (auto* choice = dynamic_cast<wxChoice*>(m_widgets[i]))
                choice->SetSelection(ItemOf(control, control.defaultValue));
        }
    }

    CameraPageModel& m_model;
    std::vector<wxWindow*> m_widgets;
};

// Page 2: the size, then the rates offered at that size, then the pixel
// formats offered at both.
class PinPage : public CameraPage {
public:
    PinPage(wxWindow* parent, CameraPageModel& model) : CameraPage(parent, 2, model.camera), m_model(model)
    {
        if (model.formats.empty()) {
            Finish(Nothing(this, L"The device offers no format."));
            return;
        }
        auto* rows = new wxFlexGridSizer(2, 8, 12);
        rows->AddGrowableCol(1);
        const auto row = [&](const wchar_t* label, const char* name) {
            rows->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
            auto* choice = new wxChoice(this, wxID_ANY);
            choice->SetName(name);
            rows->Add(choice, 1, wxEXPAND);
            return choice;
        };
        m_size = row(L"Output size", "ID_CAMERA_SIZE");
        m_rate = row(L"Frame rate", "ID_CAMERA_RATE");
        m_pixels = row(L"Pixel format", "ID_CAMERA_PIXELS");
        // Gives each distinct size one line, in the order of the device's list. m_sizes grows
        // together with the choice, so a selected line is also an index into m_sizes.
        for (const dshow::CaptureFormat& f : model.formats)
            if (std::none_of(m_sizes.begin(), m_sizes.end(), [&](const auto& s) { return SameSize(s, f); })) {
                m_sizes.push_back(f);
                m_size->Append(FormatSizeText(f));
            }
        m_chosen = model.format;
        const auto at =
            std::find_if(m_sizes.begin(), m_sizes.end(), [&](const auto& s) { return SameSize(s, m_chosen); });
        // A current size that the device does not offer falls back to the first line.
        m_size->SetSelection(at == m_sizes.end() ? 0 : int(at - m_sizes.begin()));
        // Called directly because SetSelection sends no event. It runs on through FillPixels and
        // Choose, so m_chosen is an offered format before the user touches anything.
        FillRates();
        m_size->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { FillRates(); });
        m_rate->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { FillPixels(); });
        m_pixels->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { Choose(); });
        Finish(rows);
    }

    void Read()
    {
        // Without formats the constructor returned early and m_chosen was never filled, so the
        // model's format must stay.
        if (!m_model.formats.empty())
            m_model.format = m_chosen;
    }

private:
    // The offered formats that match the chosen size (and rate).
    std::vector<dshow::CaptureFormat> Offered(bool byRate) const
    {
        std::vector<dshow::CaptureFormat> offered;
        // No selection (-1) counts as the first line. The lists are not empty when they are
        // indexed: formats has entries, and each size and rate listed was taken from one of them.
        const dshow::CaptureFormat& size = m_sizes[std::size_t(std::max(m_size->GetSelection(), 0))];
        const dshow::CaptureFormat* rate = byRate ? &m_rates[std::size_t(std::max(m_rate->GetSelection(), 0))] : nullptr;
        for (const dshow::CaptureFormat& f : m_model.formats)
            if (SameSize(f, size) && (!rate || SameRate(f, *rate)))
                offered.push_back(f);
        return offered;
    }
    // Refills the rates for the chosen size and tries to keep the rate in m_chosen, which still
    // holds the previous choice here. Going from 640 x 480 at 30 fps to 320 x 240 stays at 30 if
    // that size offers it, and otherwise takes its first rate. Choose then stores that fallback,
    // so going back to the old size does not bring the old rate back.
    void FillRates()
    {
        m_rates.clear();
        m_rate->Clear();
        // Filters by size alone, since m_rates has just been emptied and is being refilled from
        // this result.
        for (const dshow::CaptureFormat& f : Offered(false))
            if (std::none_of(m_rates.begin(), m_rates.end(), [&](const auto& r) { return SameRate(r, f); })) {
                m_rates.push_back(f);
                m_rate->Append(FormatRateText(f));
            }
        const auto at =
            std::find_if(m_rates.begin(), m_rates.end(), [&](const auto& r) { return SameRate(r, m_chosen); });
        m_rate->SetSelection(at == m_rates.end() ? 0 : int(at - m_rates.begin()));
        FillPixels();
    }
    void FillPixels()
    {
        // Formats are not merged here as sizes and rates are: each match gets a line, so the line
        // number indexes m_pixelFormats.
        m_pixelFormats = Offered(true);
        m_pixels->Clear();
        for (const dshow::CaptureFormat& f : m_pixelFormats)
            m_pixels->Append(dshow::PixelFormatName(f.pixelFormat));
        const auto at = std::find_if(m_pixelFormats.begin(), m_pixelFormats.end(),
                                     [&](const auto& f) { return f.pixelFormat == m_chosen.pixelFormat; });
        m_pixels->SetSelection(at == m_pixelFormats.end() ? 0 : int(at - m_pixelFormats.begin()));
        Choose();
    }
    // Takes over the whole entry rather than its pixel format alone, so that size, rate and pixel
    // format come from one combination the device offers.
    void Choose()
    {
        const int at = m_pixels->GetSelection();
        if (at >= 0 && at < int(m_pixelFormats.size()))
            m_chosen = m_pixelFormats[std::size_t(at)];
    }

    CameraPageModel& m_model;
    wxChoice* m_size = nullptr;
    wxChoice* m_rate = nullptr;
    wxChoice* m_pixels = nullptr;
    std::vector<dshow::CaptureFormat> m_sizes, m_rates, m_pixelFormats;
    // Starts as the model's current format and becomes an offered one at the first Choose; it
    // reaches the model in Read.
    dshow::CaptureFormat m_chosen;
};

// Page 3: the inputs.
class InputPage : public CameraPage {
public:
    InputPage(wxWindow* parent, CameraPageModel& model) : CameraPage(parent, 3, model.camera), m_model(model)
    {
        auto* rows = new wxFlexGridSizer(2, 8, 12);
        rows->AddGrowableCol(1);
        rows->Add(new wxStaticText(this, wxID_ANY, L"Video input"), 0, wxALIGN_CENTER_VERTICAL);
        m_input = new wxChoice(this, wxID_ANY);
        m_input->SetName("ID_CAMERA_INPUT");
        for (const dshow::CaptureInput& input : model.inputs)
            m_input->Append(input.name);
        if (!model.inputs.empty())
            m_input->SetSelection(std::clamp(model.input, 0, int(model.inputs.size()) - 1));
        rows->Add(m_input, 1, wxEXPAND);
        Finish(rows);
    }
    void Read()
    {
        // With no selection, as with an empty list, the model keeps its input.
        if (m_input->GetSelection() >= 0)
            m_model.input = m_input->GetSelection();
    }

private:
    CameraPageModel& m_model;
    wxChoice* m_input = nullptr;
};

// Page 4: the frequency in megahertz, in the tuner's steps.
class TunerPage : public CameraPage {
public:
    TunerPage(wxWindow* parent, CameraPageModel& model) : CameraPage(parent, 4, model.camera), m_model(model)
    {
        const dshow::CaptureTuner& t = model.tuner;
        auto* rows = new wxFlexGridSizer(2, 8, 12);
        rows->AddGrowableCol(1);
        rows->Add(new wxStaticText(this, wxID_ANY, L"Frequency (MHz)"), 0, wxALIGN_CENTER_VERTICAL);
        // The model counts in hertz and the widget in megahertz, so the limits, value and step are
        // divided by 1e6 here and Read multiplies back.
        m_frequency = new wxSpinCtrlDouble(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(160, -1),
                                           wxSP_ARROW_KEYS, double(t.low) / 1e6, double(t.high) / 1e6,
                                           double(t.frequency) / 1e6, double(std::max<std::int64_t>(t.step, 1)) / 1e6);
        // A step of 62500 Hz is 0.0625 MHz, which needs all four digits.
        m_frequency->SetDigits(4);
        m_frequency->SetName("ID_CAMERA_FREQUENCY");
        rows->Add(m_frequency, 1, wxEXPAND);
        // Fills the label column, so the range text lands under the spin control.
        rows->AddSpacer(0);
        rows->Add(new wxStaticText(this, wxID_ANY, Megahertz(t.low) + L" to " + Megahertz(t.high) + L" MHz"));
        Finish(rows);
    }
    void Read()
    {
        dshow::CaptureTuner& t = m_model.tuner;
        const std::int64_t step = std::max<std::int64_t>(t.step, 1);
        // Rounds instead of casting, because the product can fall just below the whole hertz and a
        // cast would lose one.
        const std::int64_t hertz = std::llround(m_frequency->GetValue() * 1e6);
        // Rounds to the nearest step counted from low: with low 45000000 and step 62500, 45100000
        // gives (100000 + 31250) / 62500 = 2 steps, so 45125000. Rounding up can pass high when
        // the range is no whole number of steps, hence the clamp.
        t.frequency = std::clamp(t.low + (hertz - t.low + step / 2) / step * step, t.low, t.high);
    }

private:
    CameraPageModel& m_model;
    wxSpinCtrlDouble* m_frequency = nullptr;
};

// Read is not virtual, so the page's own type has to be known here, which is why this is a
// template and not a function on CameraPage.
template <class Page> bool Run(wxWindow* parent, CameraPageModel& model)
{
    Page page(parent, model);
    if (page.ShowModal() != wxID_OK)
        return false;
    page.Read();
    return true;
}

} // namespace

std::wstring CameraPageTitle(int page)
{
    switch (page) {
    case 1: return L"Video Capture Filter";
    case 2: return L"Video Capture Pin";
    case 3: return L"Select video input";
    case 4: return L"TV Tuner";
    default: return {};
    }
}

void SetCameraPageShower(CameraPageShower shower)
{
    InstalledShower() = std::move(shower);
}

bool ShowCameraPage(int page, CameraPageModel& model)
{
    if (InstalledShower())
        return InstalledShower()(page, model);
    // With a system that is not a W32System the cast gives null, and the dialog opens without a
    // parent.
    auto* system = dynamic_cast<W32System*>(System::Get());
    return ShowCameraPageDialog(page, model, system ? system->GetMainWindow() : nullptr);
}

bool ShowCameraPageDialog(int page, CameraPageModel& model, wxWindow* parent)
{
    switch (page) {
    case 1: return Run<FilterPage>(parent, model);
    case 2: return Run<PinPage>(parent, model);
    case 3: return Run<InputPage>(parent, model);
    case 4: return Run<TunerPage>(parent, model);
    default: return false;
    }
}

std::wstring FormatSizeText(const dshow::CaptureFormat& format)
{
    return std::to_wstring(format.width) + L" x " + std::to_wstring(format.height);
}

std::wstring FormatRateText(const dshow::CaptureFormat& format)
{
    // A denominator of 0 or less counts as 1, so neither the remainder nor the division below can
    // divide by zero.
    const int denominator = std::max(format.rateDenominator, 1);
    // Whole rates are written without decimals: 60/2 leaves no remainder and gives "30 fps", while
    // 30000/1001 leaves one and gives "29.97 fps".
    if (format.rateNumerator % denominator == 0)
        return std::to_wstring(format.rateNumerator / denominator) + L" fps";
    return Number("%.2f", double(format.rateNumerator) / denominator) + L" fps";
}
