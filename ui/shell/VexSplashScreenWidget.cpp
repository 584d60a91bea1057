/*
 * Draws the boot picture with two text lines over it. A changed line is stored and invalidated
 * and, on the main thread, painted at once through OnPaint and Draw.
 */
#include "ui/shell/VexSplashScreenWidget.h"

#include "core/ApplicationBase.h"
#include "core/files/BitmapResourceService.h"
#include "core/files/Path.h"

#include <wx/dcclient.h>
#include <wx/thread.h>

namespace {

wxString FrameTitle()
{
    // Without an application object the title is empty.
    ApplicationBase* application = ApplicationBase::Get();
    return application ? wxString(application->GetTitle(true)) : wxString();
}

} // namespace

VexSplashScreenWidget::VexSplashScreenWidget()
    : wxFrame(nullptr, wxID_ANY, FrameTitle(), wxDefaultPosition, wxSize(kWidth, kHeight), wxNO_BORDER, L"frame")
{
    Bind(wxEVT_PAINT, &VexSplashScreenWidget::OnPaint, this);
}

bool VexSplashScreenWidget::Init(const Path& picture)
{
    m_image = BitmapResourceService::GetInstance()->GetBitmap(picture);
    Centre(wxBOTH);
    Show();
    return true;
}

void VexSplashScreenWidget::SetLine(std::wstring& line, std::wstring text)
{
    line = std::move(text);
    Refresh(false);
    // Start-up keeps the user-interface thread busy: paint each step now.
    if (wxIsMainThread())
        Update();
}

void VexSplashScreenWidget::Draw(wxDC& dc)
{
    // A null or unusable picture is skipped and the lines are still drawn.
    if (m_image && m_image->IsOk())
        dc.DrawBitmap(*m_image, 0, 0, false);
    dc.SetTextForeground(*wxBLACK);
    dc.DrawText(m_logLine, 15, 255);
    dc.DrawText(m_titleLine, 15, 270);
}

void VexSplashScreenWidget::OnPaint(wxPaintEvent&)
{
    // A wxPaintDC must be made here, or the invalid region is not validated.
    wxPaintDC dc(this);
    Draw(dc);
}
