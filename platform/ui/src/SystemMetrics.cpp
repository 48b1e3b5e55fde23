/*
 * Answers a few Win32 metric queries from the toolkit's settings, with fixed icon sizes and 0 for
 * an unlisted index.
 */
#include "ui/Win.h"

#include <wx/settings.h>

int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXICON:
    case SM_CYICON:
        return 32;
    case SM_CXHSCROLL: {
        // GetMetric gives -1 where the platform has no value, hence the fallback.
        const int v = wxSystemSettings::GetMetric(wxSYS_HSCROLL_ARROW_X);
        return v > 0 ? v : 17;
    }
    case SM_CYHSCROLL: {
        const int v = wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y);
        return v > 0 ? v : 17;
    }
    case SM_CXVSCROLL: {
        const int v = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X);
        return v > 0 ? v : 17;
    }
    default:
        return 0;
    }
}
