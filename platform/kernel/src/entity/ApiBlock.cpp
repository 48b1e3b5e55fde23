#include "kernel/ApiBlock.h"

#include "Journal.h"

#include <new>

namespace kernel {

ApiBlock::ApiBlock() {
    ApiJournal::begin();
}

ApiBlock::~ApiBlock() {
    if (m_open)
        rollback();
}

void ApiBlock::commit() {
    if (!m_open)
        return;
    m_open = false;
    ApiJournal::commit();
}

void ApiBlock::rollback() {
    if (!m_open)
        return;
    m_open = false;
    ApiJournal::rollback();
}

outcome outcomeOfCurrentException() {
    try {
        throw;
    } catch (const KernelError& e) {
        return outcome(e.code(), e.detail());
    } catch (const std::bad_alloc&) {
        return outcome(err::OutOfMemory);
    } catch (const std::exception& e) {
        return outcome(err::ApiFailed, e.what());
    } catch (...) {
        return outcome(err::ApiFailed);
    }
}

void check_outcome(const outcome& o) {
    if (!o.ok())
        throw KernelError(o.error_number(), o.detail());
}

} // namespace kernel
