/*
 * Puts a wrapper between SQLite and the real file system so that tests can run out of disk space,
 * refuse writing, or ask what a power cut would leave. vfsOpen sets up a File around each real
 * file, and SQLite then calls the methods in kMethods. Reads, locks and shared-memory calls pass
 * straight through, while writes, truncations and syncs also update the owner's tracks. A sync
 * takes the file's bytes as the new image and empties its list of operations; powerCutImage
 * replays some of that list over the image.
 */
#include "platform/fault_vfs.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace engine::testing {

namespace {


// SQLite allocates this memory and runs no constructor, so vfsOpen must set each field. base has
// to stay first, because SQLite holds a sqlite3_file pointer that fileOf casts back to File.
struct File {
    sqlite3_file base;
    FaultVfs* owner;
    std::string* path;  // null for files SQLite opens without a name
    // The real file system's own file structure lies right behind this one, in the extra bytes
    // that the constructor adds to szOsFile.
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

File* fileOf(sqlite3_file* f) { return reinterpret_cast<File*>(f); }

// Reads through the real methods, so it sees the file as it is now, unsynced writes included. An
// empty file and a failed read both give an empty string.
std::string readWhole(sqlite3_file* real) {
    sqlite3_int64 size = 0;
    if (real->pMethods->xFileSize(real, &size) != SQLITE_OK || size <= 0) return {};
    std::string out(std::size_t(size), '\0');
    if (real->pMethods->xRead(real, out.data(), int(size), 0) != SQLITE_OK) return {};
    return out;
}

// Only the path is freed, as the File memory belongs to SQLite. The entry in tracks stays, so
// powerCutImage can still answer for a closed file.
int xClose(sqlite3_file* f) {
    File* file = fileOf(f);
    int rc = file->real()->pMethods ? file->real()->pMethods->xClose(file->real()) : SQLITE_OK;
    delete file->path;
    return rc;
}
int xRead(sqlite3_file* f, void* buf, int amt, sqlite3_int64 off) {
    return fileOf(f)->real()->pMethods->xRead(fileOf(f)->real(), buf, amt, off);
}
int xWrite(sqlite3_file* f, const void* buf, int amt, sqlite3_int64 off) {
    File* file = fileOf(f);
    sqlite3_file* real = file->real();
    FaultVfs& vfs = *file->owner;
    sqlite3_int64 size = 0;
    real->pMethods->xFileSize(real, &size);
    // Only bytes past the present end count: 4096 bytes written at offset 4096 of a 6000-byte file
    // end at 8192 and grow it by 2192, while overwriting costs nothing.
    const long long grow = off + amt > size ? off + amt - size : 0;
    if (vfs.freeBytes >= 0) {
        // Refused before the real write, so the file, its track and the remaining budget all stay
        // as they were.
        if (grow > vfs.freeBytes) return SQLITE_FULL;
        vfs.freeBytes -= grow;
    }
    int rc = real->pMethods->xWrite(real, buf, amt, off);
    // Recorded only once the real write has succeeded, so that a replay holds nothing the file
    // never got.
    if (rc == SQLITE_OK && file->path)
        vfs.tracks[*file->path].since.push_back({off, 0, std::string(static_cast<const char*>(buf), std::size_t(amt))});
    return rc;
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
    File* file = fileOf(f);
    sqlite3_file* real = file->real();
    sqlite3_int64 before = 0;
    real->pMethods->xFileSize(real, &before);
    int rc = real->pMethods->xTruncate(real, size);
    if (rc == SQLITE_OK) {
        // Without the check for a limit, freeing 4096 bytes would turn -1, which means no limit,
        // into a budget of 4095.
        if (file->owner->freeBytes >= 0 && before > size) file->owner->freeBytes += before - size;
        // The offset of -1 is what tells powerCutImage that this is a truncation.
        if (file->path) file->owner->tracks[*file->path].since.push_back({-1, size, {}});
    }
    return rc;
}
int xSync(sqlite3_file* f, int flags) {
    File* file = fileOf(f);
    int rc = file->real()->pMethods->xSync(file->real(), flags);
    if (rc == SQLITE_OK && file->path) {
        FaultVfs::Track& t = file->owner->tracks[*file->path];
        // The image must be taken before the list is cleared: it already contains those
        // operations, and they must not be replayed over it.
        t.image = readWhole(file->real());
        t.synced = true;
        t.since.clear();
    }
    return rc;
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size) { return fileOf(f)->real()->pMethods->xFileSize(fileOf(f)->real(), size); }
int xLock(sqlite3_file* f, int l) { return fileOf(f)->real()->pMethods->xLock(fileOf(f)->real(), l); }
int xUnlock(sqlite3_file* f, int l) { return fileOf(f)->real()->pMethods->xUnlock(fileOf(f)->real(), l); }
int xCheckReservedLock(sqlite3_file* f, int* out) {
    return fileOf(f)->real()->pMethods->xCheckReservedLock(fileOf(f)->real(), out);
}
int xFileControl(sqlite3_file* f, int op, void* arg) {
    return fileOf(f)->real()->pMethods->xFileControl(fileOf(f)->real(), op, arg);
}
int xSectorSize(sqlite3_file* f) { return fileOf(f)->real()->pMethods->xSectorSize(fileOf(f)->real()); }
int xDeviceCharacteristics(sqlite3_file* f) {
    return fileOf(f)->real()->pMethods->xDeviceCharacteristics(fileOf(f)->real());
}
// SQLite uses the shared-memory calls for its WAL index. They go to the real file and leave no
// trace in tracks.
int xShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    return fileOf(f)->real()->pMethods->xShmMap(fileOf(f)->real(), region, size, extend, out);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return fileOf(f)->real()->pMethods->xShmLock(fileOf(f)->real(), offset, n, flags);
}
void xShmBarrier(sqlite3_file* f) { fileOf(f)->real()->pMethods->xShmBarrier(fileOf(f)->real()); }
int xShmUnmap(sqlite3_file* f, int deleteFlag) {
    return fileOf(f)->real()->pMethods->xShmUnmap(fileOf(f)->real(), deleteFlag);
}

// No memory-mapped access: every write must pass through xWrite to be seen.
const sqlite3_io_methods kMethods = {
    2,        xClose,       xRead,      xWrite,    xTruncate,  xSync,
    xFileSize, xLock,       xUnlock,    xCheckReservedLock, xFileControl, xSectorSize,
    xDeviceCharacteristics, xShmMap, xShmLock, xShmBarrier, xShmUnmap, nullptr, nullptr};

int vfsOpen(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    FaultVfs& self = *static_cast<FaultVfs*>(vfs->pAppData);
    File* file = fileOf(f);
    // SQLite closes a file after a failed open only if pMethods is set, so null here lets the
    // early returns below leave nothing behind.
    file->base.pMethods = nullptr;
    file->owner = &self;
    file->path = nullptr;
    if (self.readOnly && (flags & SQLITE_OPEN_READWRITE)) {
        int exists = 0;
        // A file without a name is refused too, since it would have to be created.
        if (!name || self.real->xAccess(self.real, name, SQLITE_ACCESS_EXISTS, &exists) != SQLITE_OK || !exists)
            return SQLITE_CANTOPEN;
        flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
    }
    int rc = self.real->xOpen(self.real, name, file->real(), flags, outFlags);
    if (rc != SQLITE_OK) return rc;
    file->base.pMethods = &kMethods;
    if (name) {
        file->path = new std::string(name);
        // Only the first open starts a track. Opening the file again keeps its unsynced
        // operations, so closing it does not make them durable.
        if (!self.tracks.count(*file->path)) {
            // What was there before is taken as safely on the disk.
            FaultVfs::Track& t = self.tracks[*file->path];
            t.image = readWhole(file->real());
            // A file that starts empty counts as not yet on the disk until a sync or a replayed
            // operation.
            t.synced = !t.image.empty();
        }
    }
    return SQLITE_OK;
}

int vfsDelete(sqlite3_vfs* vfs, const char* name, int syncDir) {
    FaultVfs& self = *static_cast<FaultVfs*>(vfs->pAppData);
    if (self.readOnly) return SQLITE_IOERR_DELETE;
    // Opened at its end so that tellg gives the size, which has to be read before the file is
    // gone.
    std::ifstream in(name, std::ios::binary | std::ios::ate);
    const long long size = in ? static_cast<long long>(in.tellg()) : 0;
    int rc = self.real->xDelete(self.real, name, syncDir);
    if (rc == SQLITE_OK) {
        // The deletion counts as durable at once: powerCutImage then returns false for this path.
        self.tracks.erase(name);
        if (self.freeBytes >= 0) self.freeBytes += size;
    }
    return rc;
}

int vfsAccess(sqlite3_vfs* vfs, const char* name, int what, int* out) {
    FaultVfs& self = *static_cast<FaultVfs*>(vfs->pAppData);
    int rc = self.real->xAccess(self.real, name, what, out);
    // Only the question about write access is changed; whether the file exists is still answered
    // truthfully.
    if (rc == SQLITE_OK && self.readOnly && what == SQLITE_ACCESS_READWRITE) *out = 0;
    return rc;
}

// The real functions must get their own sqlite3_vfs as first argument, not this wrapper's.
#define FORWARD(name, ...) static_cast<FaultVfs*>(vfs->pAppData)->real->name(static_cast<FaultVfs*>(vfs->pAppData)->real, __VA_ARGS__)
int vfsFullPathname(sqlite3_vfs* vfs, const char* name, int n, char* out) { return FORWARD(xFullPathname, name, n, out); }
void* vfsDlOpen(sqlite3_vfs* vfs, const char* name) { return FORWARD(xDlOpen, name); }
void vfsDlError(sqlite3_vfs* vfs, int n, char* out) { FORWARD(xDlError, n, out); }
void (*vfsDlSym(sqlite3_vfs* vfs, void* h, const char* sym))(void) { return FORWARD(xDlSym, h, sym); }
void vfsDlClose(sqlite3_vfs* vfs, void* h) { FORWARD(xDlClose, h); }
int vfsRandomness(sqlite3_vfs* vfs, int n, char* out) { return FORWARD(xRandomness, n, out); }
int vfsSleep(sqlite3_vfs* vfs, int us) { return FORWARD(xSleep, us); }
int vfsCurrentTime(sqlite3_vfs* vfs, double* out) { return FORWARD(xCurrentTime, out); }
int vfsGetLastError(sqlite3_vfs* vfs, int n, char* out) { return FORWARD(xGetLastError, n, out); }
int vfsCurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out) { return FORWARD(xCurrentTimeInt64, out); }
#undef FORWARD

}  // namespace

FaultVfs::FaultVfs() {
    // Must come before the registration below, which would make this wrapper the default that the
    // lookup finds.
    real = sqlite3_vfs_find(nullptr);
    vfs_.iVersion = 2;
    vfs_.szOsFile = int(sizeof(File)) + real->szOsFile;
    vfs_.mxPathname = real->mxPathname;
    vfs_.zName = "vorsilt-fault";
    // The callbacks are plain functions and reach this object only through pAppData.
    vfs_.pAppData = this;
    vfs_.xOpen = vfsOpen;
    vfs_.xDelete = vfsDelete;
    vfs_.xAccess = vfsAccess;
    vfs_.xFullPathname = vfsFullPathname;
    vfs_.xDlOpen = vfsDlOpen;
    vfs_.xDlError = vfsDlError;
    vfs_.xDlSym = vfsDlSym;
    vfs_.xDlClose = vfsDlClose;
    vfs_.xRandomness = vfsRandomness;
    vfs_.xSleep = vfsSleep;
    vfs_.xCurrentTime = vfsCurrentTime;
    vfs_.xGetLastError = vfsGetLastError;
    vfs_.xCurrentTimeInt64 = vfsCurrentTimeInt64;
    sqlite3_vfs_register(&vfs_, 1);
}

// Connections opened through this file system must be closed first, as their files point back to
// this object.
FaultVfs::~FaultVfs() {
    sqlite3_vfs_unregister(&vfs_);
    sqlite3_vfs_register(real, 1);
}

bool FaultVfs::powerCutImage(const std::string& path, std::mt19937* rng, std::string& out) const {
    auto it = tracks.find(path);
    if (it == tracks.end()) return false;
    const Track& t = it->second;
    bool exists = t.synced;
    out = t.synced ? t.image : std::string();
    for (const Op& op : t.since) {
        // With a generator, an even draw keeps the operation and an odd one drops it.
        if (!rng || (*rng)() % 2) continue;  // this write never reached the disk
        exists = true;
        if (op.offset < 0) {
            out.resize(std::size_t(op.size));
            continue;
        }
        const std::size_t end = std::size_t(op.offset) + op.data.size();
        // If an earlier write was dropped there may be a gap: 4 bytes at offset 8 over a 4-byte
        // image give 12 bytes, with zeros in bytes 4 to 7.
        if (out.size() < end) out.resize(end);
        std::memcpy(out.data() + op.offset, op.data.data(), op.data.size());
    }
    return exists;
}

}  // namespace engine::testing
