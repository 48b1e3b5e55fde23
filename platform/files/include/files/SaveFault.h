// Test seam: fails one system call of the saves made through AtomicFile.
// While a SaveFault lives, the system calls of every save are counted from 1
// across threads, and the nth one fails with `error` without being made.
// Only one may live at a time.
//
// failEachStep() runs a save once per system call, each run failing a later
// one, until a run finishes before the armed call:
//   files::failEachStep([&] { return doc.save(); },
//                       [&](int step, const base::Status& st) { ...checks... });
#pragma once
#include <cerrno>

namespace files {

class SaveFault {
public:
    explicit SaveFault(int nth, int error = EIO);
    ~SaveFault();
    SaveFault(const SaveFault&) = delete;
    SaveFault& operator=(const SaveFault&) = delete;

    // Whether the nth call was reached and failed.
    bool fired() const;
    // System calls counted so far.
    int calls() const;
};

// Runs save() with its 1st, 2nd, ... system call failing and hands each
// outcome to check(step, outcome) while the fault is still armed; returns the
// number of steps that failed. The run that ends it is not checked.
template <typename Save, typename Check> int failEachStep(Save&& save, Check&& check) {
    for (int step = 1;; ++step) {
        SaveFault fault(step);
        auto outcome = save();
        if (!fault.fired())
            return step - 1;
        check(step, outcome);
    }
}

} // namespace files
