// IFraction's dispatch description: every member with its dispatch id,
// parameters and help string, in vtable order. It drives Invoke and feeds
// the type library.
#pragma once
#include "com/TypeInfo.h"
#include "com/TypeLib.h"

namespace numbrel {

extern const com::DispatchInterface kIFractionDispatch;
extern const com::DispatchInterface kIFractionEventsDispatch;
extern const com::TypeLibDescription kNumbrelTypeLib;
extern const com::ClassDescription kFractionClass;

} // namespace numbrel
