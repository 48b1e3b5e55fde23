// Whether two host curves meet at their ends.
#include "ACIS/AsCurveChains.h"
#include "ACIS/AsCurves.h"
#include "ACIS/AsError.h"
#include "ACIS/AsKernelOwners.h"
#include "ACIS/CAsModeler.h"
#include "AsOperation.h"

#include <kernel/Topology.h>

// A return of 1 means the test was carried out; the answer itself is in out. Only end points are
// compared, so curves that merely cross midway do not count as touching.
int CAsModeler::curvesTouch(bool* out, const geodata::curve* a, const geodata::curve* b) {
    lastErrorCode = 0;
    if (!out || !a || !b)
        return 0;
    return runOperation(cache(), 0, [&] {
        TAutoPtr<kernel::BODY, CDeleteEntity> wa(curveToWire(a));
        TAutoPtr<kernel::BODY, CDeleteEntity> wb(curveToWire(b));
        *out = true;
        // Two ends on each side make up to four pairs. The answer already stands at true here and
        // turns false only after no pair has matched.
        const kernel::SPAposition endsA[] = {wireStartPoint(wa.get()), wireEndPoint(wa.get())};
        const kernel::SPAposition endsB[] = {wireStartPoint(wb.get()), wireEndPoint(wb.get())};
        for (const kernel::SPAposition& pb : endsB)
            for (const kernel::SPAposition& pa : endsA)
                if (kernel::same_point(pa, pb, kernel::SPAresabs))
                    return 1;
        *out = false;
        return 1;
    });
}
