// Fences on the driver's sync objects.
#include "platform/gl/EmulationState.h"

namespace {

// Looks up without inserting, unlike the operator[] in amberSetFenceNV, so asking about an unknown
// name does not create it. The pointer stays good until that entry is erased.
Fence* FindFence(GLuint name) {
    FenceState& s = Emu().fences;
    auto it = s.fences.find(name);
    return it == s.fences.end() ? nullptr : &it->second;
}

// Waits with the given timeout; true once the fence's commands are complete.
bool WaitFence(Fence& f, GLbitfield flags, GLuint64 timeout) {
    // Completion is remembered, so a finished fence costs no further driver calls until
    // amberSetFenceNV clears the flag.
    if (f.signaled) return true;
    GLenum r = epoxy_glClientWaitSync(f.sync, flags, timeout);
    if (r == GL_ALREADY_SIGNALED || r == GL_CONDITION_SATISFIED) f.signaled = true;
    return f.signaled;
}
} // namespace

void GLAPIENTRY amberGenFencesNV(GLsizei n, GLuint* fences) {
    if (n < 0) {
        EmuSetError(GL_INVALID_VALUE);
        return;
    }
    FenceState& s = Emu().fences;
    // Zero and names already in the map are skipped, because amberSetFenceNV can add names by
    // itself. If the application sets fence 1 first, the first name generated is 2 and nextName
    // becomes 3.
    for (GLsizei i = 0; i < n; ++i) {
        while (s.nextName == 0 || FindFence(s.nextName)) ++s.nextName;
        fences[i] = s.nextName++;
        s.fences.emplace(fences[i], Fence{});
    }
}

void GLAPIENTRY amberDeleteFencesNV(GLsizei n, const GLuint* fences) {
    if (n < 0) {
        EmuSetError(GL_INVALID_VALUE);
        return;
    }
    for (GLsizei i = 0; i < n; ++i) {
        Fence* f = FindFence(fences[i]);
        if (!f) continue;
        // The sync object has to go before the erase, since f points into the map entry. Unknown
        // names and repeats within the array were skipped above without an error.
        if (f->sync) epoxy_glDeleteSync(f->sync);
        Emu().fences.fences.erase(fences[i]);
    }
}

void GLAPIENTRY amberSetFenceNV(GLuint fence, GLenum condition) {
    if (condition != GL_ALL_COMPLETED_NV) {
        EmuSetError(GL_INVALID_ENUM);
        return;
    }
    // Setting a name that GenFences never returned still makes it a fence.
    Fence& f = Emu().fences.fences[fence];
    // Setting a fence again replaces its sync object, so the old one is released here or it would
    // leak.
    if (f.sync) epoxy_glDeleteSync(f.sync);
    f.sync = epoxy_glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    // Without this, WaitFence would return the remembered result, or the initial true, and never
    // ask about the new sync object.
    f.signaled = false;
}

GLboolean GLAPIENTRY amberTestFenceNV(GLuint fence) {
    Fence* f = FindFence(fence);
    // A name that was generated but never set has no sync object and is an error too. Returning
    // GL_TRUE lets a loop that polls until completion end.
    if (!f || !f->sync) {
        EmuSetError(GL_INVALID_OPERATION);
        return GL_TRUE;
    }
    // Testing must not stall, but it must make progress possible: flush once.
    return WaitFence(*f, GL_SYNC_FLUSH_COMMANDS_BIT, 0) ? GL_TRUE : GL_FALSE;
}

void GLAPIENTRY amberFinishFenceNV(GLuint fence) {
    Fence* f = FindFence(fence);
    if (!f || !f->sync) {
        EmuSetError(GL_INVALID_OPERATION);
        return;
    }
    // The timeout is in nanoseconds, so each pass blocks for at most one second and an expired
    // wait simply starts another.
    while (!WaitFence(*f, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000ull)) {
    }
}

GLboolean GLAPIENTRY amberIsFenceNV(GLuint fence) {
    Fence* f = FindFence(fence);
    return f && f->sync ? GL_TRUE : GL_FALSE;
}

void GLAPIENTRY amberGetFenceivNV(GLuint fence, GLenum pname, GLint* params) {
    Fence* f = FindFence(fence);
    if (!f || !f->sync) {
        EmuSetError(GL_INVALID_OPERATION);
        return;
    }
    // The status query neither blocks nor flushes, unlike amberTestFenceNV.
    if (pname == GL_FENCE_STATUS_NV) {
        *params = WaitFence(*f, 0, 0) ? GL_TRUE : GL_FALSE;
    } else if (pname == GL_FENCE_CONDITION_NV) {
        *params = GL_ALL_COMPLETED_NV;
    } else {
        EmuSetError(GL_INVALID_ENUM);
    }
}
