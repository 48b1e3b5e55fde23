/*
 * Turns failed kernel outcomes into a plain std::exception, leaving the error number in
 * lastErrorCode for the caller to read.
 */
#include "ACIS/AsError.h"

#include <kernel/Api.h>
#include <kernel/Outcome.h>
#include <kernel/Topology.h>
#include <kernel_occt/BodyCheck.h>

unsigned kernelComponentFlags = 0;
int lastErrorCode = 0;

void checkOutcome(const kernel::outcome& result) {
    lastErrorCode = result.error_number();
    if (!result.ok())
        throw std::exception();
}

void checkBody(kernel::BODY* body, bool solid) {
    kernel::ENTITY_LIST problems;
    checkOutcome(kernel::api_check_entity(body, &problems));
    if (!problems.empty())
        checkOutcome(kernel::outcome(kernel::err::CheckFailed));
    std::vector<kernel::BodyProblem> geometric;
    // Geometry is examined only after the entity check finds nothing, and just the first problem
    // found is reported.
    checkOutcome(kernel::api_check_body_geometry(body, geometric, kernel::BodyCheckLevel::Quick, !solid));
    if (!geometric.empty())
        checkOutcome(kernel::outcome(geometric.front().code, geometric.front().text));
}
