/*
 * Holds the one registered modeler pointer, null until it is assigned, and hands it out without
 * transferring ownership.
 */
#include "host/CModeler.h"

CModeler* CModeler::s_pModeler = nullptr;

CModeler::CModeler() = default;

CModeler::~CModeler() = default;

CModeler* CModeler::get() {
    return s_pModeler;
}
