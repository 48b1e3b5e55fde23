// What an attribute class does when the kernel splits, merges or copies its
// owner. Attribute classes that care derive from this beside ATTRIB; the
// transfer engine asks for it on every attribute it meets.
#pragma once

namespace kernel {

class ENTITY;

class AttribEvents {
public:
    virtual ~AttribEvents() = default;
    // The owner was split; newPiece is one of the further pieces.
    virtual void split_owner(ENTITY* newPiece) { (void)newPiece; }
    // The owner is merged with other; deleteOwner: the owner goes, other stays.
    virtual void merge_owner(ENTITY* other, bool deleteOwner) {
        (void)other;
        (void)deleteOwner;
    }
    // The owner was copied during an operation.
    virtual void copy_owner(ENTITY* copy) { (void)copy; }
};

} // namespace kernel
