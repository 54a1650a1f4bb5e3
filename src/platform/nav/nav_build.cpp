// Building navmesh data with Recast from gathered triangles, and keeping it in the cache.
#include "platform/base/log.h"
#include "platform/nav/nav_internal.h"

#include <DetourAlloc.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <fmt/format.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace td::nav_detail {

namespace {

// Raised whenever the build or the file format changes, so that old files are not used.
constexpr std::uint32_t kFormatVersion = 1;
constexpr char kMagic[4] = {'T', 'D', 'N', 'M'};

struct Fnv {
    std::uint64_t h = 1469598103934665603ull;
    void bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 1099511628211ull;
        }
    }
    // Hashes the object's memory as it stands, so pass only plain types without padding. A
    // container would contribute its pointers, not its contents, which is why arrays go through
    // bytes().
    template <typename T>
    void value(const T& v) {
        bytes(&v, sizeof v);
    }
};

// Owns one Recast object and hands it to its matching free function at the end of the scope, so
// the early returns in buildNavMeshData release what was allocated so far. Copying is deleted
// because two owners would free the same object twice.
template <typename T, void (*Free)(T*)>
struct RecastPtr {
    T* p;
    explicit RecastPtr(T* x) : p(x) {}
    ~RecastPtr() { Free(p); }
    RecastPtr(const RecastPtr&) = delete;
    RecastPtr& operator=(const RecastPtr&) = delete;
    T& operator*() const { return *p; }
    T* operator->() const { return p; }
};

}  // namespace

// Covers what shapes the built mesh; maxAgents and cacheDir stay out because they only affect the
// crowd and where files go. A setting newly read by gather or buildNavMeshData must be added here,
// or rebuild would keep a stale mesh and old cache files would still match.
std::uint64_t hashInput(const BuildInput& input, const NavSettings& s) {
    Fnv f;
    f.value(kFormatVersion);
    f.value(s.cellSize);
    f.value(s.cellHeight);
    f.value(s.agentRadius);
    f.value(s.agentHeight);
    f.value(s.agentMaxClimb);
    f.value(s.agentMaxSlope);
    f.value(input.vertices.size());
    f.bytes(input.vertices.data(), input.vertices.size() * sizeof(float));
    f.value(input.triangles.size());
    f.bytes(input.triangles.data(), input.triangles.size() * sizeof(int));
    f.bytes(input.areas.data(), input.areas.size());
    return f.h;
}

bool buildNavMeshData(const BuildInput& in, const NavSettings& s, unsigned char*& data, int& size,
                      std::string& error) {
    data = nullptr;
    size = 0;
    const int nverts = static_cast<int>(in.vertices.size() / 3);
    const int ntris = static_cast<int>(in.triangles.size() / 3);
    // Returns false with error untouched, which means there is nothing to walk on rather than a
    // failure. rebuild logs only when error has text, so callers must pass it in empty.
    if (nverts == 0 || ntris == 0) return false;

    rcConfig cfg{};
    cfg.cs = std::max(s.cellSize, 0.01f);
    cfg.ch = std::max(s.cellHeight, 0.01f);
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    // Converts world units to cells and rounds against the agent: height and radius up, climb
    // down. With cells of 0.25, a height of 1.8 gives 7.2 and so 8 cells, a climb of 0.4 gives 1.6
    // and so 1, a radius of 0.6 gives 2.4 and so 3.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    // Region sizes count cells, so the area they stand for grows with the square of the cell size:
    // at 0.25, 64 cells cover 4 square units.
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = cfg.cs * 6;
    cfg.detailSampleMaxError = cfg.ch;
    rcCalcBounds(in.vertices.data(), nverts, cfg.bmin, cfg.bmax);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    if (cfg.width <= 0 || cfg.height <= 0) return false;
    if (static_cast<long>(cfg.width) * cfg.height > 4000L * 4000L) {
        error = fmt::format("the level is {}x{} navmesh cells; raise the cell size", cfg.width, cfg.height);
        return false;
    }

    rcContext ctx(false);
    RecastPtr<rcHeightfield, rcFreeHeightField> solid(rcAllocHeightfield());
    if (!rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) {
        error = "out of memory for the heightfield";
        return false;
    }
    // The areas come ready from gather, where the slope was tested. Triangles with the null area
    // are rasterised as well and so still take up space as obstacles.
    if (!rcRasterizeTriangles(&ctx, in.vertices.data(), nverts, in.triangles.data(), in.areas.data(),
                              ntris, *solid, cfg.walkableClimb)) {
        error = "could not rasterise the level";
        return false;
    }
    // The filters change the solid spans and must run before compaction, which carries over only
    // the walkable ones. The first lets agents step onto low obstacles; the others take out ledges
    // and places too low to stand in.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    RecastPtr<rcCompactHeightfield, rcFreeCompactHeightfield> chf(rcAllocCompactHeightfield());
    // Each step needs the one before. Erosion shrinks the walkable area by the agent's radius so
    // that paths can treat the agent as a point, the distance field measures what is left, and the
    // regions grow from that.
    if (!rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf) ||
        !rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf) || !rcBuildDistanceField(&ctx, *chf) ||
        !rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) {
        error = "could not build the walkable regions";
        return false;
    }
    RecastPtr<rcContourSet, rcFreeContourSet> cset(rcAllocContourSet());
    if (!rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) {
        error = "could not build the contours";
        return false;
    }
    RecastPtr<rcPolyMesh, rcFreePolyMesh> pmesh(rcAllocPolyMesh());
    if (!rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) {
        error = "could not build the polygons";
        return false;
    }
    if (pmesh->npolys == 0) return false;
    RecastPtr<rcPolyMeshDetail, rcFreePolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
    if (!rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh)) {
        error = "could not build the height detail";
        return false;
    }
    // The filter set up in NavSystem's constructor includes flag 1, so a polygon left at 0 is
    // never found by its queries.
    for (int i = 0; i < pmesh->npolys; ++i)
        pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? 1 : 0;

    dtNavMeshCreateParams params{};
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentMaxClimb;
    std::memcpy(params.bmin, pmesh->bmin, sizeof params.bmin);
    std::memcpy(params.bmax, pmesh->bmax, sizeof params.bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    // Detour copies the arrays into one block from dtAlloc, so the Recast objects can be freed on
    // return while the caller takes over data.
    if (!dtCreateNavMeshData(&params, &data, &size)) {
        error = fmt::format("Detour refused the navmesh ({} vertices, {} polygons)", pmesh->nverts,
                            pmesh->npolys);
        data = nullptr;
        size = 0;
        return false;
    }
    return true;
}

std::string cachePath(const std::string& dir, std::uint64_t hash) {
    return (std::filesystem::path(dir) / fmt::format("{:016x}.navmesh", hash)).string();
}

bool readCache(const std::string& dir, std::uint64_t hash, unsigned char*& data, int& size) {
    data = nullptr;
    size = 0;
    const std::string path = cachePath(dir, hash);
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    char magic[4];
    std::uint32_t version = 0, length = 0;
    std::uint64_t stored = 0;
    f.read(magic, 4);
    f.read(reinterpret_cast<char*>(&version), sizeof version);
    f.read(reinterpret_cast<char*>(&stored), sizeof stored);
    f.read(reinterpret_cast<char*>(&length), sizeof length);
    // A failed read leaves the stream failed, so one test covers all four reads, and making it
    // first avoids comparing an unfilled magic. The stored hash rejects a file under the wrong
    // name; the 256 MiB cap bounds the allocation and keeps length within int.
    if (!f || std::memcmp(magic, kMagic, 4) != 0 || version != kFormatVersion || stored != hash ||
        length == 0 || length > (256u << 20)) {
        Log::warnf("navmesh cache {}: not a navmesh of this input; building it again", path);
        return false;
    }
    // Has to come from dtAlloc, since useMesh lets Detour free it together with the mesh.
    auto* buffer = static_cast<unsigned char*>(dtAlloc(length, DT_ALLOC_PERM));
    if (!buffer) return false;
    f.read(reinterpret_cast<char*>(buffer), length);
    if (static_cast<std::uint32_t>(f.gcount()) != length || f.peek() != std::char_traits<char>::eof()) {
        Log::warnf("navmesh cache {}: the file is cut short or too long; building it again", path);
        dtFree(buffer);
        return false;
    }
    data = buffer;
    size = static_cast<int>(length);
    return true;
}

bool writeCache(const std::string& dir, std::uint64_t hash, const unsigned char* data, int size,
                std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        error = fmt::format("cannot make the folder {}: {}", dir, ec.message());
        return false;
    }
    const std::string path = cachePath(dir, hash);
    const std::string temp = path + ".tmp";
    {
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        const std::uint32_t version = kFormatVersion, length = static_cast<std::uint32_t>(size);
        f.write(kMagic, 4);
        f.write(reinterpret_cast<const char*>(&version), sizeof version);
        f.write(reinterpret_cast<const char*>(&hash), sizeof hash);
        f.write(reinterpret_cast<const char*>(&length), sizeof length);
        f.write(reinterpret_cast<const char*>(data), size);
        // Flushing first brings errors of buffered writes to light before the check. The stream
        // has its own scope so that the file is closed before the rename.
        f.flush();
        if (!f) {
            error = fmt::format("cannot write {}", temp);
            fs::remove(temp, ec);
            return false;
        }
    }
    fs::rename(temp, path, ec);
    if (ec) {
        error = fmt::format("cannot rename {} to {}: {}", temp, path, ec.message());
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

}  // namespace td::nav_detail
