/*
 * Breaks bodies apart: frees a face into a sheet body, makes the faces of a body two-sided, or
 * gives each lump a body of its own. The entry points test their argument and edit inside a
 * guarded block, and the two that hand back bodies write their outputs only when that block
 * succeeds. Links are cut before new owners are built, so that no piece still reaches its old
 * neighbours.
 */
#include "kernel/BodySplits.h"

#include "kernel/Allocator.h"
#include "kernel/Api.h"
#include "kernel/ApiBlock.h"
#include "kernel/Entity.h"
#include "kernel/EntityList.h"
#include "kernel/Primitives.h"
#include "kernel/Topology.h"
#include "kernel/Walks.h"

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <vector>

namespace kernel {

namespace {

// Takes the face out of its shell's own face list.
void detachFromShell(FACE* face) {
    SHELL* shell = face->shell();
    // A face in a subshell hangs on that subshell's list, so a search of the shell's own list
    // would not find it.
    if (!shell || face->subshell())
        sys_error(err::NotSupported, "only a face of a shell's own list is unhooked");
    if (shell->face() == face) {
        shell->set_face(face->next());
    } else {
        FACE* before = nullptr;
        for (FACE* f : chainFrom(shell->face()))
            if (f->next() == face) {
                before = f;
                break;
            }
        if (!before)
            sys_error(err::BadTopology, "the face is not in its shell's list");
        before->set_next(face->next());
    }
    // Cleared last, because the relinking above still reads the face's next link.
    face->set_next(nullptr);
    face->set_shell(nullptr);
}

} // namespace

outcome api_unhook_face(FACE* face, BODY*& body) {
    BODY* made = nullptr;
    const outcome result = runGuardedBlock([&] {
        if (!face)
            sys_error(err::NullArgument, "face");
        if (!is_alive(face))
            sys_error(err::NotAlive, "face");
        if (!is_FACE(face))
            sys_error(err::WrongEntityType, "face");
        detachFromShell(face);
        // The sheet gets the face's own copy of its edges and vertices; the
        // face then leaves, closing its neighbours' partner rings.
        FACE* const faces[1] = {face};
        check_outcome(api_sheet_from_faces(1, faces, made));
        check_outcome(api_del_entity(face));
    });
    if (result.ok())
        body = made;
    return result;
}

outcome api_body_to_2d(BODY* body) {
    return runGuardedBlock([&] {
        if (!body)
            sys_error(err::NullArgument, "body");
        if (!is_alive(body))
            sys_error(err::NotAlive, "body");
        ENTITY_LIST faces;
        check_outcome(api_get_faces(body, faces));
        for (ENTITY* e : faces) {
            auto* f = static_cast<FACE*>(e);
            f->set_sides(DOUBLE_SIDED);
            f->set_cont(BOTH_OUTSIDE);
        }
    });
}

outcome api_separate_body(BODY* body, int& count, BODY**& bodies) {
    // Frees the array if the block fails; on success release() passes it to the caller.
    std::unique_ptr<BODY*, void (*)(BODY**)> array(nullptr, api_release_bodies);
    std::size_t made = 0;
    const outcome result = runGuardedBlock([&] {
        if (!body)
            sys_error(err::NullArgument, "body");
        if (!is_alive(body))
            sys_error(err::NotAlive, "body");
        if (!is_BODY(body))
            sys_error(err::WrongEntityType, "body");
        std::vector<LUMP*> lumps;
        std::unordered_set<LUMP*> seen;
        // The set catches a chain that loops back on itself, and the limit stops one that is
        // merely endless.
        for (LUMP* l = body->lump(); l; l = l->next())
            if (!seen.insert(l).second || lumps.size() >= static_cast<std::size_t>(kChainLimit))
                sys_error(err::BadTopology, "lump chain");
            else
                lumps.push_back(l);
        // At least one slot, since the body itself is stored even when it has no lump.
        const std::size_t bytes = std::max<std::size_t>(lumps.size(), 1) *
                                  sizeof(BODY*); // NOLINT(bugprone-sizeof-expression): an array of pointers
        array.reset(static_cast<BODY**>(kernelAlloc(bytes)));
        array.get()[made++] = body;
        // The vector now holds the order, so the links can go. A lump that kept its link would
        // bring the following lumps into its piece as well. With three lumps the body keeps the
        // first, two new bodies take the others, and count is 3.
        for (LUMP* l : lumps)
            l->set_next(nullptr);
        for (std::size_t i = 1; i < lumps.size(); ++i) {
            auto* piece = new BODY(lumps[i]);
            // Each piece needs its own copy of the transform to stay where it was.
            if (body->transform())
                piece->set_transform(body->transform()->make_copy());
            array.get()[made++] = piece;
        }
    });
    if (!result.ok())
        return result;
    count = static_cast<int>(made);
    bodies = array.release();
    return result;
}

void api_release_bodies(BODY** bodies) {
    // Only the array is freed; the bodies in it live on.
    kernelFree(bodies);
}

} // namespace kernel
